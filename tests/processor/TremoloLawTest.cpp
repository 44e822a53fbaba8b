#include "processor/TremoloLaw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The fast oscillator against std::cos at the corners of what a host can ask for: slowest and
// fastest speeds, sample rates from the never-prepared 1 Hz to 768 kHz, starting phases just
// below 2 pi, and block lengths that end mid-chunk and mid-lane.
TEST (TremoloLaw, GainsMatchTheClosedFormAcrossRatesSpeedsAndBlockLengths)
{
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
            const TremoloLaw::Unit unit1 { 0.8, 1.7, -3.0, TremoloLaw::phaseIncrementFor (c.speed1, c.sampleRate) };
            const TremoloLaw::Unit unit2 { 0.6, 2.9, 4.0, TremoloLaw::phaseIncrementFor (c.speed2, c.sampleRate) };
            const int numChannels = mono ? 1 : 2;

            std::vector<float> left ((size_t) c.numSamples, 1.0f), right ((size_t) c.numSamples, 1.0f);
            float* channels[] = { left.data(), right.data() };
            double phase1 = c.startPhase, phase2 = c.startPhase;
            TremoloLaw::process (channels, numChannels, c.numSamples, unit1, unit2, phase1, phase2);

            for (int i = 0; i < c.numSamples; ++i)
            {
                for (int ch = 0; ch < numChannels; ++ch)
                {
                    const auto expected = TremoloLaw::gainAt (unit1, unit2, ch, mono,
                                                              c.startPhase + i * unit1.phaseIncrement,
                                                              c.startPhase + i * unit2.phaseIncrement);
                    ASSERT_NEAR (channels[ch][i], expected, 2e-7 * std::abs (expected) + 1e-9)
                        << (mono ? "mono" : "stereo") << ", channel " << ch << ", sample " << i;
                }
            }

            const auto expectedPhase = std::fmod (c.startPhase + c.numSamples * unit1.phaseIncrement, TremoloLaw::twoPi);
            EXPECT_NEAR (std::cos (phase1), std::cos (expectedPhase), 1e-9);
            EXPECT_GE (phase1, 0.0);
            EXPECT_LT (phase1, TremoloLaw::twoPi);
        }
    }
}

TEST (TremoloLaw, WeightsFollowThePanOrTheFirstChannelInMono)
{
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
