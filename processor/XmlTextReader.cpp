#include "processor/XmlTextReader.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace
{
    struct ParserDeleter
    {
        void operator() (XML_Parser parser) const noexcept { XML_ParserFree (parser); }
    };

    // The parse's state, reached from expat's callbacks: how deep it is, the names met so far
    // and the document element once it has started.
    class DocumentElementBuilder
    {
    public:
        explicit DocumentElementBuilder (XML_Parser p) : parser (p) {}

        void start (const XML_Char* name, const XML_Char** attributes)
        {
            if (refused)
                return;

            if (depth >= XmlTextReader::maximumDepth || ! isKnownOrNew (0, name))
                return refuse();

            int count = 0;
            for (auto** a = attributes; *a != nullptr; a += 2)
                if (++count > XmlTextReader::maximumAttributes || ! isKnownOrNew ((size_t) count, a[0]))
                    return refuse();

            if (depth == 0)
            {
                element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));
                for (auto** a = attributes; *a != nullptr; a += 2)
                    element->setAttribute (juce::Identifier (juce::String::fromUTF8 (a[0])), juce::String::fromUTF8 (a[1]));
            }

            ++depth;
        }

        void end()
        {
            if (! refused && depth > 0 && --depth == 0)
                document = std::move (element);
        }

        void refuse()
        {
            if (! refused)
                XML_StopParser (parser, XML_FALSE);
            refused = true;
        }

        bool refused = false;
        std::unique_ptr<juce::XmlElement> document; // set when the document element has closed

    private:
        // Whether the name was met before, or may join the ones that were. The name at the same
        // place in the tag before (0 for the element's, then each attribute's) is most often
        // this one again, and is compared first.
        bool isKnownOrNew (size_t place, const XML_Char* name)
        {
            const std::string_view view (name);
            auto& previous = previousNames[place];
            if (previous == view)
                return true;

            if (names.count (view) == 0)
            {
                if (names.size() >= (size_t) XmlTextReader::maximumNames)
                    return false;

                names.insert (storage.emplace_back (view));
            }

            previous.assign (view);
            return true;
        }

        XML_Parser parser;
        int depth = 0;
        std::unique_ptr<juce::XmlElement> element;
        std::deque<std::string> storage; // the names' bytes, which a deque never moves
        std::unordered_set<std::string_view> names;
        std::vector<std::string> previousNames = std::vector<std::string> ((size_t) XmlTextReader::maximumAttributes + 1);
    };

    DocumentElementBuilder& builderOf (void* userData) { return *static_cast<DocumentElementBuilder*> (userData); }

    void XMLCALL onStart (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        builderOf (userData).start (name, attributes);
    }

    void XMLCALL onEnd (void* userData, const XML_Char*) { builderOf (userData).end(); }

    void XMLCALL onDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        builderOf (userData).refuse();
    }
}

std::unique_ptr<juce::XmlElement> XmlTextReader::parse (const char* text, size_t size, size_t maximumSize)
{
    if (size > maximumSize || size > (size_t) INT_MAX || (text == nullptr && size != 0))
        return {};

    // The encoding given here overrides whatever the text declares.
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));
    if (parser == nullptr)
        return {};

    DocumentElementBuilder builder (parser.get());
    XML_SetUserData (parser.get(), &builder);
    XML_SetElementHandler (parser.get(), onStart, onEnd);
    XML_SetStartDoctypeDeclHandler (parser.get(), onDoctype);

    // Fed a piece at a time, expat keeps back only the markup it has not finished: when that
    // grows beyond a token's bound, the text is refused before expat takes the token apart.
    size_t fed = 0;
    do
    {
        const auto piece = std::min (maximumTokenSize, size - fed);
        const bool last = fed + piece == size;

        if (XML_Parse (parser.get(), size == 0 ? "" : text + fed, (int) piece, last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
            return {};

        fed += piece;
        const auto consumed = std::max<XML_Index> (XML_GetCurrentByteIndex (parser.get()), 0);

        if (! last && fed - (size_t) consumed > maximumTokenSize)
            return {};
    }
    while (fed < size);

    if (builder.refused)
        return {};

    return std::move (builder.document);
}
