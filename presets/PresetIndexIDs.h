#pragma once

#include <juce_core/juce_core.h>

// Node types and property names of the preset index and of "files.xml", and how a preset node's
// name becomes its file's.
namespace PresetIndexIDs
{
    inline const juce::Identifier files { "Files" };
    inline const juce::Identifier presets { "presets" };   // a folder node
    inline const juce::Identifier preset { "preset" };     // a preset node
    inline const juce::Identifier name { "name" };
    inline const juce::Identifier path { "path" };

    // Category element types, by category number.
    inline const juce::Identifier factory { "Factory" };
    inline const juce::Identifier artists { "Artists" };
    inline const juce::Identifier user { "User" };

    inline const juce::String indexFileName { "files.xml" };
    inline const juce::String presetExtension { ".preset" };
    inline const juce::String placeholderName { "Unnamed.preset" };

    // A preset's file name or path from a name that may lack the extension (a newly saved node's
    // does): appended, never put in place of the text after a dot, so "Pad 2.1" is not "Pad 2".
    inline juce::String withPresetExtension (const juce::String& name)
    {
        return name.endsWithIgnoreCase (presetExtension) ? name : name + presetExtension;
    }
}
