#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Value-tree streams of the shapes that have made JUCE's reader take quadratic time or reserve
// memory from a count it never checked, for every route that hands a state to the processor: a
// host's project, a preset file, the fuzz seeds. Each stream's first child is a "PARAM" node
// that sets "rate1" to 100, so that a stream installed shows in the state.
namespace HostileStateStreams
{
    enum class Shape
    {
        manyProperties,     // one node, as many properties as fit
        manyChildren,       // one node, as many children as fit
        manyDistinctNames,  // children whose types all differ, in descending order
        nestedArrays,       // arrays in arrays, each declaring as many elements as bytes are left
        propertiesEverywhere, // nodes at the bound on properties, as many as fit
        largestInstalled     // as many such nodes as a state may hold, then one long string
    };

    inline constexpr Shape allShapes[] = { Shape::manyProperties, Shape::manyChildren, Shape::manyDistinctNames,
                                           Shape::nestedArrays, Shape::propertiesEverywhere, Shape::largestInstalled };

    const char* nameOf (Shape shape);

    // A stream of the shape, of about the given size.
    juce::MemoryBlock stream (Shape shape, size_t size);

    struct Case
    {
        const char* name;
        juce::MemoryBlock stream;
        bool installed; // whether the processor installs it
    };

    // Every shape of about the given size (all but the largest installed one refused), the counts
    // that no block can hold (refused), and streams right at each bound (installed).
    std::vector<Case> all (size_t size);
}
