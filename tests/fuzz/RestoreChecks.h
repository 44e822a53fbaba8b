#pragma once

#include "processor/UndalorAudioProcessor.h"

#include <vector>

// What must hold once an outside input has reached a processor, whatever the input was. A check
// that fails says what it saw and aborts, which libFuzzer records as a finding with its input.
class RestoreChecks
{
public:
    // Every parameter holds a finite value: as a host reads it (normalised), in its own range,
    // and as the audio thread reads it.
    static void requireFiniteParameters (UndalorAudioProcessor& processor);

    // The processor's save gives every parameter a finite value and restores, in the scratch
    // instance, to the processor's values; the save of that instance restores to them again.
    // Both instances are left holding those values.
    static void requireSaveRestoresItsValues (UndalorAudioProcessor& processor, UndalorAudioProcessor& scratch);

    // The parameters' normalised values, in the layout's order.
    static std::vector<float> valuesOf (UndalorAudioProcessor& processor);

    // Values agree when they differ by no more than a float's rounding on the way through a save.
    static void requireSameValues (const std::vector<float>& expected, const std::vector<float>& actual,
                                   const juce::String& what);

    [[noreturn]] static void fail (const juce::String& message);
};
