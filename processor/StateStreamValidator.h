#pragma once

#include <cstddef>

// Walks a value-tree stream the way juce::ValueTree::readFromStream reads it and refuses the
// ones that would make the reader allocate or loop far beyond the block's size (a corrupt
// count), or recurse without bound, and the ones whose tree JUCE would write back as a different
// stream (a type or property name that is malformed UTF-8, a name given twice in one node), so
// that a state once installed is always saved in a form that restores it.
class StateStreamValidator
{
public:
    static constexpr int maximumDepth = 64;

    // How far a count may run past the bytes left before the stream counts as corrupt rather
    // than truncated.
    static constexpr int maximumCountOvershoot = 4096;

    static bool isSafeToRead (const void* data, size_t numBytes);
};
