// State blocks as a host hands them over: whatever the bytes, the restore ends, leaves every
// parameter finite, and what the processor then saves restores to the same values.
#include "tests/fuzz/FuzzSession.h"
#include "tests/fuzz/RestoreChecks.h"

#include <climits>

namespace
{
    struct StateTarget
    {
        StateTarget() { processor.getStateInformation (initialState); }

        FuzzSession session;
        UndalorAudioProcessor processor;
        UndalorAudioProcessor scratch;
        juce::MemoryBlock initialState;
    };
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSession::stateOf<StateTarget>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) INT_MAX)
        return -1;

    auto& t = FuzzSession::stateOf<StateTarget>();

    // Every input starts from the same state, so that a finding replays from its input alone.
    t.processor.setStateInformation (t.initialState.getData(), (int) t.initialState.getSize());

    t.processor.setStateInformation (data, (int) size);

    RestoreChecks::requireFiniteParameters (t.processor);
    RestoreChecks::requireSaveRestoresItsValues (t.processor, t.scratch);
    return 0;
}
