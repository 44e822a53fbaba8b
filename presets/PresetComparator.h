#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The one order of preset and folder nodes in the index: by "name", spaces ignored, digits by
// value, letter case ignored. In the form juce::ValueTree::sort expects.
class PresetComparator
{
public:
    int compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const;
};
