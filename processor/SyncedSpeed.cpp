#include "processor/SyncedSpeed.h"

#include <cmath>

SyncedSpeed::SyncedSpeed (juce::RangedAudioParameter& rateParameter, const std::atomic<float>& rawRate)
    : rate (rateParameter), raw (rawRate)
{
    static_assert (std::atomic<float>::is_always_lock_free);
}

double SyncedSpeed::plainValueAfterWriting (float normalised) const noexcept
{
    // The parameter stores the plain value, and the parameter state reads it back through the
    // parameter's normalised value.
    return (double) rate.convertFrom0to1 (rate.convertTo0to1 (rate.convertFrom0to1 (normalised)));
}

double SyncedSpeed::speedForBlock (bool synced, double tempo) noexcept
{
    // A tempo that jitters across a whole number (a network session, an external clock) would
    // otherwise be written, and recorded by a host writing automation, in every block.
    const auto current = (double) raw.load();
    if (! synced || std::trunc (current) == std::trunc (tempo) || std::abs (tempo - current) < minimumChange)
        return current;

    const auto normalised = rate.convertTo0to1 ((float) tempo);
    const auto speed = plainValueAfterWriting (normalised);

    // A tempo outside the range keeps differing from the clamped speed; writing the same value
    // again would tell the host of a change in every block.
    if (speed != current)
        rate.setValueNotifyingHost (normalised);

    return speed;
}
