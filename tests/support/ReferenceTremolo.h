#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The tremolo as first written: the oscillator phase restarts every block from the sample count
// times this block's increment, std::cos per sample per unit, and each gain is applied on its own
// one-sample span. It is slow on purpose: it is the yardstick the fast processor is measured and
// checked against.
class ReferenceTremolo
{
public:
    struct Settings
    {
        double rate1 = 120.0, rate2 = 60.0;
        double depth1 = 0.5, depth2 = 0.5;
        double volume1 = 1.0, volume2 = 1.0;
        double pan1 = -10.0, pan2 = 10.0;
        bool link = false;
    };

    explicit ReferenceTremolo (int rate) : sampleRate (rate) {}

    // Processes the first numInputChannels channels of the buffer in place and advances the
    // sample count by the block length.
    void process (juce::AudioBuffer<float>& buffer, int numInputChannels, const Settings& settings);

    int sampleRate;
    int sampleCounter = 0;
};
