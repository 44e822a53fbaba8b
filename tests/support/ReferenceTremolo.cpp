/*
 * Applies a two-unit tremolo to a buffer sample by sample, keeping an absolute sample count that
 * sets where each block's oscillator phase starts.
 */
#include "tests/support/ReferenceTremolo.h"

#include <cmath>

void ReferenceTremolo::process (juce::AudioBuffer<float>& buffer, int numInputChannels,
                                const Settings& s)
{
    const auto n = buffer.getNumSamples();

    // Both depths at zero leave the buffer untouched, and the count still advances so later blocks
    // keep their phase.
    if (s.depth1 == 0.0 && s.depth2 == 0.0)
    {
        sampleCounter += n;
        return;
    }

    // k turns a rate into radians per sample at rate / 15 cycles per second.
    const auto k = (6.283185307179586 / (double) sampleRate) / 15.0;
    const auto increment1 = s.rate1 * k;
    // With link set, unit 2 takes every setting from unit 1.
    const auto increment2 = s.link ? increment1 : s.rate2 * k;

    const auto depth1 = s.depth1, volume1 = s.volume1, pan1 = s.pan1;
    const auto depth2 = s.link ? s.depth1 : s.depth2;
    const auto volume2 = s.link ? s.volume1 : s.volume2;
    const auto pan2 = s.link ? s.pan1 : s.pan2;

    double w1[2], w2[2];
    // Mono puts each unit entirely on channel 0, and channel 1's weight of zero gives it a gain of
    // 1.
    if (numInputChannels == 1)
    {
        w1[0] = w2[0] = 1.0;
        w1[1] = w2[1] = 0.0;
    }
    else
    {
        // The pan runs from -10 to 10 and sets the weights. For example, pan -10 gives weights 1
        // and 0, and pan 0 gives 0.5 and 0.5.
        w1[0] = 0.5 - pan1 / 20.0;
        w1[1] = pan1 / 20.0 + 0.5;
        w2[0] = 0.5 - pan2 / 20.0;
        w2[1] = pan2 / 20.0 + 0.5;
    }

    // The phase comes from the count, so if a rate changes between blocks the phase jumps instead
    // of carrying on.
    auto phi1 = (double) sampleCounter * increment1;
    auto phi2 = (double) sampleCounter * increment2;

    for (int i = 0; i < n; ++i)
    {
        double m1 = 1.0, m2 = 1.0;
        if (depth1 > 0.0)
            m1 = volume1 > 0.0 ? (std::cos (phi1) + 1.0) * 0.5 * depth1 + (1.0 - depth1) : 1.0 - depth1;
        // Unlike unit 1, unit 2's swing is also scaled by its volume.
        if (depth2 > 0.0)
            m2 = volume2 > 0.0 ? (std::cos (phi2) + 1.0) * 0.5 * volume2 * depth2 + (1.0 - depth2)
                               : 1.0 - depth2;

        for (int c = 0; c < numInputChannels; ++c)
        {
            double gain = 1.0;
            // Channels past the first two pass through unchanged.
            if (c < 2)
                gain = (m1 * volume1 * w1[c] + 1.0 - w1[c]) * (m2 * volume2 * w2[c] + 1.0 - w2[c]);
            buffer.applyGain (c, i, 1, (float) gain);
        }

        phi1 += increment1;
        phi2 += increment2;
    }

    sampleCounter += n;
}
