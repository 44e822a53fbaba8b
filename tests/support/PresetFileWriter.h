#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <initializer_list>
#include <utility>

// Makes preset files as the processor saves them: a value-tree stream of an "UndalorPreset" tree
// with one "PARAM" node (id, value) for each parameter given.
class PresetFileWriter
{
public:
    using Values = std::initializer_list<std::pair<const char*, double>>;

    static juce::MemoryBlock stateWith (Values values);

    // Creates missing parent folders; answers whether the whole file was written.
    static bool write (const juce::File& file, Values values);
};
