#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// Reads XML text that comes from outside (an older saved state, whatever a host or a preset file
// hands over; the preset index) into the one juce::XmlElement the rest of the code uses: the
// document element with its attributes. It stands in for juce::XmlDocument, which recurses per
// nesting level, expands entities without bound and misreads bytes of 0x80 and above. This
// reader is built on expat: it streams in time linear in the text, keeps no recursion per
// nesting level and reads the text as UTF-8 whatever its declaration says. The whole text is
// read and checked; nothing below the document element is kept.
//
// Nothing is read, beyond what is not well-formed XML (expat refuses invalid UTF-8 too), from:
// - a text longer than the caller's bound;
// - any document type declaration (no text of ours has one), and with it every entity except
//   the five predefined ones; character references are read;
// - nesting deeper than maximumDepth, an element with more than maximumAttributes attributes,
//   more than maximumNames distinct names, or markup (a tag, a comment...) of which expat holds
//   more than maximumTokenSize bytes unfinished.
// Character references to characters that XML 1.0 forbids (the control characters other than
// tab, line feed and carriage return, which juce::XmlElement writes as such references) make a
// text that does not parse.
class XmlTextReader
{
public:
    // Far beyond any text of ours: an older saved state is one element, the preset index nests
    // as deep as the preset folders. expat keeps every open element.
    static constexpr int maximumDepth = 256;

    // An older saved state has twelve; the preset index two per element.
    static constexpr int maximumAttributes = 1024;

    // Element and attribute names, each counted once: our texts use a handful. expat keeps
    // every distinct name it meets, in a table whose cost grows faster than the text.
    static constexpr int maximumNames = 4096;

    // expat gathers a whole tag, every attribute of it, before anything above can refuse it, so
    // it is fed the text this much at a time and what it holds back is checked in between. A
    // tag of ours holds at most a file name and a path.
    static constexpr size_t maximumTokenSize = 64 * 1024;

    // The text is size bytes at text (a null pointer only with size 0); a zero byte in it is
    // not well-formed. A text of more than maximumSize bytes is refused without being read.
    // Nothing for a text that is refused or is not well-formed.
    static std::unique_ptr<juce::XmlElement> parse (const char* text, size_t size, size_t maximumSize);
};
