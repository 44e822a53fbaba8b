#include "tests/support/HostileXmlTexts.h"
#include "tests/support/OlderFormState.h"
#include "tests/support/PresetFileWriter.h"
#include "tests/support/ScopedPresetFolders.h"
#include "tests/support/TremoloTestSupport.h"
#include "tests/support/Vst3TestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace TremoloTestSupport;

namespace
{
    using Clock = std::chrono::steady_clock;

    // Far above what any of these takes; only a parse that hangs or goes quadratic misses it.
    constexpr auto doesNotHang = std::chrono::seconds (5);

    // A few blocks of a signal through the plug-in: every sample comes out finite.
    testing::AssertionResult processesFiniteAudio (Vst3TestHost& host)
    {
        for (int block = 0; block < 4; ++block)
        {
            auto buffer = makeSignal (2, 512, block * 512);
            host.process (buffer);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        return testing::AssertionFailure() << "block " << block << ", channel " << c << ", sample " << i;
        }
        return testing::AssertionSuccess();
    }

    testing::AssertionResult everySavedValueIsFinite (const juce::ValueTree& state)
    {
        for (const auto& child : state)
            if (child.hasProperty ("value") && ! std::isfinite ((double) child["value"]))
                return testing::AssertionFailure() << child["id"].toString() << " is " << child["value"].toString();
        return testing::AssertionSuccess();
    }
}

// Each hostile text, as the older form's text in a host's project: the plug-in returns
// promptly, leaves its state as it was when the text is refused, takes "rate1" from a text it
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

        if (c.outcome == XmlTextReader::Outcome::refused)
        {
            EXPECT_TRUE (after.isEquivalentTo (before)) << after.toXmlString();
        }
        else if (c.outcome == XmlTextReader::Outcome::read)
        {
            EXPECT_DOUBLE_EQ ((double) after.getChildWithProperty ("id", "rate1")["value"], 100.0);
        }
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
