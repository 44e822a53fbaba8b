#include "processor/XmlParseGuard.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
    using CharPointer = juce::String::CharPointerType;
    using juce::juce_wchar;

    // juce::XmlDocument's own test for the characters of names, which it keeps to itself.
    bool isIdentifierChar (juce_wchar c) noexcept
    {
        static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

        if ((int) c < (int) juce::numElementsInArray (legalChars) * 32)
            return (legalChars[c >> 5] & (juce::uint32) (1 << (c & 31))) != 0;

        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    CharPointer findEndOfToken (CharPointer p) noexcept
    {
        while (isIdentifierChar (*p))
            ++p;
        return p;
    }

    // A lead byte tells the parser's character step how many bytes to skip without looking at
    // them; one whose skip would pass the end of the text takes the parser out of its buffer.
    bool hasSequenceRunningPastEnd (const uint8_t* bytes, size_t numBytes) noexcept
    {
        for (size_t i = 0; i < numBytes; ++i)
        {
            if (bytes[i] < 0x80)
                continue;

            size_t extra = 0;
            for (uint8_t bit = 0x40; (bytes[i] & bit) != 0 && bit > 0x8; bit = (uint8_t) (bit >> 1))
                ++extra;

            if (i + extra >= numBytes)
                return true;
        }
        return false;
    }

    // Entities are looked up, and expanded recursively, only among the declarations of the
    // DOCTYPE's text. Non-ASCII text there could fold to the declaration keyword when JUCE
    // compares it without case, so it counts as a declaration too.
    bool mayDeclareEntities (const juce::String& dtdText)
    {
        for (auto p = dtdText.toRawUTF8(); *p != 0; ++p)
            if ((uint8_t) *p >= 0x80)
                return true;

        return dtdText.containsIgnoreCase ("<!entity");
    }

    // Follows juce::XmlDocument's parse of a document step for step, with the same character
    // pointer operations on the same text, building nothing: the nesting it counts is the
    // recursion the parser would reach. It stops at the first step that would harm the parser.
    class ParseWalk
    {
    public:
        ParseWalk (CharPointer text, const char* textEnd) noexcept : input (text), end (textEnd) {}

        bool isSafe()
        {
            if (! input.isEmpty() && parseHeader() && parseDTD())
                readNextElement (1);
            return safe;
        }

    private:
        CharPointer input;
        const char* end; // the terminating zero of the text being walked
        bool outOfData = false;
        bool safe = true;
        long long scanned = 0;

        void refuse() noexcept { safe = false; }

        // JUCE's "p += n", refused where the parser would step past the text's end.
        void advance (CharPointer& p, int n) noexcept
        {
            for (; n > 0 && safe; --n)
            {
                if (p.getAddress() >= end)
                    refuse();
                else
                    ++p;
            }
        }

        // A search that finds nothing leaves the parser where it was, so that the next one
        // scans the same text again: their cost is what this bounds.
        template <typename ToFind>
        int indexOf (CharPointer p, ToFind toFind) noexcept
        {
            const auto index = p.indexOf (toFind);
            if (index < 0)
            {
                scanned += end - p.getAddress();
                if (scanned > XmlParseGuard::maximumEntityScan)
                    refuse();
            }
            return index;
        }

        // Past the opening of a comment or processing instruction (openLength characters) and
        // its closing text; out of data, and false, when it never closes.
        bool skipPast (int openLength, const char* closing)
        {
            advance (input, openLength);
            const auto index = indexOf (input, juce::CharPointer_ASCII (closing));
            if (index < 0)
            {
                outOfData = true;
                return false;
            }
            advance (input, index + (int) std::strlen (closing));
            return true;
        }

        juce_wchar readNextChar() noexcept
        {
            const auto c = input.getAndAdvance();
            if (c == 0)
            {
                outOfData = true;
                --input;
            }
            return c;
        }

        bool parseHeader()
        {
            skipNextWhiteSpace();

            if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
            {
                auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));
                if (headerEnd.isEmpty())
                    return false;

                advance (headerEnd, 2);
                input = headerEnd;
                skipNextWhiteSpace();
            }
            return safe;
        }

        bool parseDTD()
        {
            if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
            {
                advance (input, 9);
                const auto dtdStart = input;

                for (int n = 1; n > 0 && safe;)
                {
                    const auto c = readNextChar();
                    if (outOfData)
                        return false;
                    if (c == '<')
                        ++n;
                    else if (c == '>')
                        --n;
                }

                if (mayDeclareEntities (juce::String (dtdStart, input - 1)))
                    refuse();
            }
            return safe;
        }

        void skipNextWhiteSpace()
        {
            while (safe)
            {
                input.incrementToEndOfWhitespace();

                if (input.isEmpty())
                {
                    outOfData = true;
                    return;
                }

                if (*input != '<')
                    return;

                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    if (! skipPast (4, "-->"))
                        return;
                }
                else if (input[1] == '?')
                {
                    if (! skipPast (2, "?>"))
                        return;
                }
                else
                {
                    return;
                }
            }
        }

        void readQuotedString()
        {
            const auto quote = readNextChar();

            while (! outOfData && safe)
            {
                const auto c = readNextChar();
                if (c == quote)
                    return;

                --input;

                if (c == '&')
                {
                    readEntity();
                    continue;
                }

                for (;;)
                {
                    const auto character = *input;
                    if (character == quote)
                    {
                        ++input;
                        return;
                    }
                    if (character == '&')
                        break;
                    if (character == 0)
                    {
                        outOfData = true;
                        break;
                    }
                    ++input;
                }
            }
        }

        // The text an entity adds. Without declared entities an unknown name stands for itself;
        // a character reference adds one character, whichever it is.
        juce::String readEntity()
        {
            ++input;

            for (const auto* predefined : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                const auto length = (int) std::strlen (predefined);
                if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (predefined), length) == 0)
                {
                    advance (input, length);
                    return "&";
                }
            }

            if (*input == '#')
            {
                ++input;

                if (*input == 'x' || *input == 'X')
                {
                    ++input;
                    int numChars = 0;

                    while (input[0] != ';')
                    {
                        if (juce::CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++numChars > 8)
                            break;
                        ++input;
                    }

                    // The parser steps over whatever ended the digits, the end of the text too.
                    advance (input, 1);
                }
                else if (input[0] >= '0' && input[0] <= '9')
                {
                    int numChars = 0;

                    for (;;)
                    {
                        const auto firstChar = input[0];
                        if (firstChar == 0)
                            return {};
                        if (firstChar == ';' || ++numChars > 12)
                            break;
                        ++input;
                    }

                    advance (input, 1);
                }

                return "#";
            }

            const auto entityNameStart = input;
            const auto closingSemiColon = indexOf (input, (juce_wchar) ';');

            if (closingSemiColon < 0)
            {
                outOfData = true;
                return "&";
            }

            advance (input, closingSemiColon + 1);
            return juce::String (entityNameStart, (size_t) closingSemiColon);
        }

        // True where the parser would return an element.
        bool readNextElement (int level)
        {
            skipNextWhiteSpace();

            if (outOfData || ! safe || *input != '<')
                return false;

            if (level > XmlParseGuard::maximumDepth)
            {
                refuse();
                return false;
            }

            ++input;
            auto endOfToken = findEndOfToken (input);

            if (endOfToken == input)
            {
                skipNextWhiteSpace();
                endOfToken = findEndOfToken (input);

                if (endOfToken == input)
                    return false;
            }

            input = endOfToken;

            while (safe)
            {
                skipNextWhiteSpace();
                const auto c = *input;

                if (c == '/' && input[1] == '>')
                {
                    advance (input, 2);
                    break;
                }

                if (c == '>')
                {
                    ++input;
                    readChildElements (level);
                    break;
                }

                if (! isIdentifierChar (c))
                    break;

                const auto attNameEnd = findEndOfToken (input);
                input = attNameEnd;
                skipNextWhiteSpace();

                if (readNextChar() != '=')
                    break;

                skipNextWhiteSpace();
                const auto nextChar = *input;

                if (nextChar != '"' && nextChar != '\'')
                    break;

                readQuotedString();
            }

            return true;
        }

        void readChildElements (int level)
        {
            while (safe)
            {
                const auto preWhitespaceInput = input;
                skipNextWhiteSpace();

                if (outOfData)
                    return;

                if (*input == '<')
                {
                    const auto c1 = input[1];

                    if (c1 == '/')
                    {
                        const auto closeTag = indexOf (input, (juce_wchar) '>');
                        if (closeTag >= 0)
                            advance (input, closeTag + 1);
                        return;
                    }

                    if (c1 == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                    {
                        advance (input, 9);

                        for (;;)
                        {
                            const auto c0 = *input;
                            if (c0 == 0)
                            {
                                outOfData = true;
                                break;
                            }
                            if (c0 == ']' && input[1] == ']' && input[2] == '>')
                            {
                                advance (input, 3);
                                break;
                            }
                            ++input;
                        }
                    }
                    else if (! readNextElement (level + 1))
                    {
                        return;
                    }

                    continue;
                }

                input = preWhitespaceInput;

                while (safe)
                {
                    const auto c = *input;

                    if (c == '<')
                    {
                        if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                        {
                            if (! skipPast (4, "-->"))
                                return;
                            continue;
                        }

                        // Back where this pass started: the parser skipped something (a
                        // processing instruction) to find text, went back to read the text from
                        // there and met the same tag again. It would go round for ever.
                        if (input == preWhitespaceInput)
                            refuse();
                        break;
                    }

                    if (c == 0)
                    {
                        outOfData = true;
                        return;
                    }

                    if (c == '&')
                    {
                        const auto entity = readEntity();

                        // The parser reads an entity whose text starts a tag as elements, in the
                        // entity's own text.
                        if (entity.startsWithChar ('<') && entity[1] != 0)
                        {
                            const auto oldInput = input;
                            const auto oldEnd = end;
                            const auto oldOutOfData = outOfData;

                            input = entity.getCharPointer();
                            end = entity.toRawUTF8() + entity.getNumBytesAsUTF8();
                            outOfData = false;

                            while (safe && readNextElement (level + 1))
                            {
                            }

                            input = oldInput;
                            end = oldEnd;
                            outOfData = oldOutOfData;
                        }
                        continue;
                    }

                    for (;; ++input)
                    {
                        const auto nextChar = *input;

                        if (nextChar == '\r' && input[1] == '\n')
                            continue;
                        if (nextChar == '<' || nextChar == '&')
                            break;
                        if (nextChar == 0)
                        {
                            outOfData = true;
                            return;
                        }
                    }
                }
            }
        }
    };
}

bool XmlParseGuard::isSafeToParse (const void* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes == 0)
        return true;

    const auto* bytes = static_cast<const uint8_t*> (utf8);
    if (numBytes > (size_t) std::numeric_limits<int>::max() || hasSequenceRunningPastEnd (bytes, numBytes))
        return false;

    // The same text as the parser gets: the bytes as they are, zero bytes included, with a
    // terminating zero after them (an empty string when the first byte is zero).
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (utf8), (int) numBytes);
    const auto* start = text.toRawUTF8();
    return ParseWalk (text.getCharPointer(), text.isEmpty() ? start : start + numBytes).isSafe();
}
