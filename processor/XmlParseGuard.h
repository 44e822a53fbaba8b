#pragma once

#include <cstddef>

// Tells whether a text can be handed to juce::XmlDocument (as juce::parseXML of
// juce::String::fromUTF8 over the same bytes) without harm. JUCE's parser recurses once per
// nesting level and expands the entities that a DTD declares recursively, without a bound on
// either, and it reads past the end of its text when the text ends inside a multi-byte sequence
// or inside a hexadecimal character reference. It also goes round for ever on a processing
// instruction followed by text inside an element. Everything else it parses safely: comments, a
// DOCTYPE that declares no entities, undeclared entities and any number of tags.
//
// The text is walked the way JUCE's parser walks it, with the same character stepping, so that
// the nesting found is the nesting the parser would reach, whatever comments, quotes or entity
// names hide.
class XmlParseGuard
{
public:
    // Far beyond any document of ours (an older saved state is one element; the preset index
    // nests as deep as the preset folders), and far below what the parser's recursion needs to
    // exhaust a thread's stack.
    static constexpr int maximumDepth = 256;

    // Steps of scanning that a text may make the parser spend looking for the ends of entity
    // names that never end: each such '&' in a text block scans the rest of the text again.
    static constexpr long long maximumEntityScan = 50'000'000;

    static bool isSafeToParse (const void* utf8, size_t numBytes);
};
