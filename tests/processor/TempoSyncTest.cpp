#include "processor/ParameterIDs.h"
#include "processor/UndalorAudioProcessor.h"
#include "tests/support/TestPlayHead.h"
#include "tests/support/TremoloTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <vector>

using namespace TremoloTestSupport;

namespace
{
    // Counts the parameter changes a host would be told about, per parameter index.
    struct ChangeCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::map<int, int> changes;
    };

    enum class PlayHead { withTempo, withoutTempo, none };

    struct Block
    {
        PlayHead playHead;
        double tempo;
        float expectedRate;
        int expectedNotifications;
    };

    struct Case
    {
        const char* name;
        int syncIndex, rateIndex;
        double startRate;
        bool bypassed;
        std::vector<Block> blocks;
    };

    float plainValue (UndalorAudioProcessor& processor, const char* id)
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }
}

TEST (TempoSync, WritesTheHostTempoIntoASyncedSpeed)
{
    const Case cases[] = {
        { "a new tempo is taken whole, a fraction more is not", 8, 0, 120.0, false,
          { { PlayHead::withTempo, 128.4, 128.4f, 1 }, { PlayHead::withTempo, 128.9, 128.4f, 0 },
            { PlayHead::withTempo, 129.0, 129.0f, 1 } } },
        { "a tempo below the range clamps, and is written again every block", 8, 0, 120.0, false,
          { { PlayHead::withTempo, 60.0, 69.0f, 1 }, { PlayHead::withTempo, 60.0, 69.0f, 1 },
            { PlayHead::withTempo, 60.0, 69.0f, 1 } } },
        { "unit 2 clamps at its own maximum", 9, 1, 60.0, false,
          { { PlayHead::withTempo, 128.4, 90.0f, 1 }, { PlayHead::withTempo, 90.5, 90.0f, 0 } } },
        { "without a play head the tempo is 120", 8, 0, 100.0, false,
          { { PlayHead::none, 0.0, 120.0f, 1 }, { PlayHead::none, 0.0, 120.0f, 0 } } },
        { "a position without a tempo counts as 120", 9, 1, 33.0, false,
          { { PlayHead::withoutTempo, 0.0, 90.0f, 1 } } },
        { "a tempo that is not a number counts as 120", 8, 0, 100.0, false,
          { { PlayHead::withTempo, std::numeric_limits<double>::quiet_NaN(), 120.0f, 1 } } },
        { "an infinite tempo clamps to the maximum, written again every block", 8, 0, 100.0, false,
          { { PlayHead::withTempo, std::numeric_limits<double>::infinity(), 160.0f, 1 },
            { PlayHead::withTempo, std::numeric_limits<double>::infinity(), 160.0f, 1 } } },
        { "a minus infinite tempo clamps to the minimum, written again every block", 8, 0, 100.0, false,
          { { PlayHead::withTempo, -std::numeric_limits<double>::infinity(), 69.0f, 1 },
            { PlayHead::withTempo, -std::numeric_limits<double>::infinity(), 69.0f, 1 } } },
        { "unit 2 clamps an infinite tempo to its own maximum", 9, 1, 33.0, false,
          { { PlayHead::withTempo, std::numeric_limits<double>::infinity(), 90.0f, 1 } } },
        { "bypass still follows the tempo", 8, 0, 120.0, true,
          { { PlayHead::withTempo, 140.2, 140.2f, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UndalorAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        setPlain (processor, c.rateIndex, c.startRate);
        setPlain (processor, c.syncIndex, 1.0);
        setPlain (processor, 11, c.bypassed ? 1.0 : 0.0);

        ChangeCounter counter;
        processor.addListener (&counter);
        TestPlayHead playHead;

        for (const auto& block : c.blocks)
        {
            playHead.tempo = block.playHead == PlayHead::withTempo ? std::optional<double> (block.tempo) : std::nullopt;
            processor.setPlayHead (block.playHead == PlayHead::none ? nullptr : &playHead);
            counter.changes.clear();

            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);

            auto others = counter.changes;
            others.erase (c.rateIndex);
            EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::all[c.rateIndex]), block.expectedRate) << "tempo " << block.tempo;
            EXPECT_EQ (counter.changes[c.rateIndex], block.expectedNotifications) << "tempo " << block.tempo;
            EXPECT_TRUE (others.empty()) << "another parameter changed at tempo " << block.tempo;
        }
        processor.removeListener (&counter);
    }
}

TEST (TempoSync, NothingIsWrittenWhileSyncIsOff)
{
    UndalorAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    ChangeCounter counter;
    processor.addListener (&counter);
    TestPlayHead playHead (137.0);
    processor.setPlayHead (&playHead);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    EXPECT_TRUE (counter.changes.empty());
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::rate1), 120.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::rate2), 60.0f);
    processor.removeListener (&counter);
}

TEST (TempoSync, TheNewSpeedTakesEffectInTheSameBlock)
{
    UndalorAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    setPlain (processor, 8, 1.0);
    TestPlayHead playHead (150.0);
    processor.setPlayHead (&playHead);

    auto input = makeSignal (2, 512, 0);
    auto output = input;
    juce::MidiBuffer midi;
    processor.processBlock (output, midi);

    const Settings expected = readBack (processor);
    ASSERT_FLOAT_EQ ((float) expected.rate1, 150.0f);
    for (int i = 0; i < 512; ++i)
    {
        const auto gain = closedFormGain (expected, 0, false, i * phaseIncrement (expected.rate1, 48000), 0.0);
        ASSERT_NEAR (output.getSample (0, i), input.getSample (0, i) * (float) gain, 1e-6) << i;
    }
}

TEST (TempoSync, TheWriteLeavesTheStateTreeToTheMessageThread)
{
    UndalorAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    setPlain (processor, 8, 1.0);
    processor.parameters.copyState(); // the tree now holds every current value
    TestPlayHead playHead (128.4);
    processor.setPlayHead (&playHead);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    auto rateNode = [&] (const juce::ValueTree& tree) { return tree.getChildWithProperty ("id", ParameterIDs::rate1); };

    // The audio thread changed the parameter only; the tree is untouched until the parameter
    // state flushes it on the message thread.
    EXPECT_DOUBLE_EQ ((double) rateNode (processor.parameters.state)["value"], 120.0);
    EXPECT_NEAR ((double) rateNode (processor.parameters.copyState())["value"], 128.4, 1e-4);
}
