#include "presets/PresetComparator.h"

#include "presets/PresetIndexIDs.h"

namespace
{
    juce::String sortKey (const juce::ValueTree& node)
    {
        // Only the plain space goes: "Warm Pad" and "WarmPad" are the same preset to a user, a
        // tab or other white space is not something anyone types on purpose.
        return node.getProperty (PresetIndexIDs::name).toString().removeCharacters (" ");
    }
}

int PresetComparator::compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    return sortKey (first).compareNatural (sortKey (second), false);
}
