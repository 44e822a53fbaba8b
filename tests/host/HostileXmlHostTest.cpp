#include "tests/support/HostFiniteChecks.h"
#include "tests/support/HostileXmlTexts.h"
#include "tests/support/OlderFormState.h"
#include "tests/support/PresetFileWriter.h"
#include "tests/support/ScopedPresetFolders.h"
#include "tests/support/TremoloTestSupport.h"
#include "tests/support/Vst3TestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>

using namespace HostFiniteChecks;
using namespace TremoloTestSupport;

namespace
{
    using Clock = std::chrono::steady_clock;

    // Far above what any of these takes; only a parse that hangs or goes quadratic misses it.
    constexpr auto doesNotHang = std::chrono::seconds (5);

    std::map<juce::String, double> valuesOf (const juce::ValueTree& state)
    {
        std::map<juce::String, double> values;
        for (const auto& child : state)
            if (child.hasProperty ("id"))
                values[child["id"].toString()] = (double) child["value"];
        return values;
    }

    juce::MemoryBlock bytes (std::initializer_list<unsigned char> list)
    {
        return juce::MemoryBlock (list.begin(), list.size());
    }
}

// Each hostile text, as the older form's text in a host's project: the plug-in returns
// promptly, leaves its state as it was when the text is not read, takes "rate1" from a text it
// reads, and goes on processing finite audio.
TEST (HostileXmlHost, OlderFormStatesReturnPromptlyAndLeaveTheAudioFinite)
{
    Vst3TestHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    host.prepare (48000.0, 512);

    const auto fresh = host.getState();
    auto startTree = Vst3TestHost::processorTreeFrom (fresh);
    startTree.getChildWithProperty ("id", "depth1").setProperty ("value", 0.8, nullptr);
    startTree.setProperty ("path", "/a.preset", nullptr);
    const auto start = Vst3TestHost::withProcessorState (fresh, startTree);

    for (const auto& c : HostileXmlTexts::all())
    {
        SCOPED_TRACE (c.name);
        host.setState (start);
        const auto before = Vst3TestHost::processorTreeFrom (host.getState());

        const auto state = Vst3TestHost::withProcessorState (fresh, OlderFormState::block (c.text));
        const auto began = Clock::now();
        host.setState (state);
        EXPECT_LT (Clock::now() - began, doesNotHang);

        EXPECT_TRUE (processesFiniteAudio (host));
        const auto after = Vst3TestHost::processorTreeFrom (host.getState());
        EXPECT_TRUE (everySavedValueIsFinite (after));

        if (c.read)
            EXPECT_DOUBLE_EQ ((double) after.getChildWithProperty ("id", "rate1")["value"], 100.0);
        else
            EXPECT_TRUE (after.isEquivalentTo (before)) << after.toXmlString();
    }
}

// Each hostile text as "files.xml": an instance built over it starts promptly, lists the
// presets on disk in the index it writes and starts on the default preset.
TEST (HostileXmlHost, AnInstanceBuiltOverAHostileIndexListsThePresetsOnDisk)
{
    for (const auto& c : HostileXmlTexts::all())
    {
        SCOPED_TRACE (c.name);
        const ScopedPresetFolders folders;
        const auto defaultPreset = folders.getFactoryFolder().getChildFile ("Undalor By Morvessa.preset");
        ASSERT_TRUE (PresetFileWriter::write (defaultPreset, { { "rate1", 90.0 } }));
        ASSERT_TRUE (PresetFileWriter::write (folders.getUserPresetFolder().getChildFile ("Mine.preset"), { { "rate1", 80.0 } }));
        const auto indexFile = folders.getCommonDataFolder().getChildFile ("files.xml");
        ASSERT_TRUE (indexFile.replaceWithData (c.text.data(), c.text.size()));

        const auto began = Clock::now();
        Vst3TestHost host;
        EXPECT_LT (Clock::now() - began, doesNotHang);
        ASSERT_TRUE (host.isLoaded()) << host.getLoadError();

        // The file is the plug-in's own writing now.
        const auto index = juce::XmlDocument::parse (indexFile);
        ASSERT_NE (index, nullptr);
        const auto tree = juce::ValueTree::fromXml (*index);
        EXPECT_EQ (tree.getChildWithName ("Factory").getChild (0).getChild (0)["path"], defaultPreset.getFullPathName());
        EXPECT_EQ (tree.getChildWithName ("User").getChild (0).getChild (0)["name"], "Mine.preset");

        const auto state = Vst3TestHost::processorTreeFrom (host.getState());
        EXPECT_DOUBLE_EQ ((double) state.getChildWithProperty ("id", "rate1")["value"], 90.0);
        EXPECT_EQ (state["path"], defaultPreset.getFullPathName());

        host.prepare (48000.0, 512);
        EXPECT_TRUE (processesFiniteAudio (host));
    }
}

// Blocks that begin with the older form's "VC2!" and a positive length are that form, and one
// whose text cannot be read leaves the state alone; a stream whose tree type begins with "VC2!"
// would save as such a block, and is not installed either. Whatever the host hands over, what
// the plug-in then saves restores in another instance to the same values.
TEST (HostileXmlHost, OlderFormBlocksThatCannotBeReadLeaveTheStateAlone)
{
    juce::ValueTree linkOn ("VC2!");
    linkOn.appendChild (juce::ValueTree ("PARAM", { { "id", "link" }, { "value", 1.0 } }), nullptr);
    // The stream of a tree that turns link on, under a type of the given bytes.
    auto withType = [&] (const char* rawType, size_t length)
    {
        juce::MemoryOutputStream stream;
        linkOn.writeToStream (stream);
        juce::MemoryBlock block (rawType, length);
        block.append (static_cast<const char*> (stream.getData()) + 4, stream.getDataSize() - 4);
        return block;
    };

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "nine bytes: VC2!, length 1, one byte of text", OlderFormState::block ("x") },
        { "a length past the block's end, the text cut short inside its element",
          OlderFormState::block (R"(<S rate1="100" link="1)", 4096) },
        { "a length that ends the text inside its element", OlderFormState::block (R"(<S rate1="100" link="1"/>)", 12) },
        { "a zero byte inside the element", OlderFormState::block (std::string ("<S rate1=\"100\"\0 link=\"1\"/>", 26)) },
        { "an element that is never closed", OlderFormState::block (R"(<S rate1="100" link="1">)") },
        { "a bare ampersand", OlderFormState::block (R"(<S rate1="1&00" link="1"/>)") },
        { "a stream behind the header", OlderFormState::block (std::string (static_cast<const char*> (withType ("VC2!", 4).getData()), 40)) },
        { "a stream typed VC2!X whose save would read as a text setting link",
          bytes ({ 0x56, 0x43, 0x32, 0x21, 0x58, 0x00, 0x02, 0x01, 0x00, 0x3c, 0x61, 0x20, 0x6c, 0x69, 0x6e, 0x6b,
                   0x3d, 0x22, 0x31, 0x22, 0x2f, 0x3e }) },
        { "a stream typed VC2! alone, too short for the form", bytes ({ 'V', 'C', '2', '!', 0x00, 0x00, 0x00 }) },
        { "a stream typed VC2! whose type makes a negative length, with link on", withType ("VC2!ab\xc3\xa9", 8) },
        { "a stream typed VC2! with link on", withType ("VC2!", 4) },
    };

    Vst3TestHost host, other;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    ASSERT_TRUE (other.isLoaded()) << other.getLoadError();

    const auto fresh = host.getState();
    auto startTree = Vst3TestHost::processorTreeFrom (fresh);
    startTree.getChildWithProperty ("id", "depth1").setProperty ("value", 0.8, nullptr);
    startTree.setProperty ("path", "/a.preset", nullptr);
    const auto start = Vst3TestHost::withProcessorState (fresh, startTree);

    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        host.setState (start);
        const auto before = Vst3TestHost::processorTreeFrom (host.getState());

        host.setState (Vst3TestHost::withProcessorState (fresh, block));
        const auto saved = host.getState();
        const auto after = Vst3TestHost::processorTreeFrom (saved);
        EXPECT_TRUE (after.isEquivalentTo (before)) << after.toXmlString();

        other.setState (fresh);
        other.setState (saved);
        EXPECT_EQ (valuesOf (Vst3TestHost::processorTreeFrom (other.getState())), valuesOf (after));
    }
}
