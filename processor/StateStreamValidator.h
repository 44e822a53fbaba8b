#pragma once

#include <cstddef>

// Walks a value-tree stream the way juce::ValueTree::readFromStream reads it and refuses the
// ones that would make the reader allocate or loop far beyond the block's size (a corrupt
// count), recurse without bound, or take more than linear time, and the ones whose tree JUCE
// would write back as a different stream (a type or property name that is malformed UTF-8, a
// name given twice in one node), so that a state once installed is always saved in a form that
// restores it. The walk itself reserves nothing from a count it has not checked.
class StateStreamValidator
{
public:
    static constexpr int maximumDepth = 64;

    // Bounds far above what a saved state holds (13 nodes of at most 2 properties, 5 names).
    // JUCE adds a property by searching the names its node holds, so one node's properties cost
    // the square of their number; every new name is inserted into JUCE's sorted global string
    // pool, which costs the size of the pool; every node, property and array element read is an
    // object of its own.
    static constexpr int maximumProperties = 256;  // declared in one node
    static constexpr int maximumChildren = 4096;   // declared in one node
    static constexpr int maximumNames = 1024;      // distinct types and property names
    static constexpr int maximumEntries = 1 << 15; // nodes, properties and array elements

    // How far a count may run past the bytes left before the stream counts as corrupt rather
    // than truncated.
    static constexpr int maximumCountOvershoot = 4096;

    static bool isSafeToRead (const void* data, size_t numBytes);
};
