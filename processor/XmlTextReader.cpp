#include "processor/XmlTextReader.h"

// The protection against entity amplification is declared only for builds of expat that read
// DTDs, which Debian's is; its own configuration header, which says so, is not meant for users.
#ifndef XML_DTD
 #define XML_DTD 1
#endif
#include <expat.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

static_assert (XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 4),
               "expat 2.4 or later: its protection against entity amplification");

namespace
{
    struct ParserDeleter
    {
        void operator() (XML_Parser parser) const noexcept { XML_ParserFree (parser); }
    };

    // The parse's state, reached from expat's callbacks. Nothing recurses: each open element is
    // one entry of levels, and its finished children wait in that entry until it closes.
    class TreeBuilder
    {
    public:
        TreeBuilder (XML_Parser p, XmlTextReader::Keep k) : parser (p), keep (k)
        {
            levels.resize ((size_t) XmlTextReader::maximumDepth);
        }

        void start (const XML_Char* name, const XML_Char** attributes)
        {
            if (refused)
                return;

            if (depth >= XmlTextReader::maximumDepth)
                return refuse();

            int count = 0;
            for (auto** a = attributes; *a != nullptr; a += 2)
                if (++count > XmlTextReader::maximumAttributes)
                    return refuse();

            const bool builds = keep == XmlTextReader::Keep::wholeTree || depth == 0;

            if (builds)
            {
                flushText();
                auto element = std::make_unique<juce::XmlElement> (tagName (name));
                for (auto** a = attributes; *a != nullptr; a += 2)
                    element->setAttribute (attributeName (a[0]), juce::String::fromUTF8 (a[1]));
                levels[(size_t) depth].element = std::move (element);
            }

            ++depth;
        }

        void end()
        {
            if (refused || depth == 0)
                return;

            flushText();
            --depth;
            auto& level = levels[(size_t) depth];

            if (level.element == nullptr)
                return;

            // Prepending is what keeps this linear: appending walks the list of children.
            for (auto child = level.children.rbegin(); child != level.children.rend(); ++child)
                level.element->prependChildElement (child->release());
            level.children.clear();

            if (depth == 0)
                document = std::move (level.element);
            else
                levels[(size_t) depth - 1].children.push_back (std::move (level.element));
        }

        void text (const XML_Char* characters, int length)
        {
            if (! refused && depth > 0)
                pendingText.append (characters, (size_t) length);
        }

        void refuse()
        {
            if (! refused)
                XML_StopParser (parser, XML_FALSE);
            refused = true;
        }

        bool refused = false;
        std::unique_ptr<juce::XmlElement> document;

    private:
        struct Level
        {
            std::unique_ptr<juce::XmlElement> element;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
        };

        // Text between two tags becomes a text element of the element open there, unless it is
        // all white space. Text is only gathered inside an element, and only for a whole tree.
        void flushText()
        {
            if (pendingText.empty())
                return;

            if (pendingText.find_first_not_of (" \t\r\n") != std::string::npos)
                levels[(size_t) depth - 1].children.emplace_back (
                    juce::XmlElement::createTextElement (juce::String::fromUTF8 (pendingText.data(), (int) pendingText.size())));

            pendingText.clear();
        }

        // Names repeat from element to element; JUCE looks an attribute name up in its global
        // pool under a lock, so each name is looked up once per text.
        juce::Identifier attributeName (const XML_Char* name)
        {
            const std::string_view key (name);
            if (const auto known = attributeNames.find (key); known != attributeNames.end())
                return known->second;

            juce::Identifier identifier (juce::String::fromUTF8 (name, (int) key.size()));
            const std::string_view storedKey (identifier.getCharPointer().getAddress(), key.size());
            attributeNames.emplace (storedKey, identifier);
            return identifier;
        }

        juce::String tagName (const XML_Char* name)
        {
            const std::string_view key (name);
            if (const auto known = tagNames.find (key); known != tagNames.end())
                return known->second;

            const auto tag = juce::String::fromUTF8 (name, (int) key.size());
            tagNames.emplace (std::string_view (tag.toRawUTF8(), key.size()), tag);
            return tag;
        }

        XML_Parser parser;
        XmlTextReader::Keep keep;
        std::vector<Level> levels;
        int depth = 0;
        std::string pendingText;
        std::unordered_map<std::string_view, juce::Identifier> attributeNames;
        std::unordered_map<std::string_view, juce::String> tagNames;
    };

    TreeBuilder& builderOf (void* userData) { return *static_cast<TreeBuilder*> (userData); }

    void XMLCALL onStart (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        builderOf (userData).start (name, attributes);
    }

    void XMLCALL onEnd (void* userData, const XML_Char*) { builderOf (userData).end(); }

    void XMLCALL onText (void* userData, const XML_Char* text, int length)
    {
        builderOf (userData).text (text, length);
    }

    void XMLCALL onDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        builderOf (userData).refuse();
    }

    // What expat reports about entities: with no DTD allowed, any entity but the predefined ones
    // is one that the text refers to without declaring.
    bool isEntityError (XML_Error error) noexcept
    {
        const XML_Error entityErrors[] = {
            XML_ERROR_UNDEFINED_ENTITY, XML_ERROR_RECURSIVE_ENTITY_REF, XML_ERROR_BINARY_ENTITY_REF,
            XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF, XML_ERROR_EXTERNAL_ENTITY_HANDLING,
            XML_ERROR_PARAM_ENTITY_REF, XML_ERROR_ENTITY_DECLARED_IN_PE,
            XML_ERROR_AMPLIFICATION_LIMIT_BREACH, XML_ERROR_NO_MEMORY,
        };
        return std::find (std::begin (entityErrors), std::end (entityErrors), error) != std::end (entityErrors);
    }
}

XmlTextReader::Result XmlTextReader::parse (const char* text, size_t size, size_t maximumSize, Keep keep)
{
    using Outcome = XmlTextReader::Outcome;

    if (size > maximumSize || size > (size_t) INT_MAX || (text == nullptr && size != 0))
        return { Outcome::refused, nullptr };

    if (! isValidUtf8 (text, size))
        return { Outcome::refused, nullptr };

    // The encoding given here overrides whatever the text declares.
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));
    if (parser == nullptr)
        return { Outcome::refused, nullptr };

    TreeBuilder builder (parser.get(), keep);
    XML_SetUserData (parser.get(), &builder);
    XML_SetElementHandler (parser.get(), onStart, onEnd);
    if (keep == Keep::wholeTree)
        XML_SetCharacterDataHandler (parser.get(), onText);
    XML_SetStartDoctypeDeclHandler (parser.get(), onDoctype);
    XML_SetParamEntityParsing (parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // Refusing every DTD already leaves no entity to expand; this bounds expansion should one
    // ever get through.
    XML_SetBillionLaughsAttackProtectionMaximumAmplification (parser.get(), 2.0f);
    XML_SetBillionLaughsAttackProtectionActivationThreshold (parser.get(), 1u << 16);

    const auto status = XML_Parse (parser.get(), size == 0 ? "" : text, (int) size, XML_TRUE);

    if (builder.refused || (status != XML_STATUS_OK && isEntityError (XML_GetErrorCode (parser.get()))))
        return { Outcome::refused, nullptr };

    if (status != XML_STATUS_OK || builder.document == nullptr)
        return { Outcome::malformed, nullptr };

    return { Outcome::read, std::move (builder.document) };
}

std::unique_ptr<juce::XmlElement> XmlTextReader::read (const char* text, size_t size, size_t maximumSize)
{
    return parse (text, size, maximumSize, Keep::wholeTree).element;
}

bool XmlTextReader::isValidUtf8 (const char* text, size_t size) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (text);
    const auto* end = p + size;

    while (p < end)
    {
        const auto lead = *p;

        if (lead < 0x80)
        {
            ++p;
            continue;
        }

        // The range of the first continuation byte rules out overlong forms, surrogates and
        // code points above U+10FFFF.
        int continuation = 0;
        unsigned char low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)       continuation = 1;
        else if (lead == 0xe0)                  { continuation = 2; low = 0xa0; }
        else if (lead == 0xed)                  { continuation = 2; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  continuation = 2;
        else if (lead == 0xf0)                  { continuation = 3; low = 0x90; }
        else if (lead == 0xf4)                  { continuation = 3; high = 0x8f; }
        else if (lead >= 0xf1 && lead <= 0xf3)  continuation = 3;
        else                                    return false;

        if (end - p <= continuation)
            return false;

        if (p[1] < low || p[1] > high)
            return false;

        for (int i = 2; i <= continuation; ++i)
            if (p[i] < 0x80 || p[i] > 0xbf)
                return false;

        p += continuation + 1;
    }

    return true;
}
