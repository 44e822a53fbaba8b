#include "tests/support/TremoloTestSupport.h"
#include "tests/support/Vst3TestHost.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TremoloTestSupport;

namespace
{
    // The plug-in's own saved tree inside a host-side state.
    juce::ValueTree processorTree (const juce::MemoryBlock& hostState)
    {
        const auto bytes = Vst3TestHost::processorStateFrom (hostState);
        return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    }

    double savedValue (Vst3TestHost& host, const char* id)
    {
        return (double) processorTree (host.getState()).getChildWithProperty ("id", id)["value"];
    }

    juce::AudioBuffer<float> processSilence (Vst3TestHost& host, int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        host.process (buffer);
        return buffer;
    }
}

TEST (ProcessorHost, LoadsTheBundleWithItsIdentityAndThirteenParameters)
{
    Vst3TestHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();

    const auto& description = host.getDescription();
    EXPECT_EQ (description.name, "Undalor Rack");
    EXPECT_EQ (description.manufacturerName, "Morvessa");
    EXPECT_EQ (description.version, "1.3.0");
    EXPECT_TRUE (description.category.contains ("Fx")) << description.category;
    EXPECT_FALSE (description.isInstrument);

    const char* expectedNames[] = { "Speed 1", "Speed 2", "Depth 1", "Depth 2", "Volume 1", "Volume 2",
                                    "Pan 1", "Pan 2", "Sync 1", "Sync 2", "Link", "Bypass", "Bypass" };
    const auto& parameters = host.getPlugin().getParameters();
    ASSERT_EQ (parameters.size(), (int) std::size (expectedNames));
    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_EQ (parameters[i]->getName (100), expectedNames[i]) << "index " << i;

    // The thirteenth is the wrapper's own host bypass, not the tremolo's switch.
    EXPECT_EQ (host.getPlugin().getBypassParameter(), parameters[12]);

    const float normalisedDefaults[] = { 0.56044f, 0.57746f, 0.5f, 0.5f, 0.31623f, 0.31623f,
                                         0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_NEAR (parameters[i]->getValue(), normalisedDefaults[i], 1e-5) << "index " << i;
}

TEST (ProcessorHost, ProcessesAudioAsTheClosedFormSays)
{
    Vst3TestHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    host.prepare (48000.0, 512);

    const Settings defaults;
    const auto increment1 = phaseIncrement (defaults.rate1, 48000);
    const auto increment2 = phaseIncrement (defaults.rate2, 48000);
    juce::int64 position = 0;

    for (int block = 0; block < 40; ++block)
    {
        const auto input = makeSignal (2, 512, position);
        auto output = input;
        host.process (output);

        for (int i = 0; i < 512; ++i)
        {
            const auto s = (double) (position + i);
            for (int c = 0; c < 2; ++c)
            {
                const auto gain = closedFormGain (defaults, c, false, s * increment1, s * increment2);
                ASSERT_NEAR (output.getSample (c, i), input.getSample (c, i) * gain, 1e-5)
                    << "channel " << c << ", sample " << position + i;
            }
        }
        position += 512;
    }
}

TEST (ProcessorHost, FollowsTheTempoOfThePlayHead)
{
    Vst3TestHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    host.prepare (48000.0, 512);
    host.getPlugin().getParameters()[8]->setValueNotifyingHost (1.0f); // "Sync 1"

    struct Step { std::optional<double> tempo; bool attached; double expectedRate1; };
    const Step steps[] = {
        { 128.4, true, 128.4 },
        { 128.9, true, 128.4 },
        { 60.0, true, 69.0 },
        { 150.0, false, 120.0 },          // no play head at all
        { std::nullopt, true, 120.0 },    // a position without a tempo
        { 140.0, true, 140.0 },
    };

    for (const auto& step : steps)
    {
        host.setTempo (step.tempo);
        host.setPlayHeadAttached (step.attached);
        processSilence (host, 512);
        EXPECT_NEAR (savedValue (host, "rate1"), step.expectedRate1, 1e-4)
            << "tempo " << step.tempo.value_or (-1.0) << (step.attached ? "" : " without play head");
    }
    EXPECT_NEAR (savedValue (host, "rate2"), 60.0, 1e-4) << "unit 2 is not synced";
}

TEST (ProcessorHost, StateRoundTripsThroughTheVst3Interface)
{
    Vst3TestHost source;
    ASSERT_TRUE (source.isLoaded()) << source.getLoadError();
    source.prepare (48000.0, 512);

    const std::pair<int, float> changes[] = { { 0, 0.25f }, { 3, 0.9f }, { 5, 0.6f }, { 6, 0.75f },
                                              { 9, 1.0f }, { 10, 1.0f } };
    for (const auto& [index, normalised] : changes)
        source.getPlugin().getParameters()[index]->setValueNotifyingHost (normalised);
    processSilence (source, 64); // the plug-in takes host parameter changes with the audio

    const auto saved = source.getState();
    const auto savedTree = processorTree (saved);
    ASSERT_EQ (savedTree.getType().toString(), "UndalorPreset");
    EXPECT_NEAR ((double) savedTree.getChildWithProperty ("id", "rate1")["value"], 69.0 + 0.25 * 91.0, 1e-3);
    EXPECT_NEAR ((double) savedTree.getChildWithProperty ("id", "depth2")["value"], 0.9, 1e-5);
    EXPECT_EQ ((double) savedTree.getChildWithProperty ("id", "link")["value"], 1.0);

    Vst3TestHost target;
    ASSERT_TRUE (target.isLoaded()) << target.getLoadError();
    target.prepare (48000.0, 512);
    target.setState (saved);

    EXPECT_EQ (Vst3TestHost::processorStateFrom (target.getState()), Vst3TestHost::processorStateFrom (saved));
    for (const auto& [index, normalised] : changes)
        EXPECT_NEAR (target.getPlugin().getParameters()[index]->getValue(), normalised, 1e-5) << "index " << index;
}
