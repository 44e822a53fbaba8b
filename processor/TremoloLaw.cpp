#include "processor/TremoloLaw.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Per-unit factor on one channel written as a + b * cos(phi).
    struct Factor
    {
        double a = 1.0;
        double b = 0.0;
    };

    Factor unit1Factor (const TremoloLaw::Unit& u, double w) noexcept
    {
        if (u.depth <= 0.0)
            return { u.volume * w + 1.0 - w, 0.0 };
        if (u.volume <= 0.0)
            return { 1.0 - w, 0.0 };
        return { w * u.volume * (1.0 - 0.5 * u.depth) + 1.0 - w, 0.5 * w * u.volume * u.depth };
    }

    Factor unit2Factor (const TremoloLaw::Unit& u, double w) noexcept
    {
        if (u.depth <= 0.0)
            return { u.volume * w + 1.0 - w, 0.0 };
        if (u.volume <= 0.0)
            return { 1.0 - w, 0.0 };
        return { w * u.volume * (0.5 * u.volume * u.depth + 1.0 - u.depth) + 1.0 - w,
                 0.5 * w * u.volume * u.volume * u.depth };
    }

    // The oscillators run as rotating phasors, reseeded from the exact phase at the start of
    // every chunk so that rounding cannot build up.
    constexpr int chunkSize = 256;
}

double TremoloLaw::phaseIncrementFor (double speed, int sampleRate) noexcept
{
    const auto k = (twoPi / (double) std::max (sampleRate, 1)) / 15.0;
    return speed * k;
}

double TremoloLaw::advancePhase (double phase, double increment, int numSamples) noexcept
{
    auto next = std::fmod (phase + increment * (double) numSamples, twoPi);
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
    const bool isMono = numChannels == 1;
    const int numGainChannels = std::min (numChannels, 2);

    Factor f1[2], f2[2];
    bool modulated = false;
    for (int c = 0; c < numGainChannels; ++c)
    {
        f1[c] = unit1Factor (unit1, weightFor (unit1.pan, c, isMono));
        f2[c] = unit2Factor (unit2, weightFor (unit2.pan, c, isMono));
        modulated = modulated || f1[c].b != 0.0 || f2[c].b != 0.0;
    }

    const auto cosStep1 = std::cos (unit1.phaseIncrement), sinStep1 = std::sin (unit1.phaseIncrement);
    const auto cosStep2 = std::cos (unit2.phaseIncrement), sinStep2 = std::sin (unit2.phaseIncrement);

    double cos1[chunkSize], cos2[chunkSize];
    float gains[chunkSize];

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);

        if (modulated)
        {
            auto c1 = std::cos (phase1), s1 = std::sin (phase1);
            auto c2 = std::cos (phase2), s2 = std::sin (phase2);

            for (int i = 0; i < n; ++i)
            {
                cos1[i] = c1;
                cos2[i] = c2;
                const auto nc1 = c1 * cosStep1 - s1 * sinStep1;
                s1 = s1 * cosStep1 + c1 * sinStep1;
                c1 = nc1;
                const auto nc2 = c2 * cosStep2 - s2 * sinStep2;
                s2 = s2 * cosStep2 + c2 * sinStep2;
                c2 = nc2;
            }
        }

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

            for (int i = 0; i < n; ++i)
                gains[i] = (float) ((a1 + b1 * cos1[i]) * (a2 + b2 * cos2[i]));

            for (int i = 0; i < n; ++i)
                samples[i] *= gains[i];
        }

        phase1 = advancePhase (phase1, unit1.phaseIncrement, n);
        phase2 = advancePhase (phase2, unit2.phaseIncrement, n);
    }
}
