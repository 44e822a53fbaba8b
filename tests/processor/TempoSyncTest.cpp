/*
 * Tests that a speed whose sync switch is on takes the host tempo inside processBlock, and what
 * the host is told about it. Each case builds a processor with a ChangeCounter listening and sets
 * a TestPlayHead tempo, or no play head at all. It then runs a block, checks the speed and the
 * per-index notification count, and runs the message thread to show nothing more arrives later.
 * Together the cases pin the write rule: a tempo is written only when its whole number differs
 * from the held speed and it lies at least 0.5 away, clamped to the unit's range. No tempo, or a
 * NaN tempo, counts as 120. Later tests cover a save taken right after a synced block, changes
 * made after the sync, and destroying the processor with nothing left queued.
 */
#include "processor/ParameterIDs.h"
#include "processor/UndalorAudioProcessor.h"
#include "tests/support/TestPlayHead.h"
#include "tests/support/TremoloTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <map>
#include <optional>
#include <vector>

using namespace TremoloTestSupport;

namespace
{
    // Counts the parameter changes a host would be told about, per parameter index.
    struct ChangeCounter : juce::AudioProcessorListener
    {
        // Counts every call by parameter index, whichever parameter it is, so the tests can tell
        // the speed's notifications from any other.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
        // Required by the listener interface; structural changes are not counted.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        // Reading a missing index with operator[] inserts it with a count of 0, which the size
        // check in the jitter test relies on.
        std::map<int, int> changes;
    };

    // How a block's play head is set up: a position carrying Block::tempo, a position with no
    // tempo, or no play head at all.
    enum class PlayHead { withTempo, withoutTempo, none };

    // One processBlock call and what it must leave: expectedRate is the plain speed afterwards and
    // expectedNotifications how often the host heard of that speed during the block.
    struct Block
    {
        PlayHead playHead;
        double tempo;
        float expectedRate;
        int expectedNotifications;
    };

    // syncIndex is the sync switch's parameter index and rateIndex the speed it drives (8 with 0
    // for unit 1, 9 with 1 for unit 2 below); blocks run in order on one processor, so each sees
    // what the earlier ones wrote.
    struct Case
    {
        const char* name;
        int syncIndex, rateIndex;
        double startRate;
        bool bypassed;
        std::vector<Block> blocks;
    };

    // Reads the plain, not normalised, value straight from the raw parameter atomic, with no wait
    // on the message thread.
    float plainValue (UndalorAudioProcessor& processor, const char* id)
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    // A processor with one unit synced from the given speed, a play head for it and a count of
    // what the host is told from then on.
    struct SyncRig
    {
        // The setup writes come before the listener is added, so the counter sees only what the
        // blocks cause; index 11 is the bypass switch.
        SyncRig (int syncIndex, int rateIndex, double startRate, bool bypassed)
        {
            processor.prepareToPlay (48000.0, 512);
            setPlain (processor, rateIndex, startRate);
            setPlain (processor, syncIndex, 1.0);
            setPlain (processor, 11, bypassed ? 1.0 : 0.0);
            processor.addListener (&counter);
        }

        // Members are destroyed in reverse order, playHead and counter before processor, so the
        // processor is detached from both first and never points at a destroyed object.
        ~SyncRig()
        {
            processor.setPlayHead (nullptr);
            processor.removeListener (&counter);
        }

        UndalorAudioProcessor processor;
        ChangeCounter counter;
        TestPlayHead playHead;
    };
}

TEST (TempoSync, WritesTheHostTempoIntoASyncedSpeed)
{
    // The first case traces the rule from 120: 128.4 has a new whole number (128 against 120) and
    // is 8.4 away, so it is written; 128.9 shares 128 and is not; 129.0 is a new whole number 0.6
    // away, so it is written. Unit 1's range runs from 69 to 160, and unit 2's tops out at 90.
    const Case cases[] = {
        { "a new tempo is taken whole, a fraction more is not", 8, 0, 120.0, false,
          { { PlayHead::withTempo, 128.4, 128.4f, 1 }, { PlayHead::withTempo, 128.9, 128.4f, 0 },
            { PlayHead::withTempo, 129.0, 129.0f, 1 } } },
        { "a tempo below the range clamps, and the host hears of it once", 8, 0, 120.0, false,
          { { PlayHead::withTempo, 60.0, 69.0f, 1 }, { PlayHead::withTempo, 60.0, 69.0f, 0 },
            { PlayHead::withTempo, 60.0, 69.0f, 0 } } },
        { "a tempo below the range at a speed already clamped changes nothing", 8, 0, 69.0, false,
          { { PlayHead::withTempo, 60.0, 69.0f, 0 }, { PlayHead::withTempo, 50.0, 69.0f, 0 } } },
        { "unit 2 clamps at its own maximum", 9, 1, 60.0, false,
          { { PlayHead::withTempo, 128.4, 90.0f, 1 }, { PlayHead::withTempo, 90.5, 90.0f, 0 } } },
        { "without a play head the tempo is 120", 8, 0, 100.0, false,
          { { PlayHead::none, 0.0, 120.0f, 1 }, { PlayHead::none, 0.0, 120.0f, 0 } } },
        { "a position without a tempo counts as 120", 9, 1, 33.0, false,
          { { PlayHead::withoutTempo, 0.0, 90.0f, 1 } } },
        { "a tempo that is not a number counts as 120", 8, 0, 100.0, false,
          { { PlayHead::withTempo, std::numeric_limits<double>::quiet_NaN(), 120.0f, 1 } } },
        { "an infinite tempo clamps to the maximum, told to the host once", 8, 0, 100.0, false,
          { { PlayHead::withTempo, std::numeric_limits<double>::infinity(), 160.0f, 1 },
            { PlayHead::withTempo, std::numeric_limits<double>::infinity(), 160.0f, 0 } } },
        { "a minus infinite tempo clamps to the minimum, told to the host once", 8, 0, 100.0, false,
          { { PlayHead::withTempo, -std::numeric_limits<double>::infinity(), 69.0f, 1 },
            { PlayHead::withTempo, -std::numeric_limits<double>::infinity(), 69.0f, 0 } } },
        { "unit 2 clamps an infinite tempo to its own maximum", 9, 1, 33.0, false,
          { { PlayHead::withTempo, std::numeric_limits<double>::infinity(), 90.0f, 1 } } },
        { "bypass still follows the tempo", 8, 0, 120.0, true,
          { { PlayHead::withTempo, 140.2, 140.2f, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SyncRig rig (c.syncIndex, c.rateIndex, c.startRate, c.bypassed);
        // The structured binding gives references into rig, so the play head and counter used
        // below are the ones wired to the processor.
        auto& [processor, counter, playHead] = rig;

        for (const auto& block : c.blocks)
        {
            // Without a tempo the optional is empty, and the position counts as 120 BPM.
            playHead.tempo = block.playHead == PlayHead::withTempo ? std::optional<double> (block.tempo) : std::nullopt;
            processor.setPlayHead (block.playHead == PlayHead::none ? nullptr : &playHead);
            // Cleared per block, so expectedNotifications counts only this block's changes.
            counter.changes.clear();

            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);

            // The block itself writes the speed and tells the host.
            EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::all[c.rateIndex]), block.expectedRate) << "tempo " << block.tempo;
            // Checked as soon as processBlock returns: the write and its notification happen
            // inside the block, not in a later message-thread callback.
            EXPECT_EQ (counter.changes[c.rateIndex], block.expectedNotifications) << "tempo " << block.tempo;

            // Nothing more follows later.
            runMessageThread (20);
            // A copy without the speed's entry; anything left in it is a change to some other
            // parameter.
            auto others = counter.changes;
            others.erase (c.rateIndex);
            EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::all[c.rateIndex]), block.expectedRate) << "tempo " << block.tempo;
            EXPECT_EQ (counter.changes[c.rateIndex], block.expectedNotifications) << "tempo " << block.tempo;
            EXPECT_TRUE (others.empty()) << "another parameter changed at tempo " << block.tempo;
        }
    }
}

// A tempo that wanders across a whole number by a little (a network session, an external clock)
// is not a new tempo: the speed is written at most twice however long it goes on.
TEST (TempoSync, AJitteringTempoWritesTheSpeedAtMostTwice)
{
    // One processor runs 1000 blocks, taking the tempi in turn; expectedWrites counts the speed's
    // notifications over the whole run.
    struct JitterCase
    {
        const char* name;
        int syncIndex, rateIndex;
        double startRate;
        std::vector<double> tempi; // taken in turn, block after block
        float expectedRate;
        int expectedWrites;
    };
    // Worked example for "near a speed more than a half away": from 119.4, 119.999 shares the
    // whole number 119 and is skipped, while 120.001 is a new whole number 0.601 away and is
    // written. After that every tempo is within 0.5 of it. From 119.6, 120.001 is only 0.401 away,
    // so nothing is written.
    const JitterCase cases[] = {
        { "around the speed it already holds", 8, 0, 120.0, { 119.999, 120.001 }, 120.0f, 0 },
        { "around a tempo it has not reached", 8, 0, 100.0, { 119.999, 120.001 }, 119.999f, 1 },
        { "from above a whole number", 8, 0, 100.0, { 120.001, 119.999 }, 120.001f, 1 },
        { "by up to a fifth of a beat per minute", 8, 0, 100.0, { 119.8, 120.2, 119.9, 120.1 }, 119.8f, 1 },
        { "near a speed a little below it", 8, 0, 119.6, { 119.999, 120.001 }, 119.6f, 0 },
        { "near a speed more than a half away", 8, 0, 119.4, { 119.999, 120.001 }, 120.001f, 1 },
        { "across the bottom of the range", 8, 0, 100.0, { 68.999, 69.001 }, 69.0f, 1 },
        { "across the top of unit 2's range", 9, 1, 33.0, { 89.999, 90.001 }, 89.999f, 1 },
        { "below the range, clamped once", 8, 0, 120.0, { 59.999, 60.001 }, 69.0f, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SyncRig rig (c.syncIndex, c.rateIndex, c.startRate, false);
        auto& [processor, counter, playHead] = rig;
        processor.setPlayHead (&playHead);

        // 64-sample blocks, so the run is 64000 samples.
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        for (size_t block = 0; block < 1000; ++block)
        {
            // Cycles through the tempi: with two of them, even blocks take the first and odd
            // blocks the second.
            playHead.tempo = c.tempi[block % c.tempi.size()];
            processor.processBlock (buffer, midi);
        }
        runMessageThread (20);

        EXPECT_EQ (counter.changes[c.rateIndex], c.expectedWrites);
        EXPECT_LE (counter.changes[c.rateIndex], 2);
        EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::all[c.rateIndex]), c.expectedRate);
        // The check above read the speed's entry with operator[], which inserts it even at 0
        // writes, so a size of exactly 1 means no other index was notified.
        EXPECT_EQ (counter.changes.size(), (size_t) 1) << "another parameter changed";
    }
}

// A play head at 137 BPM with no sync switch set must leave both speeds at their defaults, 120 and
// 60, and the host hears nothing.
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
        // Phase 1 at sample i is i increments at speed 150 from 0. Phase 2 is passed as 0, so the
        // check relies on unit 2 having no weight on channel 0 under the default settings.
        const auto gain = closedFormGain (expected, 0, false, i * phaseIncrement (expected.rate1, 48000), 0.0);
        ASSERT_NEAR (output.getSample (0, i), input.getSample (0, i) * (float) gain, 1e-6) << i;
    }
}

// The audio is exactly what it is when the speed parameter is written before the block, and
// the parameter then holds the same speed.
TEST (TempoSync, TheAudioIsTheSameAsWithTheSpeedWrittenAtOnce)
{
    // synced follows the play head; written gets the same speeds set by hand before each block, as
    // a host would.
    UndalorAudioProcessor synced, written;
    for (auto* processor : { &synced, &written })
        processor->prepareToPlay (48000.0, 512);
    setPlain (synced, 8, 1.0);
    TestPlayHead playHead;
    synced.setPlayHead (&playHead);

    auto& writtenRate = *written.parameters.getParameter (ParameterIDs::rate1);
    // From the default 120: 150 is written and its repeat is not; 100.6 is written and 100.2 is
    // not (same whole number); 99.9 is written, 0.7 from 100.6, while 100.0 and 99.4 are not. 60,
    // 50 and 200 lie outside unit 1's range and land on its limits.
    const double tempi[] = { 150.0, 150.0, 100.6, 100.2, 100.2, 99.9, 100.0, 99.4, 60.0, 60.0, 50.0, 128.4, 128.9, 200.0 };

    juce::int64 position = 0;
    for (const auto tempo : tempi)
    {
        SCOPED_TRACE (tempo);
        playHead.tempo = tempo;
        // Read before each block, so the decision uses the speed the last block left.
        const auto current = (double) plainValue (written, ParameterIDs::rate1);
        // The same rule the synced speed follows: a new whole number and at least 0.5 away.
        if (std::trunc (current) != std::trunc (tempo) && std::abs (tempo - current) >= 0.5)
            writtenRate.setValueNotifyingHost (writtenRate.convertTo0to1 ((float) tempo));

        // Both processors get the same input, continuing the signal from the running position.
        auto syncedOutput = makeSignal (2, 512, position);
        auto writtenOutput = syncedOutput;
        juce::MidiBuffer midi;
        synced.processBlock (syncedOutput, midi);
        written.processBlock (writtenOutput, midi);
        position += 512;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (syncedOutput.getSample (c, i), writtenOutput.getSample (c, i)) << "channel " << c << ", sample " << i;

        // Exact equality: the synced speed must be the very value written by hand.
        EXPECT_EQ (plainValue (synced, ParameterIDs::rate1), plainValue (written, ParameterIDs::rate1));
    }
    synced.setPlayHead (nullptr);
}

namespace
{
    // Serialises the state and parses it back into a ValueTree, as a host save would hold it.
    juce::ValueTree savedTree (UndalorAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return juce::ValueTree::readFromData (block.getData(), block.getSize());
    }

    double savedValue (UndalorAudioProcessor& processor, const char* id)
    {
        // Each parameter is a child node with an id property, and its value property holds the
        // plain value.
        return (double) savedTree (processor).getChildWithProperty ("id", id)["value"];
    }

    // Unit 1 synced and one block at 128.4 BPM: the speed is taken.
    struct SyncedUnit1
    {
        // One block at 128.4 from the default 120, a new whole number 8.4 away, so the speed is
        // written before the constructor returns.
        SyncedUnit1()
        {
            processor.prepareToPlay (48000.0, 512);
            setPlain (processor, 8, 1.0);
            processor.setPlayHead (&playHead);
            processBlock();
        }

        // playHead is destroyed before processor, so the processor lets go of it first.
        ~SyncedUnit1() { processor.setPlayHead (nullptr); }

        void processBlock()
        {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
        }

        UndalorAudioProcessor processor;
        TestPlayHead playHead { 128.4 };
    };
}

TEST (TempoSync, ASaveRightAfterTheBlockHoldsTheSyncedSpeed)
{
    SyncedUnit1 rig;
    auto& processor = rig.processor;
    auto rateNode = [&] (const juce::ValueTree& tree) { return tree.getChildWithProperty ("id", ParameterIDs::rate1); };

    // Nothing waits for the message thread: not the parameter, not a save.
    EXPECT_NEAR (plainValue (processor, ParameterIDs::rate1), 128.4, 1e-4);
    // Saved before the message thread has run at all.
    juce::MemoryBlock before;
    processor.getStateInformation (before);
    EXPECT_NEAR ((double) rateNode (juce::ValueTree::readFromData (before.getData(), before.getSize()))["value"], 128.4, 1e-4);

    runMessageThread();

    EXPECT_NEAR ((double) rateNode (processor.parameters.copyState())["value"], 128.4, 1e-4);
    juce::MemoryBlock after;
    processor.getStateInformation (after);
    EXPECT_EQ (before, after) << "a save taken at once differs from one taken after the message thread ran";
}

// Whatever reaches the speed after the synced block is later than the sync, so it decides; a
// state that does not name the speed leaves the synced one.
TEST (TempoSync, AChangeMadeAfterTheSyncDecidesTheSpeed)
{
    // The state of an unsynced processor whose unit 1 speed is 100.
    juce::MemoryBlock unsyncedAt100;
    {
        UndalorAudioProcessor source;
        setPlain (source, 0, 100.0);
        source.getStateInformation (unsyncedAt100);
    }
    auto restore = [] (const juce::MemoryBlock& state)
    {
        // The returned function holds its own copy of the state.
        return [state] (UndalorAudioProcessor& p) { p.setStateInformation (state.getData(), (int) state.getSize()); };
    };
    auto legacy = [] (const std::string& xml)
    {
        // A four-byte tag, the XML length and the XML text: the older layout the processor must
        // still read.
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt ((int) xml.size());
        out.write (xml.data(), xml.size());
        return out.getMemoryBlock();
    };

    // Each change runs on a freshly synced processor at 128.4; expectedRate1 is the speed it must
    // hold afterwards.
    struct Case { const char* name; std::function<void (UndalorAudioProcessor&)> change; float expectedRate1; };
    const Case cases[] = {
        { "a saved state with its own speed", restore (unsyncedAt100), 100.0f },
        { "a saved state holding the speed from before the sync", [] (UndalorAudioProcessor& p)
          {
              juce::MemoryBlock state;
              UndalorAudioProcessor fresh;
              fresh.getStateInformation (state);
              p.setStateInformation (state.getData(), (int) state.getSize());
          }, 120.0f },
        { "the older XML form naming the speed", restore (legacy (R"(<S rate1="100"/>)")), 100.0f },
        { "the older XML form without the speed", restore (legacy (R"(<S depth2="0.25"/>)")), 128.4f },
        { "a block without a readable state", restore (juce::MemoryBlock()), 128.4f },
        { "the host writing the speed", [] (UndalorAudioProcessor& p) { setPlain (p, 0, 100.0); }, 100.0f },
        { "the host writing another parameter", [] (UndalorAudioProcessor& p) { setPlain (p, 3, 0.25); }, 128.4f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SyncedUnit1 rig;
        c.change (rig.processor);
        // Anything the change queued on the message thread runs before the checks, so a late write
        // from the sync would show here.
        runMessageThread();
        EXPECT_NEAR (plainValue (rig.processor, ParameterIDs::rate1), c.expectedRate1, 1e-4);
        // The saved state must agree with the live parameter.
        EXPECT_NEAR (savedValue (rig.processor, ParameterIDs::rate1), c.expectedRate1, 1e-4);

        // With sync off, the next block runs at that speed too.
        setPlain (rig.processor, 8, 0.0);
        rig.processBlock();
        // phaseIncrement1 is the processor's per-sample increment; matching it shows the audio
        // path uses the speed that was decided.
        EXPECT_NEAR (rig.processor.phaseIncrement1, phaseIncrement (c.expectedRate1, 48000), 1e-9);
    }
}

TEST (TempoSync, AProcessorDestroyedRightAfterASyncedBlockLeavesNothingBehind)
{
    {
        SyncedUnit1 rig;
        // A save taken while the synced block's write is fresh.
        ASSERT_NEAR (savedValue (rig.processor, ParameterIDs::rate1), 128.4, 1e-4);
    }
    // Anything of the destroyed processor still due on the message thread would touch freed
    // memory here (AddressSanitizer reports it).
    runMessageThread();
}
