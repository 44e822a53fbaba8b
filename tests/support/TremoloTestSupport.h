#pragma once

#include "tests/support/ReferenceTremolo.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Helpers shared by the processor and host tests: the expected gain written straight from the
// closed form, parameter writes by layout index (so they work on hosted instances too), and a
// deterministic test signal.
namespace TremoloTestSupport
{
    using Settings = ReferenceTremolo::Settings;

    // Radians per sample of an LFO at speed / 15 Hz.
    double phaseIncrement (double speed, int sampleRate);

    // The gain on channel 0 or 1 with the units at phases phase1 and phase2.
    double closedFormGain (const Settings& settings, int channel, bool mono, double phase1, double phase2);

    // Writes a plain value through the parameter at this layout index, as a host would.
    void setPlain (juce::AudioProcessor& processor, int index, double plainValue);

    // Writes all settings (and link) through the parameters; sync and bypass are switched off.
    void apply (juce::AudioProcessor& processor, const Settings& settings);

    // The plain values the processor actually holds (after the parameters' float rounding);
    // only for processors whose parameters are ranged (not hosted instances).
    Settings readBack (juce::AudioProcessor& processor);

    // Lets the message thread (the calling one) dispatch for a while, long enough for the
    // parameter state's timer to bring the parameters' values into its tree.
    void runMessageThread (int milliseconds = 100);

    // A signal that is different on every sample and channel, starting at absolute sample first.
    juce::AudioBuffer<float> makeSignal (int numChannels, int numSamples, juce::int64 first);
}
