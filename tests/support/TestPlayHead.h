#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// A play head for driving a processor directly: it reports a position, with a tempo when one is
// set, and advances by the samples the test says it played.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    explicit TestPlayHead (std::optional<double> bpm = std::nullopt) : tempo (bpm) {}

    juce::Optional<PositionInfo> getPosition() const override;

    std::optional<double> tempo;
    juce::int64 timeInSamples = 0;
};
