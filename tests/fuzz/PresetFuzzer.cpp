// Preset files as anyone may put them in a preset folder, selected from the preset menu: whatever
// the bytes, the selection ends, applies the file and marks its path, leaves every parameter
// finite, and what the processor then saves restores to the same values.
#include "tests/fuzz/FuzzSession.h"
#include "tests/fuzz/RestoreChecks.h"

#include "presets/PresetManager.h"

namespace
{
    const juce::String presetName { "Fuzzed.preset" };

    // Far above what libFuzzer hands over unless told otherwise; the store refuses bigger files.
    constexpr size_t maximumPresetFileSize = 1 << 20;

    struct PresetTarget
    {
        PresetTarget()
        {
            processor.getStateInformation (initialState);
            node = processor.presetManager->getCategoryRoot (PresetManager::userCategory)
                       .getChildWithProperty ("name", presetName);

            if (! node.isValid())
                RestoreChecks::fail ("the index has no node for " + file.getFullPathName());
        }

        // The file is there before the processor is built, so that its index lists it.
        static juce::File makeFile (const FuzzSession& session)
        {
            auto file = session.getFolders().getUserPresetFolder().getChildFile (presetName);
            FuzzSession::writeFile (file, nullptr, 0);
            return file;
        }

        FuzzSession session;
        juce::File file = makeFile (session);
        UndalorAudioProcessor processor;
        UndalorAudioProcessor scratch;
        juce::MemoryBlock initialState;
        juce::ValueTree node;
    };
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSession::stateOf<PresetTarget>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& t = FuzzSession::stateOf<PresetTarget>();
    auto& manager = *t.processor.presetManager;

    // Every input starts from the same state, so that a finding replays from its input alone.
    t.processor.setStateInformation (t.initialState.getData(), (int) t.initialState.getSize());
    FuzzSession::writeFile (t.file, data, size);
    manager.stateRestored = false;

    manager.selectPreset (t.node);

    if (size <= maximumPresetFileSize)
    {
        if (! manager.stateRestored)
            RestoreChecks::fail ("the preset file was not applied");

        if (t.processor.parameters.state.getProperty ("path").toString() != t.file.getFullPathName())
            RestoreChecks::fail ("the state does not name the preset file it was loaded from");
    }

    RestoreChecks::requireFiniteParameters (t.processor);
    RestoreChecks::requireSaveRestoresItsValues (t.processor, t.scratch);
    return 0;
}
