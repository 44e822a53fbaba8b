/*
 * Test helpers for the tremolo. They write and read parameters by layout index, using a table of
 * plain ranges, and they compute the expected gain in closed form, matching ReferenceTremolo. They
 * also produce a test signal that depends on the absolute sample index, so separate blocks join
 * into one continuous signal.
 */
#include "tests/support/TremoloTestSupport.h"

#include <cmath>

namespace TremoloTestSupport
{

namespace
{
    // The ranges are in plain units, indexed by the parameter's position in the processor's list.
    struct Range { double minimum, maximum; };

    // Layout order: rate1, rate2, depth1, depth2, volume1, volume2, pan1, pan2, sync1, sync2,
    // link, bypass.
    const Range ranges[] = { { 69, 160 }, { 19, 90 }, { 0, 1 }, { 0, 1 },
                             { 0, 3.1622777 }, { 0, 3.1622777 }, { -10, 10 }, { -10, 10 },
                             { 0, 1 }, { 0, 1 }, { 0, 1 }, { 0, 1 } };
}

double phaseIncrement (double speed, int sampleRate)
{
    // For example, speed 120 at 48000 Hz is 8 Hz, which gives about 0.001047 radians per sample.
    return speed * 2.0 * juce::MathConstants<double>::pi / (double) sampleRate / 15.0;
}

double closedFormGain (const Settings& s, int channel, bool mono, double phase1, double phase2)
{
    const auto depth2 = s.link ? s.depth1 : s.depth2;
    const auto volume2 = s.link ? s.volume1 : s.volume2;
    const auto pan2 = s.link ? s.pan1 : s.pan2;

    // The weights are the same as ReferenceTremolo's, and mono puts everything on channel 0.
    auto weight = [&] (double pan)
    {
        if (mono)
            return channel == 0 ? 1.0 : 0.0;
        return channel == 0 ? 0.5 - pan / 20.0 : 0.5 + pan / 20.0;
    };

    const auto w1 = weight (s.pan1), w2 = weight (pan2);
    const auto unit1 = 1.0 - w1 + w1 * s.volume1 * (1.0 - s.depth1 + s.depth1 * (1.0 + std::cos (phase1)) / 2.0);
    // As in ReferenceTremolo, volume2 scales unit 2's oscillating part a second time.
    const auto unit2 = 1.0 - w2 + w2 * volume2 * (1.0 - depth2 + volume2 * depth2 * (1.0 + std::cos (phase2)) / 2.0);
    return unit1 * unit2;
}

void setPlain (juce::AudioProcessor& processor, int index, double plainValue)
{
    const auto& range = ranges[index];
    // The plain value is mapped linearly onto the table's range and clamped. For example, rate1
    // 100 gives (100 - 69) / 91, about 0.341, and a value outside the range goes to 0 or 1.
    const auto normalised = juce::jlimit (0.0, 1.0, (plainValue - range.minimum) / (range.maximum - range.minimum));
    processor.getParameters()[index]->setValueNotifyingHost ((float) normalised);
}

void apply (juce::AudioProcessor& processor, const Settings& s)
{
    // The twelve values follow the layout order; both syncs and bypass are written as 0, and link
    // as 1 or 0.
    const double values[] = { s.rate1, s.rate2, s.depth1, s.depth2, s.volume1, s.volume2,
                              s.pan1, s.pan2, 0.0, 0.0, s.link ? 1.0 : 0.0, 0.0 };
    for (int index = 0; index < (int) std::size (values); ++index)
        setPlain (processor, index, values[index]);
}

Settings readBack (juce::AudioProcessor& processor)
{
    auto plain = [&] (int index)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        jassert (parameter != nullptr);
        // The parameter's own conversion turns the normalised float back into plain units, so
        // float rounding shows in the result.
        return (double) parameter->convertFrom0to1 (parameter->getValue());
    };

    Settings s;
    s.rate1 = plain (0);
    s.rate2 = plain (1);
    s.depth1 = plain (2);
    s.depth2 = plain (3);
    s.volume1 = plain (4);
    s.volume2 = plain (5);
    s.pan1 = plain (6);
    s.pan2 = plain (7);
    // Only the settings fields are read back, so sync and bypass are ignored.
    s.link = plain (10) != 0.0;
    return s;
}

void runMessageThread (int milliseconds)
{
    // This runs on the calling thread, which must be the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::AudioBuffer<float> makeSignal (int numChannels, int numSamples, juce::int64 first)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, (float) (0.2 + 0.7 * std::sin (0.0123 * (double) (first + i) + 1.3 * c)));
    return buffer;
}

} // namespace TremoloTestSupport
