#include "processor/StateStreamValidator.h"

#include <juce_data_structures/juce_data_structures.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    using Bytes = std::vector<unsigned char>;

    Bytes streamOf (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        const auto* data = static_cast<const unsigned char*> (out.getData());
        return Bytes (data, data + out.getDataSize());
    }

    Bytes concat (std::initializer_list<Bytes> parts)
    {
        Bytes out;
        for (const auto& part : parts)
            out.insert (out.end(), part.begin(), part.end());
        return out;
    }

    Bytes text (const char* s)
    {
        return Bytes (s, s + std::strlen (s) + 1);
    }

    const Bytes hugeCount { 0x04, 0xff, 0xff, 0xff, 0x7f };

    bool accepted (const Bytes& bytes)
    {
        return StateStreamValidator::isSafeToRead (bytes.data(), bytes.size());
    }

    juce::ValueTree nested (int depth)
    {
        juce::ValueTree root ("N");
        auto node = root;
        for (int i = 1; i < depth; ++i)
        {
            juce::ValueTree child ("N");
            node.appendChild (child, nullptr);
            node = child;
        }
        return root;
    }
}

TEST (StateStreamValidator, AcceptsEverythingJuceWrites)
{
    juce::ValueTree tree ("UndalorPreset");
    tree.setProperty ("path", "/some/where.preset", nullptr);
    tree.setProperty ("int", 7, nullptr);
    tree.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
    tree.setProperty ("double", 0.25, nullptr);
    tree.setProperty ("true", true, nullptr);
    tree.setProperty ("false", false, nullptr);
    tree.setProperty ("undefined", juce::var(), nullptr);
    tree.setProperty ("binary", juce::var (juce::MemoryBlock ("\x01\x02\x00\x03", 4)), nullptr);
    tree.setProperty ("array", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0, juce::var() } }, nullptr);
    for (int i = 0; i < 12; ++i)
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", "p" + juce::String (i) }, { "value", i * 0.5 } }), nullptr);

    struct Case { const char* name; Bytes bytes; };
    juce::ValueTree international (juce::String (juce::CharPointer_UTF8 ("Pr\xc3\xa9set\xe2\x82\xac")));
    international.setProperty (juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5")), "x", nullptr);

    const Case cases[] = {
        { "every kind of value", streamOf (tree) },
        { "well-formed multi-byte UTF-8 in types and names", streamOf (international) },
        { "a bare type", streamOf (juce::ValueTree ("T")) },
        { "nesting up to the limit", streamOf (nested (StateStreamValidator::maximumDepth)) },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (accepted (c.bytes)) << c.name;
}

TEST (StateStreamValidator, RefusesCorruptCountsAndDeepNesting)
{
    struct Case { const char* name; Bytes bytes; };
    const Case cases[] = {
        { "nothing", {} },
        { "an empty type", { 0x00, 0x00, 0x00 } },
        { "a property count far beyond the block", concat ({ text ("T"), hugeCount }) },
        { "a child count far beyond the block", concat ({ text ("T"), { 0x00 }, hugeCount }) },
        { "a string value longer than the block", concat ({ text ("T"), { 0x01, 0x01 }, text ("p"), hugeCount, { 0x05, 'a' } }) },
        { "a binary value longer than the block", concat ({ text ("T"), { 0x01, 0x01 }, text ("p"), hugeCount, { 0x08, 'a' } }) },
        { "an array count far beyond the block", concat ({ text ("T"), { 0x01, 0x01 }, text ("p"), { 0x01, 0x02, 0x07 }, hugeCount }) },
        // An undefined value carries a length that the reader skips; a walk that ignored it
        // would check other bytes than the ones JUCE reads its child count from.
        { "a child count hidden behind the length of an undefined value",
          concat ({ text ("T"), { 0x01, 0x01 }, text ("p"), { 0x01, 0x05, 0x09, 0x00, 0x00, 0x00, 0x00 }, hugeCount }) },
        { "an unknown value kind whose length runs past the block",
          concat ({ text ("T"), { 0x01, 0x01 }, text ("p"), hugeCount, { 0x63 } }) },
        { "nesting past the limit", streamOf (nested (StateStreamValidator::maximumDepth + 2)) },
        // Malformed UTF-8 in a type or name: JUCE reads it, but writes it back with a different
        // number of bytes, so the next save would not restore.
        { "a type that is a truncated multi-byte sequence", concat ({ { 0xf0, 0x01, 0x00 }, { 0x00, 0x00 } }) },
        { "a property name holding an overlong zero", concat ({ text ("T"), { 0x01, 0xc0, 0x80, 0x00, 0x00, 0x00 } }) },
        { "a child type with a stray lead byte",
          concat ({ text ("T"), { 0x00, 0x01, 0x01 }, { 'P', 0xf0, 'x', 0x00 }, { 0x00, 0x00 } }) },
        // JUCE's reader compares a repeated name's values, and two empty binary values reach
        // memcmp with a null pointer.
        { "a name given twice, both times an empty binary value",
          concat ({ text ("T"), { 0x01, 0x02 }, text ("p"), { 0x01, 0x01, 0x08 }, text ("p"), { 0x01, 0x01, 0x08 }, { 0x00 } }) },
        { "a name given twice with numbers",
          concat ({ text ("T"), { 0x01, 0x02 }, text ("p"), { 0x01, 0x01, 0x02 }, text ("p"), { 0x01, 0x01, 0x03 }, { 0x00 } }) },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (accepted (c.bytes)) << c.name;
}

TEST (StateStreamValidator, CountsALittlePastTheEndAreTruncationNotCorruption)
{
    // A count the bytes left cannot hold is what a cut-off file carries; JUCE reads such a stream
    // as a partial tree. Only a count far past the end is refused.
    auto count = [] (int value)
    {
        return Bytes { 0x04, (unsigned char) value, (unsigned char) (value >> 8), (unsigned char) (value >> 16),
                       (unsigned char) (value >> 24) };
    };
    const auto margin = StateStreamValidator::maximumCountOvershoot;

    struct Case { const char* name; Bytes bytes; bool accepted; };
    const Case cases[] = {
        { "five children declared, none there", concat ({ text ("T"), { 0x00, 0x01, 0x05 } }), true },
        { "more properties declared than bytes left", concat ({ text ("T"), { 0x01, 0x40 }, text ("p"), { 0x01, 0x02, 0x05, 'a' } }), true },
        { "a string value cut short", concat ({ text ("T"), { 0x01, 0x01 }, text ("p"), { 0x01, 0x40, 0x05, 'a', 'b' } }), true },
        { "an array cut short", concat ({ text ("T"), { 0x01, 0x01 }, text ("p"), { 0x01, 0x02, 0x07, 0x01, 0x30 } }), true },
        { "a child count exactly the margin past the end", concat ({ text ("T"), { 0x00 }, count (margin) }), true },
        { "a child count one past the margin", concat ({ text ("T"), { 0x00 }, count (margin + 1) }), false },
        { "a property count one past the margin", concat ({ text ("T"), count (margin + 1) }), false },
        { "a string length one past the margin", concat ({ text ("T"), { 0x01, 0x01 }, text ("p"), count (margin + 2), { 0x05 } }), false },
        { "an array count one past the margin", concat ({ text ("T"), { 0x01, 0x01 }, text ("p"), { 0x01, 0x06, 0x07 }, count (margin + 1) }), false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (accepted (c.bytes), c.accepted) << c.name;
        if (c.accepted)
        {
            EXPECT_EQ (juce::ValueTree::readFromData (c.bytes.data(), c.bytes.size()).getType().toString(), "T") << c.name;
        }
    }
}

TEST (StateStreamValidator, WalksUnknownValueKindsAsJuceSkipsThem)
{
    // Kind 0x63 with length 3: JUCE skips two bytes ('x', 'y') and reads the child count next.
    const auto skipped = concat ({ text ("T"), { 0x01, 0x01 }, text ("p"), { 0x01, 0x03, 0x63, 'x', 'y' }, { 0x00 } });
    EXPECT_TRUE (accepted (skipped));
    const auto tree = juce::ValueTree::readFromData (skipped.data(), skipped.size());
    EXPECT_EQ (tree.getType().toString(), "T");
    EXPECT_TRUE (tree.hasProperty ("p"));
    EXPECT_EQ (tree.getNumChildren(), 0);
}

// Every node, property and array element JUCE reads is an object of its own; a stream may make
// at most maximumEntries of them, however its counts are spread.
TEST (StateStreamValidator, BoundsTheEntriesOfAWholeStream)
{
    auto withArrayOf = [] (int elements)
    {
        juce::Array<juce::var> array;
        array.resize (elements);
        juce::ValueTree tree ("T");
        tree.setProperty ("p", array, nullptr);
        return streamOf (tree);
    };
    // One node and one property hold the array.
    const auto bound = StateStreamValidator::maximumEntries - 2;

    EXPECT_TRUE (accepted (withArrayOf (bound)));
    EXPECT_FALSE (accepted (withArrayOf (bound + 1)));
}
