#include "processor/SyncedSpeed.h"

#include <cmath>

SyncedSpeed::SyncedSpeed (juce::RangedAudioParameter& rateParameter, const std::atomic<float>& rawRate)
    : rate (rateParameter), raw (rawRate)
{
    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
    rate.addListener (this);
}

SyncedSpeed::~SyncedSpeed()
{
    rate.removeListener (this);
}

// Runs on the thread of whoever writes the parameter: the host (often on its audio thread), a
// restored state, a knob, or this object's own delivery.
void SyncedSpeed::parameterValueChanged (int, float)
{
    if (! delivering.load())
        discard();
}

double SyncedSpeed::plainValueAfterWriting (float normalised) const noexcept
{
    // The parameter stores the plain value, and the parameter state reads it back through the
    // parameter's normalised value.
    return (double) rate.convertFrom0to1 (rate.convertTo0to1 (rate.convertFrom0to1 (normalised)));
}

double SyncedSpeed::speedInEffect() const noexcept
{
    const auto pending = pendingNormalised.load();
    return pending != nothingPending ? plainValueAfterWriting (pending) : (double) raw.load();
}

double SyncedSpeed::speedForBlock (bool synced, double tempo) noexcept
{
    const auto current = speedInEffect();
    if (! synced || std::trunc (current) == std::trunc (tempo))
        return current;

    const auto normalised = rate.convertTo0to1 ((float) tempo);
    const auto speed = plainValueAfterWriting (normalised);

    // A tempo outside the range keeps differing from the clamped speed; handing the same value
    // over again would tell the host of a change in every block.
    if (speed != current)
        pendingNormalised.store (normalised);

    return speed;
}

void SyncedSpeed::deliver()
{
    auto pending = pendingNormalised.load();
    if (pending == nothingPending)
        return;

    if (plainValueAfterWriting (pending) != (double) raw.load())
    {
        delivering = true;
        rate.setValueNotifyingHost (pending);
        delivering = false;
    }

    // Cleared only after the write, so that the audio thread and a save always find the speed
    // in one place or the other; a newer hand-off made meanwhile stays for the next delivery.
    pendingNormalised.compare_exchange_strong (pending, nothingPending);
}

std::optional<double> SyncedSpeed::pendingSpeed() const noexcept
{
    const auto pending = pendingNormalised.load();
    if (pending == nothingPending)
        return std::nullopt;
    return plainValueAfterWriting (pending);
}

void SyncedSpeed::discard() noexcept
{
    pendingNormalised.store (nothingPending);
}
