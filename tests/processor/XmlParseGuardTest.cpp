/*
 * Checks the guard that decides whether a byte range may go to JUCE's XML parser. Table cases must
 * pass or be refused, and random texts that pass must then parse without harm. The deepest text
 * that passes must also parse on a half-megabyte stack. Every check goes through isSafe, and the
 * depth cases are built from XmlParseGuard::maximumDepth, so they follow that bound when it
 * changes.
 */
#include "processor/XmlParseGuard.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>

namespace
{
    bool isSafe (const std::string& text)
    {
        // The length goes with the pointer, so embedded bytes and an empty string reach the guard
        // exactly as the std::string holds them.
        return XmlParseGuard::isSafeToParse (text.data(), text.size());
    }

    std::string repeated (const std::string& piece, int count)
    {
        std::string text;
        // A count of zero or less leaves the text empty.
        for (int i = 0; i < count; ++i)
            text += piece;
        return text;
    }

    // Elements nested to the given depth inside a document element, which counts as the first.
    std::string nestedIn (const std::string& open, const std::string& close, int depth)
    {
        // For example, open "<c>", close "</c>" and depth 3 give "<S><c><c></c></c></S>": three
        // levels of elements, counting <S>.
        return "<S>" + repeated (open, depth - 1) + repeated (close, depth - 1) + "</S>";
    }
}

TEST (XmlParseGuard, PassesWhatTheParserReadsSafely)
{
    // Each pair holds a name, streamed into the failure message, and a text that the guard must
    // pass.
    const std::pair<const char*, std::string> cases[] = {
        { "an element with attributes", R"(<S rate1="nan" depth2="0.25"/>)" },
        { "a declaration, comments and processing instructions",
          R"(<?xml version="1.0"?><!-- a --><?pi x?><S a="1"><!-- b --><?pi y?><c/></S>)" },
        { "a document type without entity declarations", R"(<!DOCTYPE S SYSTEM "other.dtd"><S a="1"/>)" },
        { "undeclared, predefined and numeric entities", R"(<S a="&x;&amp;&#65;&#x41;">&y;&lt;</S>)" },
        { "an undeclared entity whose name is markup", "<S>&<c a='1'/>;</S>" },
        { "character data", "<S><![CDATA[<c><c><c>]]></S>" },
        { "many tags side by side", "<S>" + repeated ("<c/>", 20000) + "</S>" },
        { "nesting as deep as allowed", nestedIn ("<c>", "</c>", XmlParseGuard::maximumDepth) },
        { "text that is no XML at all", "just some words & more; < >" },
        { "complete multi-byte characters", "<S a=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5\"/>" },
        { "an empty text", "" },
    };

    // A failing case does not stop the loop, so one run reports every case that was wrongly
    // refused.
    for (const auto& [name, text] : cases)
        EXPECT_TRUE (isSafe (text)) << name;
}

TEST (XmlParseGuard, RefusesWhatWouldHarmTheParser)
{
    // Most of these nest far past maximumDepth, with the closing marks hidden in attribute values,
    // comments or entity names, where they close nothing.
    const std::pair<const char*, std::string> cases[] = {
        { "an entity declaration", R"(<!DOCTYPE S [<!ENTITY a "&a;">]><S a="&a;"/>)" },
        { "an entity declaration in other letter case", R"(<!DOCTYPE S [<!Entity a "1">]><S/>)" },
        { "a parameter entity declaration", R"(<!DOCTYPE S [<!ENTITY % p "x"> %p;]><S/>)" },
        { "nesting one level too deep", nestedIn ("<c>", "</c>", XmlParseGuard::maximumDepth + 1) },
        { "deep nesting of elements that never close", "<S>" + repeated ("<c>", 100000) },
        { "deep nesting with close tags hidden in attribute values",
          "<S>" + repeated ("<c a='</c>'>", 1000) },
        { "deep nesting with self-closing marks hidden in attribute values",
          "<S>" + repeated ("<c a='/>'>", 1000) },
        { "deep nesting with close tags inside comments", "<S>" + repeated ("<c><!--</c>-->", 1000) },
        { "deep nesting behind an unterminated comment in an entity's name",
          "<S>&<!--;" + repeated ("<c>", 1000) },
        { "deep nesting inside an entity's name", "<S>&" + repeated ("<c>", 1000) + ";</S>" },
        { "a text ending inside a hexadecimal character reference", R"(<S a="&#x41)" },
        { "an entity's name ending inside a hexadecimal character reference", R"(<S>&<c a="&#x41;"/></S>)" },
        { "a text ending inside a two-byte character", "<S a=\"\xc3" },
        { "a text ending inside a four-byte character", "<S a=\"\xf0\x9f\x8e" },
        { "a lead byte whose sequence would swallow the end", "<S a=\"x\"/>\xe0;" },
        { "endless scanning for the ends of entity names", "<S>" + repeated ("&", 20000) },
        { "a processing instruction followed by text inside an element", "<S><?pi x?>text</S>" },
    };

    for (const auto& [name, text] : cases)
        EXPECT_FALSE (isSafe (text)) << name;
}

// Whatever the guard passes, the parser gets through: random texts built from the pieces that
// steer it, run under the sanitizers, catch a read past the end or a recursion the guard missed.
TEST (XmlParseGuard, TextsItPassesParseWithoutHarm)
{
    const char* pieces[] = { "<", ">", "</", "/>", "<c>", "</c>", "<c a='", "'", "\"", "&", ";", "&#x", "&#",
                             "&lt;", "<!--", "-->", "<?", "?>", "<![CDATA[", "]]>", "<!DOCTYPE S [", "]>",
                             " ", "a", "=", "\r\n", "\xc3", "\xa9", "\xe2\x82\xac", "\xf0", "\x80", "9" };

    // A fixed seed makes every run build the same 3000 texts, so a failure repeats.
    std::mt19937 random (20261212u);
    // Draws uniformly from 0 to n - 1; n must not be zero.
    auto below = [&] (size_t n) { return std::uniform_int_distribution<size_t> (0, n - 1) (random); };
    int passed = 0;

    for (int round = 0; round < 3000; ++round)
    {
        std::string text = "<S>";
        // Up to 399 random pieces follow the open tag of the document element.
        for (auto n = below (400); n > 0; --n)
            text += pieces[below (std::size (pieces))];
        // In about one round in three, 600 more open tags add deep nesting for the guard to judge.
        for (auto n = below (3) == 0 ? 600 : 0; n > 0; --n)
            text += "<c>";

        // Refused texts are skipped, so the parser only ever sees texts the guard passed.
        if (! isSafe (text))
            continue;

        ++passed;
        // The result is dropped: the check is that the parse ends without a sanitizer report.
        juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    }

    // Without enough passed texts the loop would prove little, so the test also fails if the guard
    // refuses too many.
    EXPECT_GT (passed, 1000) << "most random texts are safe, so that the parse is exercised";
}

// The deepest text the guard passes goes through the parser, and through the value tree made
// of it, on a thread with half a megabyte of stack, as small as the threads hosts call
// plug-ins on.
TEST (XmlParseGuard, TheDeepestTextItPassesParsesOnASmallStack)
{
    // The depth sits exactly at maximumDepth, the most the guard allows.
    const auto text = nestedIn ("<presets name='x'>", "</presets>", XmlParseGuard::maximumDepth);
    ASSERT_TRUE (isSafe (text));

    struct ParseThread : juce::Thread
    {
        // The second argument sets the thread's stack to 512 * 1024 bytes.
        explicit ParseThread (const std::string& textToParse)
            : juce::Thread ("parse", 512 * 1024), source (textToParse) {}

        void run() override
        {
            // If the parse fails, depth stays 0 and the final check fails.
            if (const auto xml = juce::parseXML (juce::String::fromUTF8 (source.data(), (int) source.size())))
                depth = depthOf (juce::ValueTree::fromXml (*xml));
        }

        // Recurses once per level on the same small stack: a leaf gives 1, so the nested text
        // gives maximumDepth.
        static int depthOf (const juce::ValueTree& tree)
        {
            int deepest = 0;
            for (const auto& child : tree)
                deepest = std::max (deepest, depthOf (child));
            return deepest + 1;
        }

        // Refers to the test's text, which the test body keeps alive while it waits for the
        // thread.
        const std::string& source;
        // Atomic because the parse thread writes it and the test thread reads it.
        std::atomic<int> depth { 0 };
    } thread (text);

    thread.startThread();
    // Waits up to 20000 ms; a hang or a thread still running fails the test here.
    ASSERT_TRUE (thread.waitForThreadToExit (20000));
    EXPECT_EQ (thread.depth.load(), XmlParseGuard::maximumDepth);
}
