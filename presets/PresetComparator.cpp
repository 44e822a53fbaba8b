#include "presets/PresetComparator.h"

#include "presets/PresetIndexIDs.h"

namespace
{
    juce::String sortKey (const juce::ValueTree& node)
    {
        auto name = node.getProperty (PresetIndexIDs::name).toString();

        // A preset saved in place is named without the extension, the scan names its file with
        // it: both sort by the file name, so a saved preset sits where the next rebuild puts it.
        if (node.hasType (PresetIndexIDs::preset) && name.isNotEmpty())
            name = PresetIndexIDs::withPresetExtension (name);

        // Only the plain space goes: "Warm Pad" and "WarmPad" are the same preset to a user, a
        // tab or other white space is not something anyone types on purpose.
        return name.removeCharacters (" ");
    }
}

int PresetComparator::compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    return sortKey (first).compareNatural (sortKey (second), false);
}
