/*
 * Loads the built VST3 bundle through Vst3TestHost and checks it from the host's side: its
 * description and parameter list, audio against the closed-form gain from TremoloTestSupport,
 * tempo sync driven by the play head, a state round trip, and the handling of float values that
 * are not finite. Each test makes its own host, and all but the first call prepare before
 * processing or restoring state. Saved values are read back from the processor's ValueTree inside
 * the host state, whose children carry an "id" and a "value" property.
 */
#include "tests/support/TremoloTestSupport.h"
#include "tests/support/Vst3TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace TremoloTestSupport;

namespace
{
    // Finds the child of the saved processor tree whose "id" matches and returns its "value" as a
    // double, so the check sees what the plug-in writes on a save rather than the host-side
    // normalised value.
    double savedValue (Vst3TestHost& host, const char* id)
    {
        return (double) Vst3TestHost::processorTreeFrom (host.getState()).getChildWithProperty ("id", id)["value"];
    }

    // Runs one stereo block of zeros through the plug-in; callers use it only to make the plug-in
    // take pending parameter changes or read the play head, and ignore the returned buffer.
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
    // ASSERT rather than EXPECT, since the loops below index both tables by the plug-in's
    // parameter count.
    ASSERT_EQ (parameters.size(), (int) std::size (expectedNames));
    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_EQ (parameters[i]->getName (100), expectedNames[i]) << "index " << i;

    // The thirteenth is the wrapper's own host bypass, not the tremolo's switch.
    EXPECT_EQ (host.getPlugin().getBypassParameter(), parameters[12]);

    // Normalised defaults index for index with expectedNames; indices 11 and 12 are the two bypass
    // switches.
    const float normalisedDefaults[] = { 0.56044f, 0.57746f, 0.5f, 0.5f, 0.31623f, 0.31623f,
                                         0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_NEAR (parameters[i]->getValue(), normalisedDefaults[i], 1e-5) << "index " << i;
}

TEST (ProcessorHost, ProcessesAudioAsTheClosedFormSays)
{
    Vst3TestHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    // The sample rate given here must match the one passed to phaseIncrement below, or the
    // expected phase drifts away from the plug-in's.
    host.prepare (48000.0, 512);

    const Settings defaults;
    const auto increment1 = phaseIncrement (defaults.rate1, 48000);
    const auto increment2 = phaseIncrement (defaults.rate2, 48000);
    // position counts samples across blocks, so each block continues the signal and phase of the
    // one before; after 40 blocks it has covered 20480 samples.
    juce::int64 position = 0;

    for (int block = 0; block < 40; ++block)
    {
        const auto input = makeSignal (2, 512, position);
        auto output = input;
        host.process (output);

        for (int i = 0; i < 512; ++i)
        {
            // The expected phase of each unit is the absolute sample index times its increment, so
            // any phase lost or reset at a block boundary shows as a mismatch.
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
    // Only unit 1 is synced; unit 2 stays free-running, which the last check of this test
    // confirms.
    host.getPlugin().getParameters()[8]->setValueNotifyingHost (1.0f); // "Sync 1"

    struct Step { std::optional<double> tempo; bool attached; double expectedRate1; };
    // Each step sets the tempo and whether a play head is attached, then expects rate1: 128.4 is
    // expected to stay after a move to 128.9, 60 to give 69 (rate1's minimum in the table further
    // down), and both a missing play head and a missing tempo to fall back to 120, rate1's
    // default.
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
        // The play head is read during processing, so a block must run before the saved rate can
        // change.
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

    // Pairs of parameter index and normalised value; indices 9 and 10 are Sync 2 and Link, set
    // fully on.
    const std::pair<int, float> changes[] = { { 0, 0.25f }, { 3, 0.9f }, { 5, 0.6f }, { 6, 0.75f },
                                              { 9, 1.0f }, { 10, 1.0f } };
    for (const auto& [index, normalised] : changes)
        source.getPlugin().getParameters()[index]->setValueNotifyingHost (normalised);
    processSilence (source, 64); // the plug-in takes host parameter changes with the audio

    const auto saved = source.getState();
    const auto savedTree = Vst3TestHost::processorTreeFrom (saved);
    ASSERT_EQ (savedTree.getType().toString(), "UndalorPreset");
    // This check expects rate1 to map its normalised value linearly onto 69..160, so 0.25 gives 69
    // + 0.25 × 91 = 91.75.
    EXPECT_NEAR ((double) savedTree.getChildWithProperty ("id", "rate1")["value"], 69.0 + 0.25 * 91.0, 1e-3);
    EXPECT_NEAR ((double) savedTree.getChildWithProperty ("id", "depth2")["value"], 0.9, 1e-5);
    EXPECT_EQ ((double) savedTree.getChildWithProperty ("id", "link")["value"], 1.0);

    Vst3TestHost target;
    ASSERT_TRUE (target.isLoaded()) << target.getLoadError();
    target.prepare (48000.0, 512);
    // The target is a separate instance, so any matching value after setState can only come from
    // the saved bytes.
    target.setState (saved);

    EXPECT_EQ (Vst3TestHost::processorStateFrom (target.getState()), Vst3TestHost::processorStateFrom (saved));
    for (const auto& [index, normalised] : changes)
        EXPECT_NEAR (target.getPlugin().getParameters()[index]->getValue(), normalised, 1e-5) << "index " << index;
}

// A damaged project or a host offers every float parameter values that are not numbers, by each
// route a host has: the plug-in's state, the older XML form inside it and a normalised write.
// The audio stays finite, the parameter takes its default (NaN) or its range's end (an
// infinity), and the next save holds numbers only.
TEST (ProcessorHost, NoRouteLeavesAFloatParameterOrTheAudioNotFinite)
{
    // Each float parameter's id, range, default and a start value away from all three; the order
    // matches parameter indices 0 to 7, which the host-write route relies on.
    struct FloatParameter { const char* id; double minimum, maximum, defaultValue, start; };
    const FloatParameter floats[] = {
        { "rate1", 69.0, 160.0, 120.0, 100.0 },     { "rate2", 19.0, 90.0, 60.0, 30.0 },
        { "depth1", 0.0, 1.0, 0.5, 0.8 },           { "depth2", 0.0, 1.0, 0.5, 0.9 },
        { "volume1", 0.0, 3.1622777, 1.0, 2.0 },    { "volume2", 0.0, 3.1622777, 1.0, 1.5 },
        { "pan1", -10.0, 10.0, -10.0, 3.0 },        { "pan2", -10.0, 10.0, 10.0, -4.0 },
    };
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    // Each offered value is paired with the text the older XML form writes for it.
    const std::pair<double, const char*> offered[] = {
        { std::numeric_limits<double>::quiet_NaN(), "nan" }, { infinity, "inf" }, { -infinity, "-inf" },
    };
    enum class Route { state, olderXmlForm, hostWrite };

    Vst3TestHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    host.prepare (48000.0, 512);

    // Every float parameter away from its default and from the ends of its range, so that each
    // outcome shows.
    const auto fresh = host.getState();
    // The start state is the fresh state with only the eight values replaced; it is built once and
    // restored before every case.
    auto startTree = Vst3TestHost::processorTreeFrom (fresh);
    for (const auto& p : floats)
        startTree.getChildWithProperty ("id", p.id).setProperty ("value", p.start, nullptr);
    const auto start = Vst3TestHost::withProcessorState (fresh, startTree);
    ASSERT_FALSE (start.isEmpty());

    for (const auto route : { Route::state, Route::olderXmlForm, Route::hostWrite })
    {
        for (int index = 0; index < (int) std::size (floats); ++index)
        {
            for (const auto& [value, text] : offered)
            {
                const auto& p = floats[index];
                SCOPED_TRACE (juce::String ("route ") + juce::String ((int) route) + ", " + p.id + " = " + text);
                // Restoring the start state before each case keeps one case's outcome from
                // carrying into the next, and the assert checks that the restore took hold.
                host.setState (start);
                ASSERT_NEAR (savedValue (host, p.id), p.start, 1e-5);

                if (route == Route::state)
                {
                    // Copied so that the shared startTree keeps its start values for the later
                    // cases.
                    auto tree = startTree.createCopy();
                    tree.getChildWithProperty ("id", p.id).setProperty ("value", value, nullptr);
                    host.setState (Vst3TestHost::withProcessorState (fresh, tree));
                }
                else if (route == Route::olderXmlForm)
                {
                    // For example rate1 with NaN gives <S rate1="nan"/>; the block then holds four
                    // marker bytes, the text's UTF-8 length as an int, and the text itself.
                    const auto xml = "<S " + juce::String (p.id) + "=\"" + text + "\"/>";
                    juce::MemoryOutputStream block;
                    block.write ("VC2!", 4);
                    block.writeInt ((int) xml.getNumBytesAsUTF8());
                    block << xml;
                    host.setState (Vst3TestHost::withProcessorState (fresh, block.getMemoryBlock()));
                }
                else
                {
                    // The double is narrowed to float; NaN and both infinities survive the cast.
                    host.getPlugin().getParameters()[index]->setValueNotifyingHost ((float) value);
                }

                // Four blocks let the plug-in take the change with the audio before the save is
                // checked, and every output sample must be finite.
                for (int block = 0; block < 4; ++block)
                {
                    auto buffer = makeSignal (2, 512, block * 512);
                    host.process (buffer);
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < 512; ++i)
                            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << "block " << block << ", sample " << i;
                }

                const auto saved = Vst3TestHost::processorTreeFrom (host.getState());
                // Every float parameter, not only the one offered, must still save a finite
                // number.
                for (const auto& q : floats)
                    ASSERT_TRUE (std::isfinite ((double) saved.getChildWithProperty ("id", q.id)["value"])) << q.id;

                // NaN expects the default and an infinity the end of the range that its sign
                // points to; the tolerance grows with the maximum, for example 1.6e-3 for rate1.
                const auto expected = std::isnan (value) ? p.defaultValue : (value > 0.0 ? p.maximum : p.minimum);
                EXPECT_NEAR ((double) saved.getChildWithProperty ("id", p.id)["value"], expected, 1e-5 * std::max (1.0, p.maximum));
            }
        }
    }
}
