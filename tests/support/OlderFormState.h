#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The older XML form of a saved state, which the processor reads but never writes: "VC2!", the
// text's length as a little-endian signed 32-bit number, then the text.
namespace OlderFormState
{
    // The declared length is the text's own unless one is given.
    juce::MemoryBlock block (const std::string& text);
    juce::MemoryBlock block (const std::string& text, int declaredLength);
}
