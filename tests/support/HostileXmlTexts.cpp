#include "tests/support/HostileXmlTexts.h"

#include <random>

namespace HostileXmlTexts
{
    std::string repeated (const std::string& piece, size_t count)
    {
        std::string text;
        text.reserve (piece.size() * count);
        for (size_t i = 0; i < count; ++i)
            text += piece;
        return text;
    }

    namespace
    {
        std::string binaryJunk (size_t size)
        {
            std::mt19937 random (20261212u);
            std::string junk (size, '\0');
            for (auto& c : junk)
                c = (char) (random() & 0xff);
            return junk;
        }

        std::string entityBomb()
        {
            std::string text = R"(<!DOCTYPE S [<!ENTITY l0 "lol">)";
            for (int i = 1; i < 10; ++i)
                text += "<!ENTITY l" + std::to_string (i) + " \""
                        + repeated ("&l" + std::to_string (i - 1) + ";", 10) + "\">";
            return text + R"(]><S rate1="100" a="&l9;">&l9;</S>)";
        }

        std::string manyAttributes (size_t count)
        {
            std::string text = R"(<S rate1="100")";
            for (size_t i = 0; i < count; ++i)
                text += " a" + std::to_string (i) + "=\"1\"";
            return text + "/>";
        }

        std::vector<Case> makeCases()
        {
            using Outcome = XmlTextReader::Outcome;
            const auto deep = (size_t) 100000;
            return {
                { "<!DOCTYPE then byte 0xBE, which JUCE's parser reads as '>'",
                  "<!DOCTYPE\xbe", Outcome::refused },
                { "a quoted entity of bytes 0xBB, which JUCE's parser reads as ';'",
                  "<S a=\";&\xbb\xbb<\xad\xad", Outcome::refused },
                { "a DOCTYPE of 40,000 parameter entity references, then 40,000 undeclared entities",
                  "<!DOCTYPE S [" + repeated ("%a; ", 40000) + "]><S rate1=\"100\">" + repeated ("&x;", 40000) + "</S>",
                  Outcome::refused },
                { "a DOCTYPE that declares nothing", R"(<!DOCTYPE S><S rate1="100"/>)", Outcome::refused },
                { "an entity bomb", entityBomb(), Outcome::refused },
                { "an entity that refers to itself", R"(<!DOCTYPE S [<!ENTITY a "&a;">]><S rate1="100" a="&a;"/>)",
                  Outcome::refused },
                { "an entity nobody declared", R"(<S rate1="100" a="&x;"/>)", Outcome::refused },
                { "50,000 attributes", manyAttributes (50000), Outcome::refused },
                { "as many attributes as allowed", manyAttributes ((size_t) XmlTextReader::maximumAttributes - 1),
                  Outcome::read },
                { "one attribute more than allowed", manyAttributes ((size_t) XmlTextReader::maximumAttributes),
                  Outcome::refused },
                { "nesting of 100,000", R"(<S rate1="100">)" + repeated ("<c>", deep) + repeated ("</c>", deep) + "</S>",
                  Outcome::refused },
                { "nesting of 100,000 elements that never close", R"(<S rate1="100">)" + repeated ("<c>", deep),
                  Outcome::refused },
                { "nesting behind close tags inside comments",
                  R"(<S rate1="100">)" + repeated ("<c><!--</c>-->", 1000), Outcome::refused },
                { "nesting behind self-closing marks inside attribute values",
                  R"(<S rate1="100">)" + repeated ("<c a='/>'>", 1000) + repeated ("</c>", 1000) + "</S>", Outcome::refused },
                { "nesting one level deeper than allowed",
                  R"(<S rate1="100">)" + repeated ("<c>", XmlTextReader::maximumDepth) + repeated ("</c>", XmlTextReader::maximumDepth) + "</S>",
                  Outcome::refused },
                { "nesting as deep as allowed",
                  R"(<S rate1="100">)" + repeated ("<c>", XmlTextReader::maximumDepth - 1)
                      + repeated ("</c>", XmlTextReader::maximumDepth - 1) + "</S>",
                  Outcome::read },
                { "a processing instruction before text, which JUCE's parser reads for ever",
                  R"(<S rate1="100"><?pi x?>text</S>)", Outcome::read },
                { "a text ending inside a three-byte character", "<S rate1=\"100\" a=\"\xe2\x82", Outcome::refused },
                { "a text ending inside a four-byte character", "<S rate1=\"100\" a=\"\xf0\x9f\x8e", Outcome::refused },
                { "a lead byte whose sequence would run past the end", "<S rate1=\"100\"/>\xe0;", Outcome::refused },
                { "a text ending inside a hexadecimal character reference", R"(<S rate1="100" a="&#x4)",
                  Outcome::malformed },
                { "a text ending inside a decimal character reference", R"(<S rate1="100" a="&#4)", Outcome::malformed },
                { "20,000 ampersands, each of which JUCE's parser scans the rest for",
                  "<S rate1=\"100\">" + repeated ("&", 20000), Outcome::malformed },
                { "nesting behind an ampersand, which JUCE's parser reads as an entity's name",
                  R"(<S rate1="100">&<!--;)" + repeated ("<c>", 5000), Outcome::malformed },
                { "binary junk", binaryJunk (4096), Outcome::refused },
                { "a reference to a character XML forbids", R"(<S rate1="100" a="&#1;"/>)", Outcome::malformed },
            };
        }
    }

    const std::vector<Case>& all()
    {
        static const auto cases = makeCases();
        return cases;
    }
}
