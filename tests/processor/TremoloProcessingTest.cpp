/*
 * Tests UndalorAudioProcessor's audio path, comparing output samples with the closed-form gain
 * from TremoloTestSupport over varied settings, layouts, block lengths and sample rates. Rig
 * drives one processor block by block and keeps its own unwrapped phases, advanced at the
 * increments of the processor's current speeds. runAndExpectClosedForm checks a block against
 * those phases, and skipPhases moves them past blocks that must leave the audio alone. Other tests
 * read sampleCounter, phase1, phase2, phaseIncrement1, phaseIncrement2 and sampleRate directly.
 * They check that blocks left alone still keep time, that increments change only on processed
 * blocks, and how unusable sample rates and a wrapping counter are handled.
 */
#include "processor/ParameterIDs.h"
#include "processor/UndalorAudioProcessor.h"
#include "tests/support/TestPlayHead.h"
#include "tests/support/TremoloTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace TremoloTestSupport;

namespace
{
    // Parameter index of the bypass switch.
    constexpr int bypassIndex = 11;

    // ASSERT_TRUE inside this helper returns only from the helper, so a refused layout records a
    // failure while the test goes on.
    void setMono (juce::AudioProcessor& processor)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        ASSERT_TRUE (processor.setBusesLayout (layout));
    }

    // Drives one processor block by block and checks each output sample against the closed form
    // at phases that the test itself runs on, sample by sample.
    struct Rig
    {
        explicit Rig (double hostRate = 48000.0, bool isMono = false) : mono (isMono)
        {
            if (mono)
                setMono (processor);
            processor.prepareToPlay (hostRate, 4096);
        }

        int channels() const { return mono ? 1 : 2; }

        // Processes a block of the test signal; returns input and output.
        std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> run (int numSamples)
        {
            // The signal continues from position, so consecutive blocks form one unbroken signal.
            auto input = makeSignal (channels(), numSamples, position);
            auto output = input;
            juce::MidiBuffer midi;
            processor.processBlock (output, midi);
            position += numSamples;
            return { std::move (input), std::move (output) };
        }

        // Processes a block and expects the closed form with the phases running on from
        // phase1 / phase2 at the processor's current speeds, at the given integral rate.
        void runAndExpectClosedForm (int numSamples, int rate)
        {
            const auto settings = readBack (processor);
            const auto increment1 = phaseIncrement (settings.rate1, rate);
            // Linked, unit 2 runs on unit 1's speed.
            const auto increment2 = settings.link ? increment1 : phaseIncrement (settings.rate2, rate);
            // It also runs on unit 1's phase, so the test copies that phase across before the
            // block.
            if (settings.link)
                phase2 = phase1;

            const auto [input, output] = run (numSamples);
            for (int i = 0; i < numSamples; ++i)
            {
                for (int c = 0; c < channels(); ++c)
                {
                    const auto gain = (float) closedFormGain (settings, c, mono, phase1, phase2);
                    const auto expected = input.getSample (c, i) * gain;
                    // The tolerance grows with the gain for volumes above 1.
                    ASSERT_NEAR (output.getSample (c, i), expected, 1e-6 * std::max (1.0f, std::abs (gain)))
                        << "channel " << c << ", sample " << (position - numSamples + i);
                }
                // The test's phases are left unwrapped and reach closedFormGain as they are.
                phase1 += increment1;
                phase2 += increment2;
            }
        }

        // Lets the test's phases follow a block that did not touch the audio.
        void skipPhases (int numSamples, int rate)
        {
            const auto settings = readBack (processor);
            const auto increment1 = phaseIncrement (settings.rate1, rate);
            phase1 += increment1 * numSamples;
            // A linked unit 2 stays on unit 1's phase; otherwise it runs on at its own speed.
            phase2 = settings.link ? phase1 : phase2 + phaseIncrement (settings.rate2, rate) * numSamples;
        }

        UndalorAudioProcessor processor;
        bool mono;
        // Index into the test signal of the next block's first sample.
        juce::int64 position = 0;
        // The test's own record of where each oscillator should be.
        double phase1 = 0.0, phase2 = 0.0;
    };

    // An exact comparison: passing through must not change even the lowest bit.
    void expectUnchanged (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output)
    {
        for (int c = 0; c < input.getNumChannels(); ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (c, i), input.getSample (c, i)) << "channel " << c << ", sample " << i;
    }
}

TEST (TremoloProcessing, FollowsTheClosedFormAtConstantSpeeds)
{
    // Starts from default Settings and applies one change to them.
    auto settingsWith = [] (auto change) { Settings s; change (s); return s; };

    struct Case { const char* name; Settings settings; bool mono; double hostRate; int rate; };
    const Case cases[] = {
        { "defaults, stereo", Settings {}, false, 48000.0, 48000 },
        { "mono: both units on the one channel, pans ignored",
          settingsWith ([] (Settings& s) { s.pan1 = 3.0; s.pan2 = -7.0; s.volume2 = 1.4; }), true, 48000.0, 48000 },
        { "link: unit 2 runs on unit 1's values and phase",
          settingsWith ([] (Settings& s) { s.link = true; s.rate2 = 33.0; s.depth2 = 0.9; s.pan2 = 0.0; }), false, 48000.0, 48000 },
        { "only unit 2 modulates",
          settingsWith ([] (Settings& s) { s.depth1 = 0.0; s.volume1 = 1.8; }), false, 48000.0, 48000 },
        { "volume 1 at 0 silences the left channel",
          settingsWith ([] (Settings& s) { s.volume1 = 0.0; s.depth1 = 0.7; }), false, 48000.0, 48000 },
        { "every value off its default",
          settingsWith ([] (Settings& s) { s.rate1 = 97.3; s.rate2 = 33.1; s.depth1 = 0.3; s.depth2 = 0.8;
                                           s.volume1 = 1.7; s.volume2 = 0.6; s.pan1 = 3.0; s.pan2 = -4.0; }),
          false, 48000.0, 48000 },
        { "full depth, centred pans, extreme volumes",
          settingsWith ([] (Settings& s) { s.depth1 = 1.0; s.depth2 = 1.0; s.pan1 = 0.0; s.pan2 = 0.0;
                                           s.volume1 = 3.1622777; s.volume2 = 0.5; }), false, 48000.0, 48000 },
        { "a rate of 44100.9 Hz runs as 44100 Hz", Settings {}, false, 44100.9, 44100 },
    };

    // Odd lengths on purpose: they cross the processor's internal chunking at every offset.
    const int blockLengths[] = { 480, 1, 255, 257, 1024, 333, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (c.hostRate, c.mono);
        apply (rig.processor, c.settings);
        for (auto n : blockLengths)
            rig.runAndExpectClosedForm (n, c.rate);
        // The prepared rate is kept as an integer: 44100.9 gives 44100.
        EXPECT_EQ (rig.processor.sampleRate, c.rate);
    }
}

TEST (TremoloProcessing, ExactGainsWhereTheLawGivesOneOrZero)
{
    {
        SCOPED_TRACE ("the first sample after construction passes unchanged");
        Rig rig;
        const auto [input, output] = rig.run (16);
        EXPECT_EQ (output.getSample (0, 0), input.getSample (0, 0));
        EXPECT_EQ (output.getSample (1, 0), input.getSample (1, 0));
        // By sample 15 the oscillators have moved, so the gain is no longer exactly 1.
        EXPECT_NE (output.getSample (0, 15), input.getSample (0, 15));
    }
    {
        SCOPED_TRACE ("link with defaults leaves the right channel alone");
        Rig rig;
        // Index 10 switches link on, and unit 2 then takes unit 1's values, pan included.
        setPlain (rig.processor, 10, 1.0);
        const auto [input, output] = rig.run (2000);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ (output.getSample (1, i), input.getSample (1, i)) << i;
    }
    {
        SCOPED_TRACE ("volume 1 at 0 with pan 1 at -10: left is silent whatever the depth");
        for (auto depth : { 0.2, 1.0 })
        {
            Rig rig;
            // Index 4 is unit 1's volume and index 2 its depth.
            setPlain (rig.processor, 4, 0.0);
            setPlain (rig.processor, 2, depth);
            const auto [input, output] = rig.run (1000);
            for (int i = 0; i < 1000; ++i)
                ASSERT_EQ (output.getSample (0, i), 0.0f) << i;
        }
    }
    {
        SCOPED_TRACE ("both depths 0: the block passes unchanged whatever the volumes and pans");
        Rig rig;
        Settings s;
        s.depth1 = 0.0; s.depth2 = 0.0; s.volume1 = 2.5; s.volume2 = 0.3; s.pan1 = 2.0;
        apply (rig.processor, s);
        const auto [input, output] = rig.run (1500);
        expectUnchanged (input, output);
        // The samples are still counted, though the audio was left alone.
        EXPECT_EQ (rig.processor.sampleCounter, 1500);
    }
}

TEST (TremoloProcessing, BypassPassesAudioUnchangedAndKeepsTheOscillatorsInTime)
{
    // Blocks that leave the audio alone (bypassed, or both depths at 0) still move the LFOs on:
    // the next processed block continues where an uninterrupted run would be.
    struct Case { const char* name; void (*switchOff) (juce::AudioProcessor&); void (*switchOn) (juce::AudioProcessor&); };
    const Case cases[] = {
        { "bypass",
          [] (juce::AudioProcessor& p) { setPlain (p, bypassIndex, 1.0); },
          [] (juce::AudioProcessor& p) { setPlain (p, bypassIndex, 0.0); } },
        { "both depths 0",
          [] (juce::AudioProcessor& p) { setPlain (p, 2, 0.0); setPlain (p, 3, 0.0); },
          [] (juce::AudioProcessor& p) { setPlain (p, 2, 0.5); setPlain (p, 3, 0.5); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        // 700 processed samples set the phases the later blocks must carry on from.
        rig.runAndExpectClosedForm (700, 48000);

        c.switchOff (rig.processor);
        for (auto n : { 1001, 64, 3333 })
        {
            const auto [input, output] = rig.run (n);
            expectUnchanged (input, output);
            rig.skipPhases (n, 48000);
        }
        // 700 + 1001 + 64 + 3333 = 5098 samples counted, whether processed or not.
        EXPECT_EQ (rig.processor.sampleCounter, 700 + 1001 + 64 + 3333);

        c.switchOn (rig.processor);
        rig.runAndExpectClosedForm (2048, 48000);
    }
}

TEST (TremoloProcessing, SpeedChangesBetweenBlocksContinueThePhaseWithoutAJump)
{
    Rig rig;
    // 48333 samples, so the count is far from 0 when the speed changes and any phase rebuilt from
    // it would show.
    rig.runAndExpectClosedForm (48000 + 333, 48000);

    // Restarting the phase as count x new increment would jump it by about 2.3 rad here.
    setPlain (rig.processor, 0, 137.0);
    setPlain (rig.processor, 1, 45.5);
    rig.runAndExpectClosedForm (512, 48000);
    rig.runAndExpectClosedForm (777, 48000);

    setPlain (rig.processor, 0, 71.25);
    rig.runAndExpectClosedForm (1024, 48000);

    // Linking mid-run: unit 2 takes unit 1's phase and follows it from then on.
    setPlain (rig.processor, 10, 1.0);
    rig.runAndExpectClosedForm (1500, 48000);
    setPlain (rig.processor, 0, 150.0);
    rig.runAndExpectClosedForm (1500, 48000);
}

TEST (TremoloProcessing, PhasesStayWrappedOverLongRuns)
{
    Rig rig;
    // 2000 blocks of 480: 960000 samples in all.
    for (int block = 0; block < 2000; ++block)
        rig.run (480);
    EXPECT_GE (rig.processor.phase1, 0.0);
    EXPECT_LT (rig.processor.phase1, 2.0 * juce::MathConstants<double>::pi);
    EXPECT_GE (rig.processor.phase2, 0.0);
    EXPECT_LT (rig.processor.phase2, 2.0 * juce::MathConstants<double>::pi);
    // 20 s at 8 Hz and 4 Hz: both units back at the top of their cycle.
    EXPECT_NEAR (std::cos (rig.processor.phase1), 1.0, 1e-9);
    EXPECT_NEAR (std::cos (rig.processor.phase2), 1.0, 1e-9);
}

TEST (TremoloProcessing, IncrementsFollowTheSpeedsOfProcessedBlocksOnly)
{
    // The per-sample increment per unit of speed: 2π / 48000 / 15.
    const auto k = (6.283185307179586 / 48000.0) / 15.0;
    Rig rig;
    rig.run (10);
    EXPECT_DOUBLE_EQ (rig.processor.phaseIncrement1, readBack (rig.processor).rate1 * k);
    EXPECT_DOUBLE_EQ (rig.processor.phaseIncrement2, readBack (rig.processor).rate2 * k);
    // Unit 2's default speed of 60 gives 60 k.
    EXPECT_NEAR (rig.processor.phaseIncrement2, 60.0 * k, 1e-10);

    const auto before = rig.processor.phaseIncrement1;
    setPlain (rig.processor, bypassIndex, 1.0);
    setPlain (rig.processor, 0, 150.0);
    rig.run (10);
    // The bypassed block did not take up the new speed of 150.
    EXPECT_EQ (rig.processor.phaseIncrement1, before);

    setPlain (rig.processor, bypassIndex, 0.0);
    setPlain (rig.processor, 10, 1.0);
    rig.run (10);
    EXPECT_DOUBLE_EQ (rig.processor.phaseIncrement1, readBack (rig.processor).rate1 * k);
    // Linked, unit 2's increment is exactly unit 1's.
    EXPECT_EQ (rig.processor.phaseIncrement2, rig.processor.phaseIncrement1);
}

TEST (TremoloProcessing, EmptyBlockMovesNothingButStillFollowsTheTempo)
{
    Rig rig;
    rig.run (100);
    const auto phase1 = rig.processor.phase1, phase2 = rig.processor.phase2;
    setPlain (rig.processor, 8, 1.0);
    TestPlayHead playHead (130.0);
    rig.processor.setPlayHead (&playHead);

    // Two channels of zero samples.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    rig.processor.processBlock (empty, midi);

    // Still 100 from the earlier block: an empty block counts nothing and moves no phase.
    EXPECT_EQ (rig.processor.sampleCounter, 100);
    EXPECT_EQ (rig.processor.phase1, phase1);
    EXPECT_EQ (rig.processor.phase2, phase2);
    runMessageThread();
    // The tempo is taken with no samples processed; 130 is a new whole number, 10 away from 120.
    EXPECT_FLOAT_EQ (rig.processor.parameters.getRawParameterValue (ParameterIDs::rate1)->load(), 130.0f);
}

TEST (TremoloProcessing, TheSampleCounterWrapsWithoutDisturbingTheOscillators)
{
    Rig rig;
    rig.runAndExpectClosedForm (1000, 48000);
    // Sets the counter directly to just below its maximum.
    rig.processor.sampleCounter = std::numeric_limits<int>::max() - 100;
    rig.runAndExpectClosedForm (512, 48000);
    // (INT_MAX − 100) + 512 goes 412 past INT_MAX and wraps to INT_MIN + 411.
    EXPECT_EQ (rig.processor.sampleCounter, std::numeric_limits<int>::min() + 411);
    // A block after the wrap still follows the closed form, so the phases do not come from the
    // counter.
    rig.runAndExpectClosedForm (512, 48000);
}

TEST (TremoloProcessing, SampleRatesWithoutAnIntegerValueKeepThePreviousRate)
{
    UndalorAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // None gives an integer of at least 1 that fits an int: 0.999 truncates to 0, 2147483648 is
    // one past INT_MAX, and NaN and the infinities have no integer value.
    const double unusable[] = { 0.999, 0.0, -44100.0, std::nan (""), 2147483648.0, 2147483648.5, 1.0e300,
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };
    for (auto rate : unusable)
    {
        processor.prepareToPlay (rate, 512);
        EXPECT_EQ (processor.sampleRate, 48000) << rate;
    }

    struct Case { double hostRate; int rate; };
    // Truncation, not rounding: 2147483647.9 gives INT_MAX and 44100.9 gives 44100.
    const Case usable[] = { { 1.0, 1 }, { 2147483647.0, 2147483647 }, { 2147483647.9, 2147483647 }, { 44100.9, 44100 } };
    for (const auto& c : usable)
    {
        processor.prepareToPlay (c.hostRate, 512);
        EXPECT_EQ (processor.sampleRate, c.rate) << c.hostRate;
    }

    // Nothing else is reset by preparing again.
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 300);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    processor.prepareToPlay (96000.0, 512);
    EXPECT_EQ (processor.sampleCounter, 300);
    // A non-zero phase1 shows the progress of the 300 processed samples survived the second
    // prepare.
    EXPECT_NE (processor.phase1, 0.0);
}

namespace
{
    // A layout the plug-in refuses to hosts, forced here to see what processBlock does with
    // output channels that have no input.
    struct MonoInStereoOutProcessor : UndalorAudioProcessor
    {
        // Accepts every layout, so the test can force mono in and stereo out.
        bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    };
}

TEST (TremoloProcessing, OutputChannelsWithoutInputComeOutSilent)
{
    MonoInStereoOutProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (layout));
    ASSERT_EQ (processor.getTotalNumInputChannels(), 1);
    ASSERT_EQ (processor.getTotalNumOutputChannels(), 2);
    processor.prepareToPlay (48000.0, 512);

    // Both output channels start with signal, so a silent channel 1 shows it was cleared.
    auto input = makeSignal (2, 512, 0);
    auto output = input;
    juce::MidiBuffer midi;
    processor.processBlock (output, midi);

    const Settings defaults;
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (output.getSample (1, i), 0.0f) << i;
        // Channel 0 is checked as mono, with one input channel, and both phases run from 0 at the
        // default speeds.
        const auto phase1 = phaseIncrement (120.0, 48000) * i, phase2 = phaseIncrement (60.0, 48000) * i;
        ASSERT_NEAR (output.getSample (0, i), input.getSample (0, i) * (float) closedFormGain (defaults, 0, true, phase1, phase2), 1e-6) << i;
    }
}
