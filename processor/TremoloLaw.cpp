#include "processor/TremoloLaw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

namespace
{
    // Per-unit factor on one channel written as a + b * cos(phi).
    struct Factor
    {
        double a = 1.0;
        double b = 0.0;
    };

    // Unit 2's modulation term carries its volume once more than unit 1's does, so the two
    // units differ only in that scale on the cosine's share.
    Factor shapedFactor (const TremoloLaw::Unit& u, double w, double modulationScale) noexcept
    {
        if (u.depth <= 0.0)
            return { u.volume * w + 1.0 - w, 0.0 };
        if (u.volume <= 0.0)
            return { 1.0 - w, 0.0 };
        const auto swing = 0.5 * modulationScale * u.depth;
        return { w * u.volume * (swing + 1.0 - u.depth) + 1.0 - w, w * u.volume * swing };
    }

    // A unit whose values are not finite leaves the signal alone rather than filling every
    // sample, and the host's filters and meters after it, with NaN.
    Factor unitFactor (const TremoloLaw::Unit& u, double w, double modulationScale) noexcept
    {
        const auto f = shapedFactor (u, w, modulationScale);
        return std::isfinite (f.a) && std::isfinite (f.b) ? f : Factor {};
    }

    Factor unit1Factor (const TremoloLaw::Unit& u, double w) noexcept { return unitFactor (u, w, 1.0); }
    Factor unit2Factor (const TremoloLaw::Unit& u, double w) noexcept { return unitFactor (u, w, u.volume); }

    // The oscillators are reseeded from the exact phase at the start of every chunk so that
    // rounding cannot build up. Within a chunk several oscillators run side by side, lane j on
    // samples j, j + lanes, j + 2 * lanes, ..., so that no long chain of dependent
    // multiplications holds the loop up and the lanes fill vector registers.
    constexpr int chunkSize = 256;
    constexpr int lanes = 8;
    static_assert (chunkSize % lanes == 0);

    struct Rotation
    {
        double cosine = 1.0;
        double sine = 0.0;

        void apply (double& c, double& s) const noexcept
        {
            const auto nc = c * cosine - s * sine;
            s = s * cosine + c * sine;
            c = nc;
        }
    };

#if defined (__GNUC__)
    // Two lanes per value, the width every x86-64 and ARM64 vector register holds; wider
    // values made the compiler keep the lanes in memory.
    typedef double LanePair __attribute__ ((vector_size (2 * sizeof (double))));
    typedef double UnalignedLanePair __attribute__ ((vector_size (2 * sizeof (double)), aligned (alignof (double))));
    constexpr int lanePairs = lanes / 2;
#endif

    // Fills out[0 .. n) with cos (phase + i * increment). Lane j starts exactly (rotated from
    // the exact cosine and sine of the phase) and then runs the two-term recurrence
    //     cos (x + d) = 2 cos (d) cos (x) - cos (x - d),  d = lanes * increment,
    // one multiply and one subtraction per sample. Its rounding error grows with the number of
    // steps over sin (d); a chunk is short enough to keep it far below what a float gain shows.
    void fillCosines (double* out, int n, double phase, const Rotation& step, const Rotation& laneStep) noexcept
    {
        double current[lanes], previous[lanes];
        auto c = std::cos (phase), s = std::sin (phase);
        for (int j = 0; j < lanes; ++j)
        {
            current[j] = c;
            previous[j] = c * laneStep.cosine + s * laneStep.sine; // cos (x - d)
            step.apply (c, s);
        }

        const auto twoCos = 2.0 * laneStep.cosine;
        int i = 0;
       #if defined (__GNUC__)
        LanePair y[lanePairs], yPrevious[lanePairs];
        for (int k = 0; k < lanePairs; ++k)
        {
            y[k] = *reinterpret_cast<const UnalignedLanePair*> (current + 2 * k);
            yPrevious[k] = *reinterpret_cast<const UnalignedLanePair*> (previous + 2 * k);
        }

        for (; i + lanes <= n; i += lanes)
        {
            for (int k = 0; k < lanePairs; ++k)
            {
                *reinterpret_cast<UnalignedLanePair*> (out + i + 2 * k) = y[k];
                const LanePair next = twoCos * y[k] - yPrevious[k];
                yPrevious[k] = y[k];
                y[k] = next;
            }
        }

        for (int k = 0; k < lanePairs; ++k)
            *reinterpret_cast<UnalignedLanePair*> (current + 2 * k) = y[k];
       #else
        for (; i + lanes <= n; i += lanes)
        {
            for (int j = 0; j < lanes; ++j)
            {
                out[i + j] = current[j];
                const auto next = twoCos * current[j] - previous[j];
                previous[j] = current[j];
                current[j] = next;
            }
        }
       #endif

        for (int j = 0; i < n; ++i, ++j)
            out[i] = current[j];
    }
}

double TremoloLaw::phaseIncrementFor (double speed, int sampleRate) noexcept
{
    const auto k = (twoPi / (double) std::max (sampleRate, 1)) / 15.0;
    const auto increment = speed * k;
    return std::isfinite (increment) ? increment : 0.0;
}

double TremoloLaw::advancePhase (double phase, double increment, int numSamples) noexcept
{
    auto next = phase + increment * (double) numSamples;
    if (! std::isfinite (next))
        return 0.0;
    next -= twoPi * std::floor (next / twoPi);
    // The subtraction can land a rounding step outside [0, 2pi).
    if (next >= twoPi)
        next -= twoPi;
    if (next < 0.0)
        next += twoPi;
    return next;
}

double TremoloLaw::weightFor (double pan, int channel, bool isMono) noexcept
{
    if (isMono)
        return channel == 0 ? 1.0 : 0.0;
    return channel == 0 ? 0.5 - pan / 20.0 : pan / 20.0 + 0.5;
}

double TremoloLaw::gainAt (const Unit& unit1, const Unit& unit2, int channel, bool isMono,
                           double phase1, double phase2) noexcept
{
    const auto w1 = weightFor (unit1.pan, channel, isMono);
    const auto w2 = weightFor (unit2.pan, channel, isMono);
    const auto f1 = unit1Factor (unit1, w1);
    const auto f2 = unit2Factor (unit2, w2);
    return (f1.a + f1.b * std::cos (phase1)) * (f2.a + f2.b * std::cos (phase2));
}

void TremoloLaw::process (float* const* channels, int numChannels, int numSamples,
                          const Unit& unit1, const Unit& unit2,
                          double& phase1, double& phase2) noexcept
{
    // A NaN here would reach every cosine of the block and, through the phases, every later block.
    auto finiteOrZero = [] (double x) { return std::isfinite (x) ? x : 0.0; };
    phase1 = finiteOrZero (phase1);
    phase2 = finiteOrZero (phase2);
    const auto increment1 = finiteOrZero (unit1.phaseIncrement);
    const auto increment2 = finiteOrZero (unit2.phaseIncrement);

    const bool isMono = numChannels == 1;
    const int numGainChannels = std::min (numChannels, 2);

    Factor f1[2], f2[2];
    bool oscillator1Heard = false, oscillator2Heard = false;
    for (int c = 0; c < numGainChannels; ++c)
    {
        f1[c] = unit1Factor (unit1, weightFor (unit1.pan, c, isMono));
        f2[c] = unit2Factor (unit2, weightFor (unit2.pan, c, isMono));
        oscillator1Heard = oscillator1Heard || f1[c].b != 0.0;
        oscillator2Heard = oscillator2Heard || f2[c].b != 0.0;
    }

    auto rotationsFor = [] (double increment)
    {
        const Rotation step { std::cos (increment), std::sin (increment) };
        Rotation laneStep = step;
        for (int j = 1; j < lanes; ++j)
            step.apply (laneStep.cosine, laneStep.sine);
        return std::pair<Rotation, Rotation> { step, laneStep };
    };

    Rotation step1, laneStep1, step2, laneStep2;
    if (oscillator1Heard)
        std::tie (step1, laneStep1) = rotationsFor (increment1);
    if (oscillator2Heard)
        std::tie (step2, laneStep2) = rotationsFor (increment2);

    double cos1[chunkSize], cos2[chunkSize];

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);

        if (oscillator1Heard)
            fillCosines (cos1, n, phase1, step1, laneStep1);
        if (oscillator2Heard)
            fillCosines (cos2, n, phase2, step2, laneStep2);

        for (int c = 0; c < numGainChannels; ++c)
        {
            auto* samples = channels[c] + start;
            const auto a1 = f1[c].a, b1 = f1[c].b, a2 = f2[c].a, b2 = f2[c].b;

            if (b1 == 0.0 && b2 == 0.0)
            {
                // A constant gain: 1 leaves the samples alone and 0 silences them outright.
                const auto g = (float) (a1 * a2);
                if (g == 0.0f)
                    std::fill (samples, samples + n, 0.0f);
                else if (g != 1.0f)
                    for (int i = 0; i < n; ++i)
                        samples[i] *= g;
                continue;
            }

            // One oscillator heard on this channel (the usual case with the pans apart) spares
            // the other's multiply.
            if (b2 == 0.0)
                for (int i = 0; i < n; ++i)
                    samples[i] *= (float) ((a1 + b1 * cos1[i]) * a2);
            else if (b1 == 0.0)
                for (int i = 0; i < n; ++i)
                    samples[i] *= (float) (a1 * (a2 + b2 * cos2[i]));
            else
                for (int i = 0; i < n; ++i)
                    samples[i] *= (float) ((a1 + b1 * cos1[i]) * (a2 + b2 * cos2[i]));
        }

        phase1 = advancePhase (phase1, increment1, n);
        phase2 = advancePhase (phase2, increment2, n);
    }
}
