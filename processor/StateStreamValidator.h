#pragma once

#include <cstddef>

// Walks a value-tree stream the way juce::ValueTree::readFromStream reads it and refuses the
// ones that would make the reader allocate or loop far beyond the block's size (a corrupt
// count), or recurse without bound, and the ones whose tree JUCE would write back as a different
// stream (a type or property name that is malformed UTF-8), so that a state once installed is
// always saved in a form that restores it.
class StateStreamValidator
{
public:
    static constexpr int maximumDepth = 64;

    // How far a count may run past the bytes left before the stream counts as corrupt rather
    // than truncated.
    static constexpr int maximumCountOvershoot = 4096;

    static bool isSafeToRead (const void* data, size_t numBytes) noexcept;

    // The older XML form ("VC2!", a length, the text): JUCE's XML parser recurses once per
    // nested element, so a document with enough tags overflows the stack. Saved states of that
    // form are one element with attributes; a text with more tags than this is none of ours.
    static constexpr int maximumXmlTags = 512;

    // JUCE's parser also expands entities recursively, and saved states declare none, so a text
    // with a DTD or other markup declaration ("<!") or with an '&' that starts anything but a
    // predefined entity or a numeric character reference is none of ours either.
    //
    // False for a block of the XML form whose text holds more than maximumXmlTags '<'
    // characters, a "<!" or such an '&'; true for any other block.
    static bool isSafeToParseAsXml (const void* data, size_t numBytes) noexcept;
};
