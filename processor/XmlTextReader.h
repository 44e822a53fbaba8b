#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// Reads XML text that comes from outside (an older saved state, whatever a host or a preset file
// hands over; the preset index) into the juce::XmlElement the rest of the code uses. It stands
// in for juce::XmlDocument, which recurses per nesting level, expands entities without bound and
// misreads bytes of 0x80 and above. This reader is built on expat: it streams in time linear in
// the text, keeps no recursion per nesting level (the elements open at any moment sit on a
// stack of their own) and reads the text as UTF-8 whatever its declaration says.
//
// Refused, beyond what is not well-formed XML:
// - a text longer than the caller's bound, or one that is not valid UTF-8;
// - any document type declaration (no text of ours has one), and with it every entity except
//   the five predefined ones; character references are read;
// - nesting deeper than maximumDepth, and an element with more than maximumAttributes attributes.
// Comments and processing instructions are skipped. Text that is all white space between
// elements is dropped, as juce::XmlDocument drops it. Character references to characters that
// XML 1.0 forbids (the control characters other than tab, line feed and carriage return, which
// juce::XmlElement writes as such references) make a text that does not parse.
class XmlTextReader
{
public:
    // Far beyond any text of ours: an older saved state is one element, the preset index nests
    // as deep as the preset folders. The elements that juce::XmlElement's destructor and
    // juce::ValueTree::fromXml recurse through stay this shallow.
    static constexpr int maximumDepth = 256;

    // An older saved state has twelve; the preset index two per element.
    static constexpr int maximumAttributes = 1024;

    enum class Outcome
    {
        read,      // the element is there
        malformed, // not well-formed XML
        refused    // one of the refusals above
    };

    enum class Keep
    {
        // Every element, attribute and text. juce::XmlElement adds an attribute after a walk
        // over the ones before it and keeps every attribute name in JUCE's global name pool, so
        // this is for texts of a sensible size.
        wholeTree,

        // The document element with its attributes and without children. The whole text is
        // still read and checked. What outside texts are read for needs no more, and the time
        // and memory then stay linear in the text whatever its elements hold.
        documentElementOnly
    };

    struct Result
    {
        Outcome outcome = Outcome::malformed;
        std::unique_ptr<juce::XmlElement> element; // set exactly when outcome is read
    };

    // The text is size bytes at text (a null pointer only with size 0); a zero byte in it is
    // not well-formed. A text of more than maximumSize bytes is refused without being read.
    static Result parse (const char* text, size_t size, size_t maximumSize, Keep keep = Keep::wholeTree);

    // The whole tree, or nothing for a text that is refused or is not well-formed.
    static std::unique_ptr<juce::XmlElement> read (const char* text, size_t size, size_t maximumSize);

    // Whether the bytes are valid UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing
    // above U+10FFFF).
    static bool isValidUtf8 (const char* text, size_t size) noexcept;
};
