#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>

// One unit's speed under tempo sync. The audio thread takes a new tempo into the speed at once
// and hands the parameter write (host notification, state tree, editor) to the message thread
// through a single atomic slot, so that the audio thread never runs the parameter's listeners,
// which lock and post messages. Until the message thread has written it, the handed-over speed
// is the one in effect; a write that anyone else makes to the parameter meanwhile wins over it,
// as it would had the synced speed been written at once.
class SyncedSpeed : private juce::AudioProcessorParameter::Listener
{
public:
    SyncedSpeed (juce::RangedAudioParameter& rateParameter, const std::atomic<float>& rawRate);
    ~SyncedSpeed() override;

    // Audio thread: the speed for this block. With sync on, a tempo whose integer part differs
    // from the speed's is taken whole (the parameter's range clamps it) and handed over, unless
    // the speed already holds that value.
    double speedForBlock (bool synced, double tempo) noexcept;

    // Message thread: writes a handed-over speed into the parameter, notifying the host, unless
    // the parameter already holds it.
    void deliver();

    // The handed-over speed that the parameter does not hold yet, for saving it with the state.
    std::optional<double> pendingSpeed() const noexcept;

    // Drops a handed-over speed: a state restored after it takes precedence.
    void discard() noexcept;

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}

    double speedInEffect() const noexcept;

    // The plain value the parameter state holds after the parameter has been written with this
    // normalised value; the audio thread uses exactly that, so its audio does not change when
    // the message thread catches up.
    double plainValueAfterWriting (float normalised) const noexcept;

    static constexpr float nothingPending = -1.0f;

    juce::RangedAudioParameter& rate;
    const std::atomic<float>& raw;
    std::atomic<float> pendingNormalised { nothingPending };
    std::atomic<bool> delivering { false };

    JUCE_DECLARE_NON_COPYABLE (SyncedSpeed)
};
