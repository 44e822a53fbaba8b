/*
 * Checks XmlTextReader::parse, which takes bytes, a length and a size limit and returns the
 * document element, or null. Every test that reads asserts that the element has no children, even
 * when the text holds some. The cases come from a shared table of hostile texts and from texts
 * written by the project and by JUCE's writer. Others probe the size limit and UTF-8 validity in
 * five places in the syntax, or are random texts built from parser-steering pieces. The deepest
 * text it reads is also read on a small stack.
 */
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
    // 1 << 20 is 1048576 bytes, the default limit for the helper below.
    constexpr size_t oneMiB = 1 << 20;

    std::unique_ptr<juce::XmlElement> parse (const std::string& text, size_t maximumSize = oneMiB)
    {
        return XmlTextReader::parse (text.data(), text.size(), maximumSize);
    }
}

TEST (XmlTextReader, HostileTextsAreReadOrNotAsTheTableSays)
{
    // Each entry says whether it must be read; a text that is read must give S with rate1 at 100
    // and no children.
    for (const auto& c : HostileXmlTexts::all())
    {
        SCOPED_TRACE (c.name);
        const auto element = parse (c.text);
        // ASSERT leaves the test at the first entry whose outcome differs from the table.
        ASSERT_EQ (element != nullptr, c.read);
        if (element != nullptr)
        {
            EXPECT_EQ (element->getTagName(), "S");
            EXPECT_EQ (element->getStringAttribute ("rate1"), "100");
            EXPECT_EQ (element->getNumChildElements(), 0);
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
    };
    // The last case totals 9 + (2^20 - 16) + 4 = 2^20 - 3 bytes, just inside the default one-MiB
    // limit.
    const Case cases[] = {
        { "a declaration, comments and processing instructions",
          R"(<?xml version="1.0"?><!-- a --><?pi x?><S a="1"><!-- b --><?pi y?><c/></S><!-- c -->)", "S", "1" },
        { "predefined entities and character references", R"(<S a="&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#233;"/>)",
          "S", "&<>\"'AB\xc3\xa9" },
        { "multi-byte characters", "<S a=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5\"/>", "S", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5" },
        { "a byte order mark", "\xef\xbb\xbf<S a=\"1\"/>", "S", "1" },
        { "a declared encoding does not change how the bytes read",
          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><S a=\"\xc3\xa9\"/>", "S", "\xc3\xa9" },
        { "white space, text and CDATA between elements",
          "<S a=\"1\">\r\n  <c/>\r\n  <c/> text <![CDATA[<c>]]>\r\n</S>\r\n", "S", "1" },
        { "names with dots, dashes, colons and letters beyond ASCII",
          "<x:S.\xc3\xa9-1 a=\"1\" b:c=\"2\"/>", "x:S.\xc3\xa9-1", "1" },
        { "text of 1 MiB, which comes in pieces however long it is",
          "<S a=\"1\">" + std::string (oneMiB - 16, 'x') + "</S>", "S", "1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto element = parse (c.text);
        ASSERT_NE (element, nullptr);
        EXPECT_EQ (element->getTagName(), juce::String::fromUTF8 (c.tag));
        EXPECT_EQ (element->getStringAttribute ("a"), juce::String::fromUTF8 (c.attribute));
        // Even the cases whose text holds <c/> elements come back without children.
        EXPECT_EQ (element->getNumChildElements(), 0);
    }
}

// expat refuses every byte sequence that is not UTF-8, wherever it stands.
TEST (XmlTextReader, RefusesTextsBeyondTheSizeItIsGivenAndBytesThatAreNotUtf8)
{
    const std::string text = R"(<S a="1"/>)";
    // The limit is inclusive: a limit equal to the size reads, and one byte less refuses.
    EXPECT_NE (parse (text, text.size()), nullptr);
    EXPECT_EQ (parse (text, text.size() - 1), nullptr);
    // An empty text is refused rather than read as an empty element.
    EXPECT_EQ (parse (""), nullptr);

    // The valid sequences sit at the edges of UTF-8's ranges; "\xed\x9f\xbf" is U+D7FF, just below
    // the surrogate that "\xed\xa0\x80" encodes.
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

    // Each sequence goes into an attribute value, element content, a comment, a processing
    // instruction and a CDATA section.
    const std::pair<const char*, const char*> places[] = {
        { "<S a=\"", "\"/>" }, { "<S>", "</S>" }, { "<S><!--", "--></S>" }, { "<S><?pi ", "?></S>" },
        { "<S><![CDATA[", "]]></S>" },
    };

    for (const auto& [bytes, valid] : sequences)
        for (const auto& [before, after] : places)
        {
            // 22 sequences in 5 places make 110 texts.
            const auto withBytes = before + std::string (bytes) + after;
            // The trace shows the text in hex, because the bytes under test do not print.
            SCOPED_TRACE (juce::String::toHexString (withBytes.data(), (int) withBytes.size()));
            EXPECT_EQ (parse (withBytes) != nullptr, valid);
        }
}

// Trees of random names and attribute text written by JUCE's writer, in both the form the older
// saved state holds (copyXmlToBinary) and the form of the preset index (an indented document):
// the document element reads back with the same tag and attributes. JUCE writes every character beyond ASCII, and tab, line feed and carriage
// return in attributes, as character references. (Other control characters it writes as
// references that XML 1.0 forbids; no text of ours holds them, and they are left out here.)
TEST (XmlTextReader, ReadsBackWhatJucesWriterWrites)
{
    // A fixed seed makes every run build the same 300 trees.
    std::mt19937 random (20261213u);
    auto below = [&] (size_t n) { return std::uniform_int_distribution<size_t> (0, n - 1) (random); };

    const char* tags[] = { "S", "presets", "preset", "Files", "x-y", "n.m", "\xc3\x9c" "ber", "a_1" };
    const char* names[] = { "name", "path", "rate1", "b", "x-y", "n.m", "\xc3\xa9t\xc3\xa9", "_z", "a1" };
    const char* pieces[] = { "a", "Z", "0", " ", "  ", "\"", "'", "&", "<", ">", "&amp;", "]]>", "\t", "\n", "\r",
                             "\r\n", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x8e\xb5", "\xef\xbf\xbd", "=", "/", "?", "%" };

    // Held in a std::function so that the lambda can call itself for the children.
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
        // Children stop at depth 4, so trees reach at most five levels.
        if (depth < 4)
            for (auto n = below (4); n > 0; --n)
                element->addChildElement (makeTree (depth + 1).release());
        return element;
    };

    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const auto tree = makeTree (0);
        juce::XmlElement documentElement (*tree);
        // The expected value is the root with its attributes only, because the reader keeps no
        // children.
        documentElement.deleteAllChildElements();

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*tree, block);
        // copyXmlToBinary writes an 8-byte header before the text and a zero byte after it, so the
        // text starts at offset 8 and is 9 bytes shorter than the block.
        const auto* text = static_cast<const char*> (block.getData()) + 8;
        const auto fromState = XmlTextReader::parse (text, block.getSize() - 9, oneMiB);
        ASSERT_NE (fromState, nullptr) << std::string (text, block.getSize() - 9);
        // With false, isEquivalentTo also compares the order of attributes, so the reader must
        // keep the order the writer used.
        EXPECT_TRUE (fromState->isEquivalentTo (&documentElement, false)) << fromState->toString();

        // toString writes an XML declaration and an indented document.
        const auto document = tree->toString().toStdString();
        const auto fromDocument = parse (document);
        ASSERT_NE (fromDocument, nullptr) << document;
        EXPECT_TRUE (fromDocument->isEquivalentTo (&documentElement, false)) << document;
    }
}

// Random texts built from the pieces that steer a parser: the reader never harms the process
// (the sanitizer build watches), and reads most of them, to their document element only.
TEST (XmlTextReader, RandomTextsAreReadSafely)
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
        // Up to 59 items, half of them "<c/>", so that many texts stay well formed.
        for (auto n = below (60); n > 0; --n)
            text += below (2) == 0 ? std::string ("<c/>") : std::string (pieces[below (std::size (pieces))]);
        // In about one round in three, 300 open tags come before "</S>".
        if (below (3) == 0)
            text += HostileXmlTexts::repeated ("<c>", 300);
        text += "</S>";

        if (const auto element = parse (text))
        {
            ++read;
            EXPECT_EQ (element->getTagName(), "S");
            EXPECT_EQ (element->getNumChildElements(), 0);
        }
    }

    // Requires over 100 of the 3000 texts to be read, so the checks above really run.
    EXPECT_GT (read, 100);
}

// The deepest text read goes through the reader on a thread with half a megabyte of stack, as
// small as the threads hosts call plug-ins on: nothing recurses per level.
TEST (XmlTextReader, TheDeepestTextItReadsIsSafeOnASmallStack)
{
    // maximumDepth nested presets elements, the deepest text the reader reads.
    const auto depth = (size_t) XmlTextReader::maximumDepth;
    const auto text = HostileXmlTexts::repeated ("<presets name='x'>", depth) + HostileXmlTexts::repeated ("</presets>", depth);

    struct ReadThread : juce::Thread
    {
        explicit ReadThread (const std::string& textToRead) : juce::Thread ("read", 512 * 1024), source (textToRead) {}

        void run() override
        {
            // The helper applies the default one-MiB limit.
            if (const auto xml = parse (source))
                read = xml->hasTagName ("presets") && xml->getStringAttribute ("name") == "x";
        }

        const std::string& source;
        // Atomic because the read thread sets it and the test thread reads it.
        std::atomic<bool> read { false };
    } thread (text);

    thread.startThread();
    ASSERT_TRUE (thread.waitForThreadToExit (20000));
    EXPECT_TRUE (thread.read.load());
}
