#include "processor/ParameterIDs.h"
#include "processor/XmlParseGuard.h"
#include "processor/UndalorAudioProcessor.h"
#include "tests/support/TremoloTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace TremoloTestSupport;

namespace
{
    using Bytes = std::vector<unsigned char>;

    void appendText (Bytes& out, const char* text)
    {
        out.insert (out.end(), text, text + std::strlen (text) + 1);
    }

    // The stream of a freshly built tree, written out byte by byte from the format rather than
    // with JUCE's writer. The values are the ones the parameter state holds: JUCE keeps each
    // default as plain -> normalised -> plain in float, so "rate2" holds 59.99999618530273
    // rather than 60; the test checks that they are the defaults to float precision.
    Bytes freshStateStream (UndalorAudioProcessor& processor)
    {
        const std::pair<const char*, double> nominal[] = {
            { "bypass", 0.0 }, { "depth1", 0.5 }, { "depth2", 0.5 }, { "link", 0.0 },
            { "pan1", -10.0 }, { "pan2", 10.0 }, { "rate1", 120.0 }, { "rate2", 60.0 },
            { "sync1", 0.0 }, { "sync2", 0.0 }, { "volume1", 1.0 }, { "volume2", 1.0 },
        };

        std::vector<std::pair<const char*, double>> nodes;
        for (const auto& [id, defaultValue] : nominal)
        {
            const auto held = (double) processor.parameters.getRawParameterValue (id)->load();
            EXPECT_NEAR (held, defaultValue, 1e-5) << id;
            nodes.emplace_back (id, held);
        }

        Bytes out;
        appendText (out, "UndalorPreset");
        out.insert (out.end(), { 0x00, 0x01, 0x0c });
        for (const auto& [id, value] : nodes)
        {
            appendText (out, "PARAM");
            out.insert (out.end(), { 0x01, 0x02 });
            appendText (out, "id");
            out.insert (out.end(), { 0x01, (unsigned char) (std::strlen (id) + 2), 0x05 });
            appendText (out, id);
            appendText (out, "value");
            out.insert (out.end(), { 0x01, 0x09, 0x04 });
            unsigned char raw[8];
            std::memcpy (raw, &value, 8); // this machine is little-endian, as the stream is
            out.insert (out.end(), raw, raw + 8);
            out.push_back (0x00);
        }
        return out;
    }

    Bytes bytesOf (const juce::MemoryBlock& block)
    {
        const auto* data = static_cast<const unsigned char*> (block.getData());
        return Bytes (data, data + block.getSize());
    }

    juce::MemoryBlock saved (UndalorAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    void restore (UndalorAudioProcessor& processor, const void* data, size_t size)
    {
        processor.setStateInformation (data, (int) size);
    }

    void restore (UndalorAudioProcessor& processor, const juce::MemoryBlock& block)
    {
        restore (processor, block.getData(), block.getSize());
    }

    // The older form: "VC2!", a little-endian text length, then the text.
    juce::MemoryBlock legacyBlock (const std::string& text, int declaredLength)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt (declaredLength);
        out.write (text.data(), text.size());
        return out.getMemoryBlock();
    }

    // Restores the block over a state away from the defaults, with a "path": neither the tree nor
    // what a save writes may change.
    void expectRestoreLeavesTheState (const void* data, size_t size)
    {
        UndalorAudioProcessor processor;
        setPlain (processor, 0, 100.0);
        processor.parameters.state.setProperty ("path", "/a.preset", nullptr);
        const auto before = bytesOf (saved (processor));
        const auto tree = processor.parameters.state;

        restore (processor, data, size);

        EXPECT_TRUE (processor.parameters.state == tree) << "the tree is neither replaced";
        EXPECT_EQ (bytesOf (saved (processor)), before) << "nor changed";
    }

    // A document element setting "rate1" to 100 with elements nested inside it to the given
    // depth, the document element counting as the first.
    std::string nested (int depth)
    {
        std::string text = R"(<S rate1="100">)";
        for (int i = 1; i < depth; ++i)
            text += "<c>";
        for (int i = 1; i < depth; ++i)
            text += "</c>";
        return text + "</S>";
    }

    // Compares two streams and names the first byte where they part.
    testing::AssertionResult sameBytes (const Bytes& actual, const Bytes& expected)
    {
        const auto common = std::min (actual.size(), expected.size());
        for (size_t i = 0; i < common; ++i)
            if (actual[i] != expected[i])
                return testing::AssertionFailure() << "byte " << i << " is " << (int) actual[i]
                                                   << ", expected " << (int) expected[i];
        if (actual.size() != expected.size())
            return testing::AssertionFailure() << actual.size() << " bytes, expected " << expected.size();
        return testing::AssertionSuccess();
    }

    float value (UndalorAudioProcessor& processor, const char* id)
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    std::map<juce::String, float> allValues (UndalorAudioProcessor& processor)
    {
        std::map<juce::String, float> values;
        for (auto* id : ParameterIDs::all)
            values[id] = value (processor, id);
        return values;
    }

    // Every float away from its default, and link on: a state that shows what a restore loses.
    void applyNonDefaultSettings (juce::AudioProcessor& processor)
    {
        Settings s;
        s.rate1 = 101.0; s.rate2 = 22.0; s.depth1 = 0.25; s.depth2 = 0.75; s.volume1 = 2.0;
        s.volume2 = 0.5; s.pan1 = 4.0; s.pan2 = -6.0; s.link = true;
        apply (processor, s);
    }
}

TEST (SavedState, AFreshTreeEncodesExactlyAsTheFormatSays)
{
    UndalorAudioProcessor processor;
    EXPECT_TRUE (sameBytes (bytesOf (saved (processor)), freshStateStream (processor)));
}

TEST (SavedState, SaveAndRestoreRoundTripsEveryValueAndThePath)
{
    UndalorAudioProcessor source;
    applyNonDefaultSettings (source);
    setPlain (source, 8, 1.0);
    setPlain (source, 9, 1.0);
    setPlain (source, 11, 1.0);
    source.parameters.state.setProperty ("path", "/presets/User/Slow pulse.preset", nullptr);
    const auto expected = allValues (source);

    UndalorAudioProcessor target;
    restore (target, saved (source));

    EXPECT_EQ (allValues (target), expected);
    EXPECT_EQ (target.parameters.state["path"].toString(), "/presets/User/Slow pulse.preset");
    EXPECT_EQ (bytesOf (saved (target)), bytesOf (saved (source)));
}

TEST (SavedState, SavingIntoALongerBlockLeavesExactlyTheNewStream)
{
    UndalorAudioProcessor processor;
    juce::MemoryBlock block (10000);
    block.fillWith (0xab);
    processor.getStateInformation (block);
    EXPECT_TRUE (sameBytes (bytesOf (block), freshStateStream (processor)));
}

TEST (SavedState, OlderXmlFormSetsTheNamedParametersOnly)
{
    struct Case
    {
        const char* name;
        std::string xml;
        int declaredLength; // 0: the text's own length
        std::map<juce::String, float> changed;
    };
    const std::string plain = R"(<Anything rate1="100" depth2="0.25" colour="blue"/>)";
    std::string manyTags = R"(<S rate1="100">)";
    for (int i = 0; i < 600; ++i)
        manyTags += "<c/>";
    manyTags += "</S>";
    const Case cases[] = {
        { "numbers for two parameters and one unknown attribute", plain, 0,
          { { "rate1", 100.0f }, { "depth2", 0.25f } } },
        { "a value that is no number reads as 0, which the range lifts to 69",
          R"(<State rate1="fast" pan2="-3.5"/>)", 0, { { "rate1", 69.0f }, { "pan2", -3.5f } } },
        { "a length past the block's end reads to the end", plain, 100000,
          { { "rate1", 100.0f }, { "depth2", 0.25f } } },
        { "the text ends at a zero byte", std::string (R"(<S volume1="2"/>)") + '\0' + "garbage", 0,
          { { "volume1", 2.0f } } },
        { "child elements are ignored", R"(<S sync2="1"><rate2 value="30"/></S>)", 0, { { "sync2", 1.0f } } },
        { "decimal and hexadecimal character references",
          R"(<S rate1="1&#48;0" depth2="&#x30;.25"/>)", 0, { { "rate1", 100.0f }, { "depth2", 0.25f } } },
        { "the five predefined entities", R"(<S note="&amp;&lt;&gt;&quot;&apos;" pan1="-2"/>)", 0,
          { { "pan1", -2.0f } } },
        { "a comment", R"(<!-- saved by 1.0 --><x rate1="100"/>)", 0, { { "rate1", 100.0f } } },
        { "a document type without entities", R"(<!DOCTYPE x><x rate1="100"/>)", 0, { { "rate1", 100.0f } } },
        { "an undeclared entity stands for its name", R"(<x note="&hundred;" rate1="100"/>)", 0,
          { { "rate1", 100.0f } } },
        { "a character reference without digits leaves text that is no number",
          R"(<x rate1="&#;100" depth1="0.75"/>)", 0, { { "rate1", 69.0f }, { "depth1", 0.75f } } },
        { "more tags than any saved state holds", manyTags, 0, { { "rate1", 100.0f } } },
        { "nesting as deep as the parser is let go", nested (XmlParseGuard::maximumDepth), 0,
          { { "rate1", 100.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UndalorAudioProcessor processor;
        processor.parameters.state.setProperty ("path", "/kept.preset", nullptr);
        auto expected = allValues (processor);
        for (const auto& [id, v] : c.changed)
            expected[id] = v;
        const auto tree = processor.parameters.state;

        restore (processor, legacyBlock (c.xml, c.declaredLength != 0 ? c.declaredLength : (int) c.xml.size()));

        EXPECT_EQ (allValues (processor), expected);
        EXPECT_TRUE (processor.parameters.state == tree) << "the XML form keeps the tree itself";
        EXPECT_EQ (processor.parameters.state["path"].toString(), "/kept.preset");
        EXPECT_FALSE (processor.parameters.state.hasProperty ("colour"));
        EXPECT_EQ (processor.parameters.state.getNumChildren(), 12);
    }
}

TEST (SavedState, BlocksThatAreNotTheXmlFormAreReadAsAStream)
{
    {
        SCOPED_TRACE ("nine bytes: VC2!, length 1, one byte of text");
        UndalorAudioProcessor processor;
        const unsigned char block[] = { 'V', 'C', '2', '!', 0x01, 0x00, 0x00, 0x00, 'x' };
        restore (processor, block, sizeof (block));
        EXPECT_TRUE (processor.parameters.state.getType().toString().startsWith ("VC2!"));
        EXPECT_EQ (juce::String (static_cast<const char*> (saved (processor).getData()), 4), "VC2!");
    }
    {
        SCOPED_TRACE ("a foreign tree type is installed, and written by later saves");
        UndalorAudioProcessor processor;
        juce::ValueTree foreign ("SomeOtherPlugin");
        foreign.setProperty ("extra", 42, nullptr);
        foreign.appendChild (juce::ValueTree ("PARAM", { { "id", "rate1" }, { "value", 100.0 } }), nullptr);
        foreign.appendChild (juce::ValueTree ("PARAM", { { "id", "nonsense" }, { "value", 3.0 } }), nullptr);
        juce::MemoryOutputStream stream;
        foreign.writeToStream (stream);
        restore (processor, stream.getMemoryBlock());

        EXPECT_FLOAT_EQ (value (processor, "rate1"), 100.0f);
        EXPECT_FLOAT_EQ (value (processor, "rate2"), 60.0f) << "a parameter without a node keeps its value";
        const auto reread = juce::ValueTree::readFromData (saved (processor).getData(), saved (processor).getSize());
        EXPECT_EQ (reread.getType().toString(), "SomeOtherPlugin");
        EXPECT_EQ ((int) reread["extra"], 42);
        EXPECT_TRUE (reread.getChildWithProperty ("id", "nonsense").isValid());
        EXPECT_EQ (reread.getNumChildren(), 13);
    }
}

TEST (SavedState, BlocksWithoutATreeLeaveTheStateAsItWas)
{
    struct Case { const char* name; std::vector<unsigned char> bytes; };
    const Case cases[] = {
        { "empty", {} },
        { "a single zero byte", { 0x00 } },
        { "an invalid tree: empty type, no properties, no children", { 0x00, 0x00, 0x00 } },
        { "an empty type followed by more bytes", { 0x00, 'P', 'A', 'R', 'A', 'M', 0x00, 0x01 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectRestoreLeavesTheState (c.bytes.data(), c.bytes.size());
    }
}

TEST (SavedState, OlderXmlFormTextThatDoesNotParseIsReadAsAStream)
{
    struct Case { const char* name; std::string xml; };
    const Case cases[] = {
        { "a bare ampersand", R"(<x rate1="1&00"/>)" },
        { "an unterminated character reference", R"(<x rate1="&#49"/>)" },
        { "an element that is never closed", R"(<x rate1="100">)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The length field's bytes become part of the stream's type: keep them plain ASCII so
        // that the stream is one the processor installs.
        auto xml = c.xml;
        while ((xml.size() & 0xff) == 0 || (xml.size() & 0xff) >= 0x80)
            xml += ' ';
        const auto block = legacyBlock (xml, (int) xml.size());
        const auto streamTree = juce::ValueTree::readFromData (block.getData(), block.getSize());
        ASSERT_TRUE (streamTree.getType().toString().startsWith ("VC2!"));

        UndalorAudioProcessor processor;
        processor.parameters.state.setProperty ("path", "/replaced.preset", nullptr);
        const auto before = allValues (processor);

        restore (processor, block);

        EXPECT_EQ (processor.parameters.state.getType(), streamTree.getType());
        EXPECT_FALSE (processor.parameters.state.hasProperty ("path"));
        EXPECT_EQ (allValues (processor), before) << "the stream names no parameter";
    }
}

TEST (SavedState, OlderXmlFormTextUnsafeToParseLeavesTheStateAsItWas)
{
    // Nesting that a count of tags or a plain tokenizer would not see: the parser reads an
    // undeclared entity's name as elements when it starts a tag, and a comment opened inside
    // that name is not one.
    std::string hiddenNesting = R"(<S rate1="100">&<!--;)";
    for (int i = 0; i < 5000; ++i)
        hiddenNesting += "<c>";

    struct Case { const char* name; std::string xml; };
    const Case cases[] = {
        { "an entity that refers to itself", R"(<!DOCTYPE x [<!ENTITY a "&a;">]><x rate1="&a;"/>)" },
        { "an entity that refers to an undeclared one", R"(<!DOCTYPE x [<!ENTITY a "&xa;">]><x rate1="&a;"/>)" },
        { "an entity declared in other letter case", R"(<!DOCTYPE x [<!eNtItY a "1">]><x rate1="100"/>)" },
        { "nesting one level deeper than the parser is let go", nested (XmlParseGuard::maximumDepth + 1) },
        { "nesting deep enough to exhaust the stack", nested (50000) },
        { "nesting hidden in an entity's name", hiddenNesting },
        { "a text that ends inside a hexadecimal character reference", R"(<x rate1="100" a="&#x4)" },
        { "a text that ends inside a multi-byte character", std::string (R"(<x rate1="100" a=")") + "\xe2\x82" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto block = legacyBlock (c.xml, (int) c.xml.size());
        expectRestoreLeavesTheState (block.getData(), block.getSize());
    }
}

// A value restored over a parameter that already holds the value it stands for does not move the
// parameter, so the parameter state would never write its own value back: a NaN restored over
// a default would stay in the tree and in every later save.
TEST (SavedState, NotANumberRestoredOverADefaultIsSavedAsTheDefault)
{
    const char* floats[] = { "rate1", "rate2", "depth1", "depth2", "volume1", "volume2", "pan1", "pan2" };

    for (const auto* id : floats)
    {
        for (const bool olderForm : { false, true })
        {
            SCOPED_TRACE (juce::String (id) + (olderForm ? " in the older XML form" : " in a saved tree"));
            UndalorAudioProcessor processor;
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (0.9f);
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
            const auto defaults = allValues (processor);
            saved (processor);

            if (olderForm)
            {
                const auto xml = "<S " + std::string (id) + "=\"nan\"/>";
                restore (processor, legacyBlock (xml, (int) xml.size()));
            }
            else
            {
                auto tree = processor.parameters.copyState();
                tree.getChildWithProperty ("id", id).setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr);
                juce::MemoryOutputStream stream;
                tree.writeToStream (stream);
                restore (processor, stream.getMemoryBlock());
            }

            const auto reread = juce::ValueTree::readFromData (saved (processor).getData(), saved (processor).getSize());
            const auto savedValue = (double) reread.getChildWithProperty ("id", id)["value"];
            EXPECT_EQ (allValues (processor), defaults);
            EXPECT_NEAR (savedValue, (double) defaults.at (id), 1e-6);
        }
    }
}

TEST (SavedState, TruncatedStatesInstallAsJuceReadsThem)
{
    UndalorAudioProcessor source;
    applyNonDefaultSettings (source);
    source.parameters.state.setProperty ("path", "/presets/User/Cut short.preset", nullptr);
    const auto full = bytesOf (saved (source));

    // The target goes through setStateInformation; the reference installs whatever JUCE reads.
    UndalorAudioProcessor target, reference;
    const auto base = target.parameters.copyState();

    for (size_t length = 1; length < full.size(); ++length)
    {
        SCOPED_TRACE ("first " + std::to_string (length) + " of " + std::to_string (full.size()) + " bytes");
        target.parameters.replaceState (base.createCopy());
        reference.parameters.replaceState (base.createCopy());

        const auto read = juce::ValueTree::readFromData (full.data(), length);
        ASSERT_TRUE (read.isValid());
        reference.parameters.replaceState (read);
        restore (target, full.data(), length);

        ASSERT_TRUE (target.parameters.state.isEquivalentTo (reference.parameters.state))
            << target.parameters.state.toXmlString() << "\nexpected\n" << reference.parameters.state.toXmlString();
        ASSERT_EQ (allValues (target), allValues (reference));
    }

    // A cut deep enough into the stream brings some values across.
    const auto nearlyAll = full.size() - 20;
    restore (target, full.data(), nearlyAll);
    EXPECT_FLOAT_EQ (value (target, "rate1"), 101.0f);
    EXPECT_EQ (target.parameters.state["path"].toString(), "/presets/User/Cut short.preset");
}
