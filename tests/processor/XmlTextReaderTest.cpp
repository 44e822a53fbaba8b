#include "processor/XmlTextReader.h"
#include "tests/support/HostileXmlTexts.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace
{
    constexpr size_t oneMiB = 1 << 20;

    using Outcome = XmlTextReader::Outcome;
    using Keep = XmlTextReader::Keep;

    XmlTextReader::Result parse (const std::string& text, Keep keep = Keep::wholeTree, size_t maximumSize = oneMiB)
    {
        return XmlTextReader::parse (text.data(), text.size(), maximumSize, keep);
    }

    const char* nameOf (Outcome outcome)
    {
        return outcome == Outcome::read ? "read" : outcome == Outcome::malformed ? "malformed" : "refused";
    }
}

TEST (XmlTextReader, HostileTextsAreRefusedOrReadAsTheTableSays)
{
    for (const auto& c : HostileXmlTexts::all())
    {
        SCOPED_TRACE (c.name);
        for (const auto keep : { Keep::wholeTree, Keep::documentElementOnly })
        {
            const auto result = parse (c.text, keep);
            ASSERT_STREQ (nameOf (result.outcome), nameOf (c.outcome));
            ASSERT_EQ (result.element != nullptr, c.outcome == Outcome::read);
            if (result.element != nullptr)
            {
                EXPECT_EQ (result.element->getTagName(), "S");
                EXPECT_EQ (result.element->getStringAttribute ("rate1"), "100");
                if (keep == Keep::documentElementOnly)
                {
                    EXPECT_EQ (result.element->getNumChildElements(), 0);
                }
            }
        }
    }
}

TEST (XmlTextReader, ReadsWhatOurTextsAndJucesWriterHold)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* tag;
        const char* attribute; // the value of "a"
        int children;          // whole tree
    };
    const Case cases[] = {
        { "a declaration, comments and processing instructions",
          R"(<?xml version="1.0"?><!-- a --><?pi x?><S a="1"><!-- b --><?pi y?><c/></S><!-- c -->)", "S", "1", 1 },
        { "predefined entities and character references", R"(<S a="&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#233;"/>)",
          "S", "&<>\"'AB\xc3\xa9", 0 },
        { "multi-byte characters", "<S a=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5\"/>", "S", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5", 0 },
        { "a byte order mark", "\xef\xbb\xbf<S a=\"1\"/>", "S", "1", 0 },
        { "a declared encoding does not change how the bytes read",
          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><S a=\"\xc3\xa9\"/>", "S", "\xc3\xa9", 0 },
        { "white space between elements is dropped, other text kept",
          "<S a=\"1\">\r\n  <c/>\r\n  <c/> text <![CDATA[<c>]]>\r\n</S>\r\n", "S", "1", 3 },
        { "names with dots, dashes, colons and letters beyond ASCII",
          "<x:S.\xc3\xa9-1 a=\"1\" b:c=\"2\"/>", "x:S.\xc3\xa9-1", "1", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = parse (c.text);
        ASSERT_EQ (result.outcome, Outcome::read);
        EXPECT_EQ (result.element->getTagName(), juce::String::fromUTF8 (c.tag));
        EXPECT_EQ (result.element->getStringAttribute ("a"), juce::String::fromUTF8 (c.attribute));
        EXPECT_EQ (result.element->getNumChildElements(), c.children);
    }

    const auto mixed = parse ("<S>\r\n  <c/>\r\n  <c/> text <![CDATA[<c>]]>\r\n</S>");
    ASSERT_NE (mixed.element, nullptr);
    EXPECT_EQ (mixed.element->getChildElement (2)->getText(), " text <c>\n");
}

TEST (XmlTextReader, RefusesTextsBeyondTheSizeItIsGivenAndBytesThatAreNotUtf8)
{
    const std::string text = R"(<S a="1"/>)";
    EXPECT_EQ (parse (text, Keep::wholeTree, text.size()).outcome, Outcome::read);
    EXPECT_EQ (parse (text, Keep::wholeTree, text.size() - 1).outcome, Outcome::refused);
    EXPECT_EQ (parse ("", Keep::wholeTree).outcome, Outcome::malformed);

    const std::pair<const char*, bool> sequences[] = {
        { "\x7f", true }, { "\xc2\x80", true }, { "\xdf\xbf", true }, { "\xe0\xa0\x80", true },
        { "\xed\x9f\xbf", true }, { "\xee\x80\x80", true }, { "\xf0\x90\x80\x80", true }, { "\xf4\x8f\xbf\xbf", true },
        { "\xc0\xaf", false },         // overlong '/'
        { "\xc1\xbf", false },         // overlong
        { "\xe0\x9f\xbf", false },     // overlong
        { "\xed\xa0\x80", false },     // a surrogate
        { "\xf0\x8f\xbf\xbf", false }, // overlong
        { "\xf4\x90\x80\x80", false }, // above U+10FFFF
        { "\xf5\x80\x80\x80", false }, { "\x80", false }, { "\xbf", false }, { "\xfe", false }, { "\xff", false },
        { "\xc3", false }, { "\xe2\x82", false }, { "\xc3\x28", false },
    };

    for (const auto& [bytes, valid] : sequences)
    {
        const auto withBytes = "<S a=\"" + std::string (bytes) + "\"/>";
        SCOPED_TRACE (juce::String::toHexString (bytes, (int) std::strlen (bytes)));
        EXPECT_EQ (XmlTextReader::isValidUtf8 (withBytes.data(), withBytes.size()), valid);
        EXPECT_EQ (parse (withBytes).outcome == Outcome::refused, ! valid);
    }
}

// Trees of random names and attribute text written by JUCE's writer, in both the form the older
// saved state holds (copyXmlToBinary) and the form of the preset index (an indented document),
// read back identical. JUCE writes every character beyond ASCII, and tab, line feed and carriage
// return in attributes, as character references. (Other control characters it writes as
// references that XML 1.0 forbids; no text of ours holds them, and they are left out here.)
TEST (XmlTextReader, ReadsBackWhatJucesWriterWrites)
{
    std::mt19937 random (20261213u);
    auto below = [&] (size_t n) { return std::uniform_int_distribution<size_t> (0, n - 1) (random); };

    const char* tags[] = { "S", "presets", "preset", "Files", "x-y", "n.m", "\xc3\x9c" "ber", "a_1" };
    const char* names[] = { "name", "path", "rate1", "b", "x-y", "n.m", "\xc3\xa9t\xc3\xa9", "_z", "a1" };
    const char* pieces[] = { "a", "Z", "0", " ", "  ", "\"", "'", "&", "<", ">", "&amp;", "]]>", "\t", "\n", "\r",
                             "\r\n", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x8e\xb5", "\xef\xbf\xbd", "=", "/", "?", "%" };

    std::function<std::unique_ptr<juce::XmlElement> (int)> makeTree = [&] (int depth)
    {
        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (tags[below (std::size (tags))]));
        for (auto n = below (5); n > 0; --n)
        {
            std::string value;
            for (auto k = below (8); k > 0; --k)
                value += pieces[below (std::size (pieces))];
            element->setAttribute (juce::String::fromUTF8 (names[below (std::size (names))]), juce::String::fromUTF8 (value.c_str()));
        }
        if (depth < 4)
            for (auto n = below (4); n > 0; --n)
                element->addChildElement (makeTree (depth + 1).release());
        return element;
    };

    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const auto tree = makeTree (0);

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*tree, block);
        const auto* text = static_cast<const char*> (block.getData()) + 8;
        const auto fromState = XmlTextReader::read (text, block.getSize() - 9, oneMiB);
        ASSERT_NE (fromState, nullptr) << std::string (text, block.getSize() - 9);
        EXPECT_TRUE (fromState->isEquivalentTo (tree.get(), false)) << fromState->toString();

        const auto document = tree->toString().toStdString();
        const auto fromDocument = XmlTextReader::read (document.data(), document.size(), oneMiB);
        ASSERT_NE (fromDocument, nullptr) << document;
        EXPECT_TRUE (fromDocument->isEquivalentTo (tree.get(), false)) << document;
    }
}

// Random texts built from the pieces that steer a parser: the reader never harms the process
// (the sanitizer build watches), reads a text the same way whatever it keeps of it, and reads
// most of them, so that building the tree is exercised.
TEST (XmlTextReader, RandomTextsAreReadAlikeWhateverIsKept)
{
    const char* pieces[] = { "<", ">", "</", "/>", "<c>", "</c>", "<c a='", "'", "\"", "&", ";", "&#x", "&#", "&lt;",
                             "<!--", "-->", "<?", "?>", "<![CDATA[", "]]>", "<!DOCTYPE S [", "]>", " ", "a", "=",
                             "\r\n", "\xc3", "\xa9", "\xe2\x82\xac", "\xf0", "\x80", "9", "<c/>", "text" };

    std::mt19937 random (20261212u);
    auto below = [&] (size_t n) { return std::uniform_int_distribution<size_t> (0, n - 1) (random); };
    int read = 0;

    for (int round = 0; round < 3000; ++round)
    {
        std::string text = "<S>";
        for (auto n = below (60); n > 0; --n)
            text += below (2) == 0 ? std::string ("<c/>") : std::string (pieces[below (std::size (pieces))]);
        if (below (3) == 0)
            text += HostileXmlTexts::repeated ("<c>", 300);
        text += "</S>";

        const auto whole = parse (text, Keep::wholeTree);
        const auto outer = parse (text, Keep::documentElementOnly);
        ASSERT_EQ (whole.outcome, outer.outcome) << text;
        if (whole.outcome == Outcome::read)
        {
            ++read;
            EXPECT_EQ (whole.element->getTagName(), outer.element->getTagName());
        }
    }

    EXPECT_GT (read, 100);
}

// The deepest text read goes through the reader, through the value tree made of it and through
// the destructors, whose recursion JUCE keeps per level, on a thread with half a megabyte of
// stack, as small as the threads hosts call plug-ins on.
TEST (XmlTextReader, TheDeepestTextItReadsIsSafeOnASmallStack)
{
    const auto depth = (size_t) XmlTextReader::maximumDepth;
    const auto text = HostileXmlTexts::repeated ("<presets name='x'>", depth) + HostileXmlTexts::repeated ("</presets>", depth);

    struct ReadThread : juce::Thread
    {
        explicit ReadThread (const std::string& textToRead) : juce::Thread ("read", 512 * 1024), source (textToRead) {}

        void run() override
        {
            if (const auto xml = XmlTextReader::read (source.data(), source.size(), oneMiB))
                levels = depthOf (juce::ValueTree::fromXml (*xml));
        }

        static int depthOf (const juce::ValueTree& tree)
        {
            int deepest = 0;
            for (const auto& child : tree)
                deepest = std::max (deepest, depthOf (child));
            return deepest + 1;
        }

        const std::string& source;
        std::atomic<int> levels { 0 };
    } thread (text);

    thread.startThread();
    ASSERT_TRUE (thread.waitForThreadToExit (20000));
    EXPECT_EQ (thread.levels.load(), XmlTextReader::maximumDepth);
}
