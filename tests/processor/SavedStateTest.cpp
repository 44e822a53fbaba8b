/*
 * Tests saving and restoring the processor's state. It covers the exact bytes of a fresh save,
 * round trips, the older XML form, blocks with no tree, hostile XML texts, trees of odd or
 * non-finite values, NaN restored over a default, and every truncation of a saved stream. The
 * older XML form sets named parameters without replacing the tree. Most tests save with saved,
 * restore bytes through setStateInformation, then compare values with allValues, the tree's
 * identity with ValueTree ==, and bytes with bytesOf or sameBytes.
 */
#include "processor/ParameterIDs.h"
#include "processor/UndalorAudioProcessor.h"
#include "processor/XmlTextReader.h"
#include "tests/support/HostileXmlTexts.h"
#include "tests/support/OlderFormState.h"
#include "tests/support/TremoloTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace TremoloTestSupport;

namespace
{
    using Bytes = std::vector<unsigned char>;

    void appendText (Bytes& out, const char* text)
    {
        // The length includes the terminating zero byte (strlen + 1).
        out.insert (out.end(), text, text + std::strlen (text) + 1);
    }

    // The stream of a freshly built tree, written out byte by byte from the format rather than
    // with JUCE's writer. The values are the ones the parameter state holds: JUCE keeps each
    // default as plain -> normalised -> plain in float, so "rate2" holds 59.99999618530273
    // rather than 60; the test checks that they are the defaults to float precision.
    Bytes freshStateStream (UndalorAudioProcessor& processor)
    {
        // Sorted by id, not in published order: this is the order the nodes must appear in the
        // stream.
        const std::pair<const char*, double> nominal[] = {
            { "bypass", 0.0 }, { "depth1", 0.5 }, { "depth2", 0.5 }, { "link", 0.0 },
            { "pan1", -10.0 }, { "pan2", 10.0 }, { "rate1", 120.0 }, { "rate2", 60.0 },
            { "sync1", 0.0 }, { "sync2", 0.0 }, { "volume1", 1.0 }, { "volume2", 1.0 },
        };

        std::vector<std::pair<const char*, double>> nodes;
        for (const auto& [id, defaultValue] : nominal)
        {
            // The value is read as a float and then widened, and the 1e-5 tolerance accepts the
            // float rounding of the defaults.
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
            // For "rate1", this byte is 5 + 2 = 7.
            out.insert (out.end(), { 0x01, (unsigned char) (std::strlen (id) + 2), 0x05 });
            appendText (out, id);
            appendText (out, "value");
            out.insert (out.end(), { 0x01, 0x09, 0x04 });
            unsigned char raw[8];
            std::memcpy (raw, &value, 8); // this machine is little-endian, as the stream is
            // All eight bytes of the double, in memory order.
            out.insert (out.end(), raw, raw + 8);
            out.push_back (0x00);
        }
        return out;
    }

    // Copies the block into a vector so that two streams compare with ==.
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
        // The size is narrowed to int, as setStateInformation takes it.
        processor.setStateInformation (data, (int) size);
    }

    void restore (UndalorAudioProcessor& processor, const juce::MemoryBlock& block)
    {
        restore (processor, block.getData(), block.getSize());
    }

    // Restores the block over a state away from the defaults, with a "path": neither the tree nor
    // what a save writes may change.
    void expectRestoreLeavesTheState (const void* data, size_t size)
    {
        UndalorAudioProcessor processor;
        setPlain (processor, 0, 100.0);
        processor.parameters.state.setProperty ("path", "/a.preset", nullptr);
        // Captures the bytes, including the path and rate1 at 100, before the restore.
        const auto before = bytesOf (saved (processor));
        // Refers to the same shared tree, so the == below checks identity, not contents.
        const auto tree = processor.parameters.state;

        restore (processor, data, size);

        EXPECT_TRUE (processor.parameters.state == tree) << "the tree is neither replaced";
        EXPECT_EQ (bytesOf (saved (processor)), before) << "nor changed";
    }

    // A document element setting "rate1" to 100 with elements nested inside it to the given
    // depth, the document element counting as the first.
    std::string nested (int depth)
    {
        // For example, nested(3) is <S rate1="100"><c><c></c></c></S>; nested(1) is the document
        // element alone.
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
        // Compares the common prefix first, so a byte mismatch is reported ahead of a length
        // mismatch.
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
        // Keyed by id, so EXPECT_EQ compares all twelve values and prints any that differ.
        std::map<juce::String, float> values;
        for (auto* id : ParameterIDs::all)
            values[id] = value (processor, id);
        return values;
    }

    // Every float away from its default, and link on: a state that shows what a restore loses.
    void applyNonDefaultSettings (juce::AudioProcessor& processor)
    {
        Settings s;
        // Every value is inside its range; of the switches, only link is set.
        s.rate1 = 101.0; s.rate2 = 22.0; s.depth1 = 0.25; s.depth2 = 0.75; s.volume1 = 2.0;
        s.volume2 = 0.5; s.pan1 = 4.0; s.pan2 = -6.0; s.link = true;
        apply (processor, s);
    }
}

TEST (SavedState, AFreshTreeEncodesExactlyAsTheFormatSays)
{
    UndalorAudioProcessor processor;
    // A fresh processor's save must match the hand-built stream byte for byte.
    EXPECT_TRUE (sameBytes (bytesOf (saved (processor)), freshStateStream (processor)));
}

TEST (SavedState, SaveAndRestoreRoundTripsEveryValueAndThePath)
{
    UndalorAudioProcessor source;
    applyNonDefaultSettings (source);
    // Indices 8, 9 and 11 are sync1, sync2 and bypass; together with link, every switch is on.
    setPlain (source, 8, 1.0);
    setPlain (source, 9, 1.0);
    setPlain (source, 11, 1.0);
    source.parameters.state.setProperty ("path", "/presets/User/Slow pulse.preset", nullptr);
    const auto expected = allValues (source);

    UndalorAudioProcessor target;
    restore (target, saved (source));

    EXPECT_EQ (allValues (target), expected);
    EXPECT_EQ (target.parameters.state["path"].toString(), "/presets/User/Slow pulse.preset");
    // A restored state must save to the same bytes as its source.
    EXPECT_EQ (bytesOf (saved (target)), bytesOf (saved (source)));
}

TEST (SavedState, SavingIntoALongerBlockLeavesExactlyTheNewStream)
{
    UndalorAudioProcessor processor;
    // 10000 bytes of 0xab, longer than any stream here. The save must leave only the stream, with
    // no tail of the old fill.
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
        // Only the parameters listed here may move; every other value must keep what the fresh
        // processor held.
        std::map<juce::String, float> changed;
    };
    const std::string plain = R"(<Anything rate1="100" depth2="0.25" colour="blue"/>)";
    std::string manyTags = R"(<S rate1="100">)";
    // 600 empty child elements.
    for (int i = 0; i < 600; ++i)
        manyTags += "<c/>";
    manyTags += "</S>";
    juce::XmlElement written ("Anything");
    // Quotes, ampersand, angle brackets, tab, carriage return, line feed, space and non-ASCII
    // UTF-8 text, which JUCE's writer must escape.
    written.setAttribute ("note", juce::String::fromUTF8 ("\"'&<>\t\r\n \xc3\xa9\xe2\x82\xac"));
    written.setAttribute ("rate1", 100.0);
    written.setAttribute ("pan2", "-3.5");
    written.createNewChildElement ("child")->setAttribute ("depth1", 1.0);
    juce::MemoryBlock writtenBlock;
    juce::AudioProcessor::copyXmlToBinary (written, writtenBlock);
    // Skips the eight leading bytes (the same tag and length that restoreLegacy writes) and drops
    // the final byte, leaving the XML text.
    const std::string juceWritten (static_cast<const char*> (writtenBlock.getData()) + 8, writtenBlock.getSize() - 9);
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
        { "a character reference that leaves text that is no number",
          R"(<x rate1="&#65;100" depth1="0.75"/>)", 0, { { "rate1", 69.0f }, { "depth1", 0.75f } } },
        { "more tags than any saved state holds", manyTags, 0, { { "rate1", 100.0f } } },
        { "nesting as deep as the reader goes", nested (XmlTextReader::maximumDepth), 0, { { "rate1", 100.0f } } },
        { "what JUCE's writer makes of odd attribute text", juceWritten, 0, { { "rate1", 100.0f }, { "pan2", -3.5f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UndalorAudioProcessor processor;
        // A path, set so the test can see it survive the restore.
        processor.parameters.state.setProperty ("path", "/kept.preset", nullptr);
        auto expected = allValues (processor);
        for (const auto& [id, v] : c.changed)
            expected[id] = v;
        const auto tree = processor.parameters.state;

        // A declaredLength of 0 stands for the text's own size; the 100000 case declares more
        // bytes than the block holds.
        restore (processor, OlderFormState::block (c.xml, c.declaredLength != 0 ? c.declaredLength : (int) c.xml.size()));

        EXPECT_EQ (allValues (processor), expected);
        EXPECT_TRUE (processor.parameters.state == tree) << "the XML form keeps the tree itself";
        EXPECT_EQ (processor.parameters.state["path"].toString(), "/kept.preset");
        // Attributes that name no parameter do not become properties of the tree.
        EXPECT_FALSE (processor.parameters.state.hasProperty ("colour"));
        EXPECT_FALSE (processor.parameters.state.hasProperty ("note"));
        // Still twelve nodes: the XML element's children add nothing.
        EXPECT_EQ (processor.parameters.state.getNumChildren(), 12);
    }
}

TEST (SavedState, BlocksThatAreNotTheXmlFormAreReadAsAStream)
{
    {
        SCOPED_TRACE ("a foreign tree type is installed, and written by later saves");
        UndalorAudioProcessor processor;
        juce::ValueTree foreign ("SomeOtherPlugin");
        foreign.setProperty ("extra", 42, nullptr);
        // One node for a real parameter, plus one for an id that names none.
        foreign.appendChild (juce::ValueTree ("PARAM", { { "id", "rate1" }, { "value", 100.0 } }), nullptr);
        foreign.appendChild (juce::ValueTree ("PARAM", { { "id", "nonsense" }, { "value", 3.0 } }), nullptr);
        juce::MemoryOutputStream stream;
        foreign.writeToStream (stream);
        restore (processor, stream.getMemoryBlock());

        EXPECT_FLOAT_EQ (value (processor, "rate1"), 100.0f);
        // rate2 has no node in the foreign tree, so it keeps its default of 60.
        EXPECT_FLOAT_EQ (value (processor, "rate2"), 60.0f) << "a parameter without a node keeps its value";
        const auto reread = juce::ValueTree::readFromData (saved (processor).getData(), saved (processor).getSize());
        EXPECT_EQ (reread.getType().toString(), "SomeOtherPlugin");
        EXPECT_EQ ((int) reread["extra"], 42);
        EXPECT_TRUE (reread.getChildWithProperty ("id", "nonsense").isValid());
        // The two written children, plus one node for each of the eleven parameters the foreign
        // tree did not name, make 13.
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

// Each text of the hostile table, as the older form's text: a text the reader reads sets
// "rate1", and any other leaves the state as it was.
TEST (SavedState, OlderXmlFormHostileTextsEndAsTheReaderDecides)
{
    auto cases = HostileXmlTexts::all();
    const std::string start = R"(<S rate1="100">)", end = "</S>";
    // Builds a text of exactly the given size. The start is 15 bytes and the end 4, so
    // textOfSize(100) pads with 81 'x' characters.
    const auto textOfSize = [&] (size_t size) { return start + std::string (size - start.size() - end.size(), 'x') + end; };
    // 1 << 20 is 1048576 bytes; that size is read, and one byte more is not.
    cases.push_back ({ "a text as long as a preset file may be", textOfSize (1 << 20), true });
    cases.push_back ({ "a text longer than a preset file may be", textOfSize ((1 << 20) + 1), false });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UndalorAudioProcessor processor;
        processor.parameters.state.setProperty ("path", "/a.preset", nullptr);
        const auto before = bytesOf (saved (processor));
        const auto valuesBefore = allValues (processor);
        const auto tree = processor.parameters.state;

        const auto block = OlderFormState::block (c.text);
        restore (processor, block);

        // Whatever the reader decides, the live tree object stays the same one.
        EXPECT_TRUE (processor.parameters.state == tree) << "the tree is never replaced";

        // A text that is read changes rate1 and nothing else.
        if (c.read)
        {
            auto expected = valuesBefore;
            expected["rate1"] = 100.0f;
            EXPECT_EQ (allValues (processor), expected);
        }
        else
        {
            EXPECT_EQ (bytesOf (saved (processor)), before) << "nor changed";
        }
    }
}

// A restored tree in which the values that name parameters are not plain numbers, or in which
// something other than a "PARAM" child names a parameter (JUCE links a parameter to any child
// of that "id"): every parameter ends finite, at the number a value stands for or else at its
// default, and a save of what was restored restores to the same values and saves the same bytes.
TEST (SavedState, RestoredTreesOfOddValuesGiveFiniteParametersThatSaveAsTheyRestore)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    // Wraps bytes in a var holding a MemoryBlock, which a tree writes as binary data.
    auto binary = [] (const char* bytes, size_t size) { return juce::var (juce::MemoryBlock (bytes, size)); };
    // A string value of bytes that are not UTF-8, which juce::String would not keep as they are:
    // written as a run of placeholders that the stream's bytes then replace.
    const juce::String placeholder ("QQQQQQQQ");
    // For example, "0.2\xb5" has four bytes and becomes "QQQQ". The placeholder's eight characters
    // bound a raw value at eight bytes.
    auto rawString = [&] (const char* bytes) { return juce::var (placeholder.substring (0, (int) std::strlen (bytes))); };
    juce::Array<juce::var> array;
    array.add (1.0);

    struct Case
    {
        std::string name;
        const char* childType;  // the child that is changed or, when not "PARAM", appended; "path": the tree's path
        juce::var id;
        juce::var value;
        std::map<juce::String, float> expected; // the parameters this moves
        const char* rawBytes = nullptr;         // the bytes of a value made by rawString
    };
    std::vector<Case> cases;
    // Each switch is on or off from the setup below; a NaN in a non-PARAM child leaves it at its
    // default, 0.
    for (const auto* id : { "sync1", "sync2", "link", "bypass" })
        cases.push_back ({ std::string ("a NaN for switch ") + id + " in a child of another type", "NOTPARAM", id, nan,
                           { { id, 0.0f } } });
    // rate1 drops from the setup's 101 to its default of 120.
    cases.push_back ({ "a NaN for a float in a child of another type", "NOTPARAM", "rate1", nan, { { "rate1", 120.0f } } });
    cases.push_back ({ "a number written as a string", "PARAM", "depth1", " 0.2 ", { { "depth1", 0.2f } } });
    cases.push_back ({ "a number and byte 0xB5", "PARAM", "depth1", rawString ("0.2\xb5"), { { "depth1", 0.2f } }, "0.2\xb5" });
    cases.push_back ({ "byte 0xB1 for a switch", "PARAM", "link", rawString ("\xb1"), { { "link", 0.0f } }, "\xb1" });
    cases.push_back ({ "a string that is no number", "PARAM", "volume1", "loud", { { "volume1", 1.0f } } });
    cases.push_back ({ "the string nan", "OTHER", "pan1", "nan", { { "pan1", -10.0f } } });
    // "1e999" overflows to infinity, and rate2 ends at the top of its range, 90.
    cases.push_back ({ "a string of an infinite number", "PARAM", "rate2", "1e999", { { "rate2", 90.0f } } });
    cases.push_back ({ "empty binary data", "PARAM", "volume2", binary ("", 0), { { "volume2", 1.0f } } });
    cases.push_back ({ "binary data", "PARAM", "pan2", binary ("\x00\x00\x80\x3f", 4), { { "pan2", 10.0f } } });
    cases.push_back ({ "binary data for a switch in a child of another type", "X", "sync1", binary ("\x01", 1),
                       { { "sync1", 0.0f } } });
    cases.push_back ({ "an array", "PARAM", "depth2", array, { { "depth2", 0.5f } } });
    // The setup turns sync2 off, so true visibly moves it to 1.
    cases.push_back ({ "true for a switch", "PARAM", "sync2", true, { { "sync2", 1.0f } } });
    // These take the node of "pan2", which JUCE then gives a node of its own at its default.
    cases.push_back ({ "a NaN id names nothing", "PARAM", nan, 3.0, { { "pan2", 10.0f } } });
    cases.push_back ({ "an id of empty binary data names nothing", "PARAM", binary ("", 0), binary ("", 0),
                       { { "pan2", 10.0f } } });
    cases.push_back ({ "a number for an id names nothing", "PARAM", 5, 3.0, { { "pan2", 10.0f } } });
    // A "path" of the tree itself, which the preset display shows, that is not text names no file.
    cases.push_back ({ "a NaN path", "path", {}, nan, {} });
    cases.push_back ({ "a path of binary data", "path", {}, binary ("", 0), {} });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UndalorAudioProcessor processor;
        applyNonDefaultSettings (processor);
        // Indices 8 to 11 are sync1, sync2, link and bypass; all are on except sync2.
        for (int index = 8; index < 12; ++index)
            setPlain (processor, index, index == 9 ? 0.0 : 1.0);
        auto expected = allValues (processor);
        for (const auto& [id, v] : c.expected)
            expected[id] = v;

        auto tree = processor.parameters.copyState();
        if (juce::String (c.childType) == "path")
        {
            tree.setProperty ("path", c.value, nullptr);
        }
        else if (juce::String (c.childType) == "PARAM")
        {
            // The node of the parameter named, or for an odd id the node of "pan2".
            auto node = tree.getChildWithProperty ("id", c.id.isString() ? c.id : juce::var ("pan2"));
            node.setProperty ("id", c.id, nullptr);
            node.setProperty ("value", c.value, nullptr);
        }
        else
        {
            // Appends a child of another type, such as "NOTPARAM" or "X", carrying the id and
            // value.
            tree.appendChild (juce::ValueTree (c.childType, { { "id", c.id }, { "value", c.value } }), nullptr);
        }
        juce::MemoryOutputStream stream;
        tree.writeToStream (stream);
        auto block = stream.getMemoryBlock();
        // After writing, std::search finds the first run of that many 'Q' bytes and overwrites it.
        // If the run is missing, the fatal check ends the whole test.
        if (c.rawBytes != nullptr)
        {
            const auto length = std::strlen (c.rawBytes);
            auto* begin = static_cast<char*> (block.getData());
            auto* end = begin + block.getSize();
            auto* at = std::search (begin, end, placeholder.toRawUTF8(), placeholder.toRawUTF8() + length);
            ASSERT_NE (at, end);
            std::memcpy (at, c.rawBytes, length);
        }
        restore (processor, block);

        EXPECT_EQ (allValues (processor), expected);
        // After a restore, the path is text or absent.
        EXPECT_TRUE (processor.parameters.state["path"].isString() || ! processor.parameters.state.hasProperty ("path"));

        const auto firstSave = saved (processor);
        // A second processor restores the first save, so the save itself is checked as a state.
        UndalorAudioProcessor again;
        restore (again, firstSave);
        EXPECT_EQ (allValues (again), expected) << "a save restores what the restore gave";
        EXPECT_EQ (bytesOf (saved (again)), bytesOf (firstSave)) << "and saves the same";

        const auto reread = juce::ValueTree::readFromData (firstSave.getData(), firstSave.getSize());
        for (const auto& child : reread)
        {
            const auto& value = child["value"];
            // Only children whose id is a string naming a real parameter are checked, whatever
            // their type.
            if (child["id"].isString() && processor.parameters.getParameter (child["id"].toString()) != nullptr)
            {
                // Each such value must be numeric and finite.
                EXPECT_TRUE ((value.isDouble() || value.isInt() || value.isBool()) && std::isfinite ((double) value))
                    << child["id"].toString() << " = " << value.toString();
            }
        }
    }
}

// A value restored over a parameter that already holds the value it stands for does not move the
// parameter, so the parameter state would never write its own value back: a NaN restored over
// a default would stay in the tree and in every later save. Switches as well as floats, and a
// NaN that a host sets as well.
TEST (SavedState, NotANumberRestoredOverADefaultIsSavedAsTheDefault)
{
    // Every parameter, through each of the four ways a NaN arrives.
    for (const auto* id : ParameterIDs::all)
    {
        enum class Form { savedTree, childOfAnotherType, olderXml, hostWrite };
        for (const auto form : { Form::savedTree, Form::childOfAnotherType, Form::olderXml, Form::hostWrite })
        {
            const char* formNames[] = { " in a saved tree", " in a child of another type", " in the older XML form",
                                        " from a host" };
            SCOPED_TRACE (juce::String (id) + formNames[(int) form]);
            UndalorAudioProcessor processor;
            auto* parameter = processor.parameters.getParameter (id);
            // Moves the parameter away and back, so it holds its default after a host write.
            parameter->setValueNotifyingHost (0.9f);
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
            const auto defaults = allValues (processor);
            // The block is discarded; the save brings the default into the tree.
            saved (processor);

            constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
            if (form == Form::hostWrite)
            {
                parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
            }
            else if (form == Form::olderXml)
            {
                // For example, <S rate1="nan"/>.
                const auto xml = "<S " + std::string (id) + "=\"nan\"/>";
                restore (processor, OlderFormState::block (xml));
            }
            else
            {
                auto tree = processor.parameters.copyState();
                // Either replaces the value in the parameter's own node or appends a child of
                // another type.
                if (form == Form::savedTree)
                    tree.getChildWithProperty ("id", id).setProperty ("value", nan, nullptr);
                else
                    tree.appendChild (juce::ValueTree ("NOTPARAM", { { "id", id }, { "value", nan } }), nullptr);
                juce::MemoryOutputStream stream;
                tree.writeToStream (stream);
                restore (processor, stream.getMemoryBlock());
            }

            const auto reread = juce::ValueTree::readFromData (saved (processor).getData(), saved (processor).getSize());
            // Every parameter, including the one given NaN, is at its default.
            EXPECT_EQ (allValues (processor), defaults);
            for (const auto& child : reread)
            {
                // Every child naming this id, of any type, must hold the default within 1e-6.
                if (child["id"] == juce::var (id))
                {
                    EXPECT_NEAR ((double) child["value"], (double) defaults.at (id), 1e-6) << child.getType().toString();
                }
            }
        }
    }
}

TEST (SavedState, TruncatedStatesInstallAsJuceReadsThem)
{
    UndalorAudioProcessor source;
    applyNonDefaultSettings (source);
    source.parameters.state.setProperty ("path", "/presets/User/Cut short.preset", nullptr);
    // The full saved stream, holding non-default values and a path.
    const auto full = bytesOf (saved (source));

    // The target goes through setStateInformation; the reference installs whatever JUCE reads.
    UndalorAudioProcessor target, reference;
    // The fresh state, which both processors return to before each cut.
    const auto base = target.parameters.copyState();

    // Every prefix, from one byte up to one byte short of the full stream.
    for (size_t length = 1; length < full.size(); ++length)
    {
        SCOPED_TRACE ("first " + std::to_string (length) + " of " + std::to_string (full.size()) + " bytes");
        // Both processors restart from copies of the same fresh tree, so no prefix sees the
        // previous one's result.
        target.parameters.replaceState (base.createCopy());
        reference.parameters.replaceState (base.createCopy());

        const auto read = juce::ValueTree::readFromData (full.data(), length);
        // Each prefix must read as a valid tree.
        ASSERT_TRUE (read.isValid());
        reference.parameters.replaceState (read);
        restore (target, full.data(), length);

        // isEquivalentTo compares contents rather than identity; on failure, both trees are
        // printed as XML.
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
