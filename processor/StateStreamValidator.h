#pragma once

#include <cstddef>

// Walks a value-tree stream the way juce::ValueTree::readFromStream reads it and refuses the
// ones that would make the reader allocate or loop far beyond the block's size (a corrupt
// count), or recurse without bound. Anything it accepts reads back exactly as JUCE reads it.
class StateStreamValidator
{
public:
    static constexpr int maximumDepth = 64;

    static bool isSafeToRead (const void* data, size_t numBytes) noexcept;
};
