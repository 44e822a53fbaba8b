/*
 * Reports a position that is always playing, at the sample time the test sets.
 */
#include "tests/support/TestPlayHead.h"

juce::Optional<juce::AudioPlayHead::PositionInfo> TestPlayHead::getPosition() const
{
    PositionInfo position;
    position.setTimeInSamples (timeInSamples);
    position.setIsPlaying (true);
    // The tempo is left out when none is set, so the processor sees no BPM at all.
    if (tempo.has_value())
        position.setBpm (*tempo);
    return position;
}
