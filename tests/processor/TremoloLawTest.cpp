/*
 * Tests TremoloLaw directly, without a processor. process must agree with gainAt, the closed form,
 * sample by sample across sample rates, speeds, starting phases and block lengths, and it must
 * leave each phase wrapped into [0, 2π). Further tests pin the pan weighting and the
 * speed-to-increment formula. They also cover how non-finite speeds, phases, depths, volumes and
 * pans are kept out of the output.
 */
#include "processor/TremoloLaw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// The fast oscillator against std::cos at the corners of what a host can ask for: slowest and
// fastest speeds, sample rates from the never-prepared 1 Hz to 768 kHz, starting phases just
// below 2 pi, and block lengths that end mid-chunk and mid-lane.
TEST (TremoloLaw, GainsMatchTheClosedFormAcrossRatesSpeedsAndBlockLengths)
{
    // sampleRate is an int, as phaseIncrementFor takes it.
    struct Case { const char* name; int sampleRate; double speed1, speed2; double startPhase; int numSamples; };
    const Case cases[] = {
        { "slowest speeds at 768 kHz", 768000, 69.0, 19.0, 0.0, 5000 },
        { "fastest speeds at 8 kHz", 8000, 160.0, 90.0, 6.2831853, 3001 },
        { "never prepared: 1 Hz", 1, 120.0, 60.0, 1.0, 777 },
        { "44.1 kHz, odd length", 44100, 97.3, 33.1, 3.0, 263 },
        { "one sample", 48000, 120.0, 60.0, 0.5, 1 },
        { "fewer samples than lanes", 48000, 120.0, 60.0, 2.5, 7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (const bool mono : { false, true })
        {
            // Unit fields in order: depth, volume, pan, phase increment; the units get different
            // pans, so each channel mixes both unevenly.
            const TremoloLaw::Unit unit1 { 0.8, 1.7, -3.0, TremoloLaw::phaseIncrementFor (c.speed1, c.sampleRate) };
            const TremoloLaw::Unit unit2 { 0.6, 2.9, 4.0, TremoloLaw::phaseIncrementFor (c.speed2, c.sampleRate) };
            const int numChannels = mono ? 1 : 2;

            // Buffers start at 1.0, so each output sample is the gain itself.
            std::vector<float> left ((size_t) c.numSamples, 1.0f), right ((size_t) c.numSamples, 1.0f);
            float* channels[] = { left.data(), right.data() };
            double phase1 = c.startPhase, phase2 = c.startPhase;
            // phase1 and phase2 are updated in place to where the block ends.
            TremoloLaw::process (channels, numChannels, c.numSamples, unit1, unit2, phase1, phase2);

            for (int i = 0; i < c.numSamples; ++i)
            {
                for (int ch = 0; ch < numChannels; ++ch)
                {
                    // The phases are given unwrapped, as the start plus i increments, so any
                    // wrapping inside process must not change the gain.
                    const auto expected = TremoloLaw::gainAt (unit1, unit2, ch, mono,
                                                              c.startPhase + i * unit1.phaseIncrement,
                                                              c.startPhase + i * unit2.phaseIncrement);
                    // A relative tolerance, with a 1e-9 floor for gains at or near zero.
                    ASSERT_NEAR (channels[ch][i], expected, 2e-7 * std::abs (expected) + 1e-9)
                        << (mono ? "mono" : "stereo") << ", channel " << ch << ", sample " << i;
                }
            }

            // Cosines are compared, not phases. From a start just below 2π, the wrapped result can
            // fall on either side of the wrap, where the raw values differ by about 2π but the
            // cosines agree.
            const auto expectedPhase = std::fmod (c.startPhase + c.numSamples * unit1.phaseIncrement, TremoloLaw::twoPi);
            EXPECT_NEAR (std::cos (phase1), std::cos (expectedPhase), 1e-9);
            EXPECT_GE (phase1, 0.0);
            EXPECT_LT (phase1, TremoloLaw::twoPi);
        }
    }
}

TEST (TremoloLaw, WeightsFollowThePanOrTheFirstChannelInMono)
{
    // weightFor maps pan -10..10 linearly: channel 1 gets (pan + 10) / 20 and channel 0 the rest,
    // so pan 4 gives 0.3 and 0.7. In the mono cases channel 0 gets 1 and channel 1 gets 0,
    // whatever the pan.
    struct Case { double pan; int channel; bool mono; double weight; };
    const Case cases[] = {
        { -10.0, 0, false, 1.0 }, { -10.0, 1, false, 0.0 }, { 0.0, 0, false, 0.5 }, { 0.0, 1, false, 0.5 },
        { 10.0, 0, false, 0.0 },  { 10.0, 1, false, 1.0 },  { 4.0, 0, false, 0.3 }, { 4.0, 1, false, 0.7 },
        { 10.0, 0, true, 1.0 },   { -3.0, 1, true, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (TremoloLaw::weightFor (c.pan, c.channel, c.mono), c.weight)
            << "pan " << c.pan << ", channel " << c.channel << (c.mono ? ", mono" : "");
}

TEST (TremoloLaw, NonFiniteSpeedsAndPhasesDoNotStick)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    {
        struct Case { const char* name; double speed; double increment; };
        const Case cases[] = {
            { "NaN speed", nan, 0.0 },
            { "infinite speed", inf, 0.0 },
            { "minus infinite speed", -inf, 0.0 },
            { "a speed that is a number", 120.0, (TremoloLaw::twoPi / 48000.0) / 15.0 * 120.0 },
        };
        for (const auto& c : cases)
            EXPECT_EQ (TremoloLaw::phaseIncrementFor (c.speed, 48000), c.increment) << c.name;
    }

    {
        // advancePhase moves a phase by numSamples increments: 1.0 + 100 × 0.001 = 1.1, while any
        // non-finite phase or increment gives 0.
        struct Case { const char* name; double phase, increment; int numSamples; double expected; };
        const Case cases[] = {
            { "NaN phase restarts at 0", nan, 0.001, 100, 0.0 },
            { "infinite phase restarts at 0", inf, 0.001, 100, 0.0 },
            { "NaN increment restarts at 0", 1.0, nan, 100, 0.0 },
            { "infinite increment restarts at 0", 1.0, -inf, 100, 0.0 },
            { "finite values run on", 1.0, 0.001, 100, 1.1 },
        };
        for (const auto& c : cases)
            EXPECT_NEAR (TremoloLaw::advancePhase (c.phase, c.increment, c.numSamples), c.expected, 1e-12) << c.name;
    }

    {
        // Through process: a non-finite increment holds the unit still, a non-finite phase
        // starts it from 0, and the other unit runs on untouched.
        struct Case { const char* name; double phase1, increment1; double expectedStart1, expectedIncrement1; };
        // Unit 1's increment at speed 120 for the cases with a finite increment.
        const auto increment = TremoloLaw::phaseIncrementFor (120.0, 48000);
        const Case cases[] = {
            { "NaN increment", 0.7, nan, 0.7, 0.0 },
            { "infinite increment", 0.7, inf, 0.7, 0.0 },
            { "NaN phase", nan, increment, 0.0, increment },
            { "infinite phase", -inf, increment, 0.0, increment },
            { "NaN phase and increment", nan, nan, 0.0, 0.0 },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // Unit 1 is panned hard left and unit 2 hard right, so each channel carries one unit;
            // left is checked with unit 2's phase at 0 and right with unit 1's at 0.
            const TremoloLaw::Unit unit1 { 0.8, 1.2, -10.0, c.increment1 };
            const TremoloLaw::Unit unit2 { 0.6, 0.9, 10.0, TremoloLaw::phaseIncrementFor (60.0, 48000) };
            constexpr int n = 1000;
            std::vector<float> left (n, 1.0f), right (n, 1.0f);
            float* channels[] = { left.data(), right.data() };
            // phase2 starts at a finite 2.0 to show unit 1's non-finite values do not spread to
            // it.
            double phase1 = c.phase1, phase2 = 2.0;
            TremoloLaw::process (channels, 2, n, unit1, unit2, phase1, phase2);

            for (int i = 0; i < n; ++i)
            {
                const auto expected = TremoloLaw::gainAt (unit1, unit2, 0, false, c.expectedStart1 + i * c.expectedIncrement1, 0.0);
                ASSERT_NEAR (left[(size_t) i], expected, 1e-6) << i;
                const auto expectedRight = TremoloLaw::gainAt (unit1, unit2, 1, false, 0.0, 2.0 + i * unit2.phaseIncrement);
                ASSERT_NEAR (right[(size_t) i], expectedRight, 1e-6) << i;
            }
            // A held unit ends where it began: 0.7 for a non-finite increment, or 0 plus 1000
            // increments for a restarted phase.
            EXPECT_NEAR (phase1, std::fmod (c.expectedStart1 + n * c.expectedIncrement1, TremoloLaw::twoPi), 1e-9);
            EXPECT_TRUE (std::isfinite (phase2));
        }
    }
}

// A unit whose depth, volume or pan is not a number (or whose gain would not be) leaves the
// signal as the other unit alone makes it, instead of filling it with NaN.
TEST (TremoloLaw, UnitsWithValuesThatAreNotFiniteKeepTheOutputFinite)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();
    const auto increment1 = TremoloLaw::phaseIncrementFor (120.0, 48000);
    const auto increment2 = TremoloLaw::phaseIncrementFor (60.0, 48000);
    const TremoloLaw::Unit sane1 { 0.8, 1.2, -4.0, increment1 };
    const TremoloLaw::Unit sane2 { 0.6, 0.9, 5.0, increment2 };

    // Runs 700 samples of 1.0 through both channels and returns left followed by right, so one
    // vector comparison covers both.
    auto run = [] (const TremoloLaw::Unit& unit1, const TremoloLaw::Unit& unit2)
    {
        std::vector<float> left (700, 1.0f), right (700, 1.0f);
        float* channels[] = { left.data(), right.data() };
        double phase1 = 0.3, phase2 = 1.1;
        TremoloLaw::process (channels, 2, 700, unit1, unit2, phase1, phase2);
        left.insert (left.end(), right.begin(), right.end());
        return left;
    };

    // Three non-finite values, three fields and either unit: 18 runs.
    for (const auto odd : { nan, inf, -inf })
    {
        for (int field = 0; field < 3; ++field)
        {
            for (const bool second : { false, true })
            {
                SCOPED_TRACE (std::to_string (odd) + (second ? " in unit 2's " : " in unit 1's ")
                              + (field == 0 ? "depth" : field == 1 ? "volume" : "pan"));
                auto unit1 = sane1, unit2 = sane2;
                auto& oddUnit = second ? unit2 : unit1;
                (field == 0 ? oddUnit.depth : field == 1 ? oddUnit.volume : oddUnit.pan) = odd;

                const auto output = run (unit1, unit2);
                for (const auto sample : output)
                    ASSERT_TRUE (std::isfinite (sample));

                // Only NaN is held to the exact neutral result; infinities need only keep the
                // output finite.
                if (std::isnan (odd))
                {
                    // A depth of 0 at unity volume makes a unit's factor exactly 1.
                    auto neutral1 = sane1, neutral2 = sane2;
                    (second ? neutral2 : neutral1) = TremoloLaw::Unit { 0.0, 1.0, 0.0, 0.0 };
                    EXPECT_EQ (output, run (neutral1, neutral2));
                }
            }
        }
    }
}
