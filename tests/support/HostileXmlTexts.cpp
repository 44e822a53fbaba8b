/*
 * Builds the XML texts of the hostile-input cases once and hands out the same list on every call
 * to all(). The helpers assemble texts from repeated pieces, generated elements and attributes,
 * and literal byte strings. Each case pairs a text with whether XmlTextReader should read it. The
 * cases at a bound depend on its limits: one sits at the limit and another goes one past it.
 */
#include "tests/support/HostileXmlTexts.h"

#include <random>

namespace HostileXmlTexts
{
    std::string repeated (const std::string& piece, size_t count)
    {
        std::string text;
        // The full length is known, so a single reservation avoids regrowing the string once per
        // piece; a count of zero gives an empty string.
        text.reserve (piece.size() * count);
        for (size_t i = 0; i < count; ++i)
            text += piece;
        return text;
    }

    namespace
    {
        std::string binaryJunk (size_t size)
        {
            // A fixed seed gives the same junk bytes on every run, so a failure it causes can be
            // reproduced.
            std::mt19937 random (20261212u);
            std::string junk (size, '\0');
            // Only the low eight bits of each draw are kept, so any byte value from 0 to 255 can
            // appear.
            for (auto& c : junk)
                c = (char) (random() & 0xff);
            return junk;
        }

        std::string entityBomb()
        {
            std::string text = R"(<!DOCTYPE S [<!ENTITY l0 "lol">)";
            // Entity l0 is "lol" and each of l1 to l9 names its predecessor ten times, so a full
            // expansion of l9 would be 10^9 copies of "lol", about 3 GB. It appears twice, once in
            // an attribute and once as content.
            for (int i = 1; i < 10; ++i)
                text += "<!ENTITY l" + std::to_string (i) + " \""
                        + repeated ("&l" + std::to_string (i - 1) + ";", 10) + "\">";
            return text + R"(]><S rate1="100" a="&l9;">&l9;</S>)";
        }

        std::string manyAttributes (size_t count)
        {
            // The rate1 attribute counts as one of the attributes, so count generated attributes
            // make count + 1 in all.
            std::string text = R"(<S rate1="100")";
            for (size_t i = 0; i < count; ++i)
                text += " a" + std::to_string (i) + "=\"1\"";
            return text + "/>";
        }

        // Elements named n0, n1...: with the document element and its attribute, count names.
        std::string distinctNames (size_t count)
        {
            std::string text = R"(<S rate1="100">)";
            // The loop writes count - 2 elements. With count 5 it writes n0, n1 and n2, and S and
            // rate1 bring the total to 5.
            for (size_t i = 0; i + 2 < count; ++i)
                text += "<n" + std::to_string (i) + "/>";
            return text + "</S>";
        }

        // One start tag of the given length, after other elements and before more of them.
        std::string longTag (size_t length)
        {
            const std::string head = R"(<S rate1="100">)" + repeated ("<c/>", 1000) + "<c a=\"", tail = "\"/>";
            // The tag is `<c a="` (6 bytes), then length - 9 'x' bytes, then `"/>` (3 bytes), so
            // it is exactly length bytes long. The thousand `<c/>` elements on each side put it in
            // the middle of the document.
            return head + std::string (length - 9, 'x') + tail + repeated ("<c/>", 1000) + "</S>";
        }

        std::vector<Case> makeCases()
        {
            // 100,000 levels is far beyond any depth limit, so these cases are refused for depth
            // alone.
            const auto deep = (size_t) 100000;
            // Passing maximumAttributes - 1 gives maximumAttributes attributes once rate1 is
            // counted. The maximumDepth cases include the document element S, so maximumDepth - 1
            // nested c elements reach exactly the limit and maximumDepth go one past it.
            return {
                { "<!DOCTYPE then byte 0xBE, which JUCE's parser reads as '>'",
                  "<!DOCTYPE\xbe", false },
                { "a quoted entity of bytes 0xBB, which JUCE's parser reads as ';'",
                  "<S a=\";&\xbb\xbb<\xad\xad", false },
                { "a DOCTYPE of 40,000 parameter entity references, then 40,000 undeclared entities",
                  "<!DOCTYPE S [" + repeated ("%a; ", 40000) + "]><S rate1=\"100\">" + repeated ("&x;", 40000) + "</S>",
                  false },
                { "a DOCTYPE that declares nothing", R"(<!DOCTYPE S><S rate1="100"/>)", false },
                { "an entity bomb", entityBomb(), false },
                { "an entity that refers to itself", R"(<!DOCTYPE S [<!ENTITY a "&a;">]><S rate1="100" a="&a;"/>)",
                  false },
                { "an entity nobody declared", R"(<S rate1="100" a="&x;"/>)", false },
                { "50,000 attributes", manyAttributes (50000), false },
                { "as many attributes as allowed", manyAttributes ((size_t) XmlTextReader::maximumAttributes - 1),
                  true },
                { "one attribute more than allowed", manyAttributes ((size_t) XmlTextReader::maximumAttributes),
                  false },
                { "nesting of 100,000", R"(<S rate1="100">)" + repeated ("<c>", deep) + repeated ("</c>", deep) + "</S>",
                  false },
                { "nesting of 100,000 elements that never close", R"(<S rate1="100">)" + repeated ("<c>", deep),
                  false },
                { "nesting behind close tags inside comments",
                  R"(<S rate1="100">)" + repeated ("<c><!--</c>-->", 1000), false },
                { "nesting behind self-closing marks inside attribute values",
                  R"(<S rate1="100">)" + repeated ("<c a='/>'>", 1000) + repeated ("</c>", 1000) + "</S>", false },
                { "nesting one level deeper than allowed",
                  R"(<S rate1="100">)" + repeated ("<c>", XmlTextReader::maximumDepth) + repeated ("</c>", XmlTextReader::maximumDepth) + "</S>",
                  false },
                { "nesting as deep as allowed",
                  R"(<S rate1="100">)" + repeated ("<c>", XmlTextReader::maximumDepth - 1)
                      + repeated ("</c>", XmlTextReader::maximumDepth - 1) + "</S>",
                  true },
                { "a processing instruction before text, which JUCE's parser reads for ever",
                  R"(<S rate1="100"><?pi x?>text</S>)", true },
                { "a text ending inside a three-byte character", "<S rate1=\"100\" a=\"\xe2\x82", false },
                { "a text ending inside a four-byte character", "<S rate1=\"100\" a=\"\xf0\x9f\x8e", false },
                { "a lead byte whose sequence would run past the end", "<S rate1=\"100\"/>\xe0;", false },
                { "a text ending inside a hexadecimal character reference", R"(<S rate1="100" a="&#x4)",
                  false },
                { "a text ending inside a decimal character reference", R"(<S rate1="100" a="&#4)", false },
                { "20,000 ampersands, each of which JUCE's parser scans the rest for",
                  "<S rate1=\"100\">" + repeated ("&", 20000), false },
                { "nesting behind an ampersand, which JUCE's parser reads as an entity's name",
                  R"(<S rate1="100">&<!--;)" + repeated ("<c>", 5000), false },
                { "binary junk", binaryJunk (4096), false },
                { "as many distinct names as allowed", distinctNames ((size_t) XmlTextReader::maximumNames), true },
                { "one distinct name more than allowed", distinctNames ((size_t) XmlTextReader::maximumNames + 1), false },
                { "a start tag as long as the reader gathers", longTag (XmlTextReader::maximumTokenSize), true },
                { "a start tag of 200 KiB, which expat would gather whole", longTag (200 * 1024), false },
                { "a reference to a character XML forbids", R"(<S rate1="100" a="&#1;"/>)", false },
            };
        }
    }

    const std::vector<Case>& all()
    {
        // A function-local static is built once, on first use, and that initialisation is
        // thread-safe. Later calls return the same vector without rebuilding its large texts.
        static const auto cases = makeCases();
        return cases;
    }
}
