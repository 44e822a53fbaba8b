#pragma once

#include <cstddef>

// The gain law of the two tremolo units, apart from any JUCE processor so that it can be tested
// and measured on plain buffers.
//
// A unit's LFO runs at speed / 15 Hz (four cycles per beat at a tempo equal to the speed). Its
// factor on channel c is
//     unit 1: 1 - w1(c) + w1(c) * volume1 * (1 - depth1 + depth1 * (1 + cos phi1) / 2)
//     unit 2: 1 - w2(c) + w2(c) * volume2 * (1 - depth2 + volume2 * depth2 * (1 + cos phi2) / 2)
// and the sample is multiplied by the product of both factors. The weights come from the pans:
// w(0) = 0.5 - pan / 20, w(1) = 0.5 + pan / 20, or (1, 0) for a mono block.
class TremoloLaw
{
public:
    struct Unit
    {
        double depth = 0.5;
        double volume = 1.0;
        double pan = 0.0;
        double phaseIncrement = 0.0; // radians per sample
    };

    static constexpr double twoPi = 6.283185307179586;

    // Radians per sample for a speed in BPM at an integral sample rate; 0 for a speed that is
    // not finite, so that such a speed holds the oscillator still rather than poisoning it.
    static double phaseIncrementFor (double speed, int sampleRate) noexcept;

    // Advances a phase by n increments and wraps it into [0, 2pi). A phase or increment that is
    // not finite restarts the phase at 0: a NaN kept here would stay NaN for ever.
    static double advancePhase (double phase, double increment, int numSamples) noexcept;

    // Channel weights of a unit: weightFor (pan, channel, isMono).
    static double weightFor (double pan, int channel, bool isMono) noexcept;

    // The gain of one sample on one channel (c < 2), in double, straight from the formula above.
    static double gainAt (const Unit& unit1, const Unit& unit2, int channel, bool isMono,
                          double phase1, double phase2) noexcept;

    // Multiplies the first min(numChannels, 2) channels in place and advances both phases by
    // numSamples increments. Allocates nothing; any block length is accepted. A phase that is not
    // finite starts from 0 and an increment that is not finite counts as 0; a unit whose depth,
    // volume or pan is not finite gives a gain of 1.
    static void process (float* const* channels, int numChannels, int numSamples,
                         const Unit& unit1, const Unit& unit2,
                         double& phase1, double& phase2) noexcept;
};
