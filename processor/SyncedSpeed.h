#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// One unit's speed under tempo sync, taken on the audio thread.
//
// A new synced speed is written into its parameter right there, in the block that takes it, and
// nowhere else. From the audio thread JUCE's VST3 wrapper does not call the host: it queues the
// change and hands it over as an output parameter change at the end of the same process call,
// which is how VST3 has a processor tell its host of a change. Any other thread would be worse:
// until a host attaches its run loop (a window opens) JUCE's "message thread" in a plug-in is a
// background thread of JUCE's own, and a write there calls the host's edit controller from a
// thread the host does not own. Writing at once also leaves nothing on its way: a restore, a
// host write or a knob move made afterwards simply overwrites the speed.
class SyncedSpeed
{
public:
    SyncedSpeed (juce::RangedAudioParameter& rateParameter, const std::atomic<float>& rawRate);

    // How far, in BPM, a tempo must lie from the speed before it is taken.
    static constexpr double minimumChange = 0.5;

    // Audio thread: the speed for this block. With sync on, a tempo whose integer part differs
    // from the speed's and that lies at least minimumChange from it is taken whole (the
    // parameter's range clamps it) and written into the parameter, unless the parameter already
    // holds that value. The parameter's listeners run then, on this thread; without a change
    // nothing is called, locked or allocated.
    double speedForBlock (bool synced, double tempo) noexcept;

private:
    // The plain value the parameter state holds after the parameter has been written with this
    // normalised value, so that the block runs at exactly the speed the parameter then holds.
    double plainValueAfterWriting (float normalised) const noexcept;

    juce::RangedAudioParameter& rate;
    const std::atomic<float>& raw;

    JUCE_DECLARE_NON_COPYABLE (SyncedSpeed)
};
