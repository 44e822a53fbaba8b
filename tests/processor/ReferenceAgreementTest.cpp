#include "processor/UndalorAudioProcessor.h"
#include "tests/support/ReferenceTremolo.h"
#include "tests/support/TremoloTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TremoloTestSupport;

// The fast oscillator must stay within 1e-6 of the per-sample std::cos loop over ten seconds of
// audio at constant speeds (relative to the sample where it is above full scale).
TEST (ReferenceAgreement, TenSecondsMatchThePerSampleCosineLoop)
{
    Settings mixed;
    mixed.rate1 = 157.7; mixed.rate2 = 21.3; mixed.depth1 = 0.9; mixed.depth2 = 1.0;
    mixed.volume1 = 2.2; mixed.volume2 = 3.1622777; mixed.pan1 = -2.5; mixed.pan2 = 6.0;
    Settings linked;
    linked.link = true; linked.rate1 = 88.8; linked.pan1 = 1.0;

    struct Case { const char* name; Settings settings; int blockSize; };
    const Case cases[] = {
        { "defaults", Settings {}, 512 },
        { "every value off its default", mixed, 512 },
        { "linked, odd block size", linked, 333 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UndalorAudioProcessor processor;
        processor.prepareToPlay (48000.0, c.blockSize);
        apply (processor, c.settings);
        const auto actual = readBack (processor);

        ReferenceTremolo reference (48000);
        double worst = 0.0;
        juce::int64 position = 0;
        juce::MidiBuffer midi;

        while (position < 10 * 48000)
        {
            auto fast = makeSignal (2, c.blockSize, position);
            auto slow = fast;
            processor.processBlock (fast, midi);
            reference.process (slow, 2, actual);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.blockSize; ++i)
                {
                    // Relative above full scale: loud gains (up to about 30) round to coarser floats.
                    const auto expected = (double) slow.getSample (ch, i);
                    const auto error = std::abs ((double) fast.getSample (ch, i) - expected);
                    worst = std::max (worst, error / std::max (1.0, std::abs (expected)));
                }
            position += c.blockSize;
        }

        EXPECT_LE (worst, 1e-6);
        EXPECT_EQ (processor.sampleCounter, reference.sampleCounter);
    }
}
