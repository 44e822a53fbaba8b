// Preset files as anyone may put them in a preset folder, selected from the preset menu: whatever
// the bytes, the selection ends; a file that holds a saved state is applied, current and marked
// as loaded, any other changes nothing; every parameter stays finite, and what the processor then
// saves restores to the same values.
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

    // Every input starts from the same state and selection, so that a finding replays from its
    // input alone.
    t.processor.setStateInformation (t.initialState.getData(), (int) t.initialState.getSize());
    manager.currentPreset = {};
    FuzzSession::writeFile (t.file, data, size);
    manager.stateRestored = false;
    const auto valuesBefore = RestoreChecks::valuesOf (t.processor);
    const auto pathBefore = t.processor.parameters.state.getProperty ("path").toString();

    const bool selected = manager.selectPreset (t.node);
    const bool holdsAState = size <= maximumPresetFileSize && t.processor.isSavedState (data, size);

    if (selected != holdsAState)
        RestoreChecks::fail (holdsAState ? "a saved state was not loaded" : "what holds no saved state was loaded");

    if (holdsAState)
    {
        if (! manager.stateRestored)
            RestoreChecks::fail ("the preset file was not applied");

        if (t.processor.parameters.state.getProperty ("path").toString() != t.file.getFullPathName())
            RestoreChecks::fail ("the state does not name the preset file it was loaded from");

        if (manager.currentPreset != t.node)
            RestoreChecks::fail ("the loaded preset is not the current one");

        // Told apart without the store's own test: a preset holds the plug-in's tree, never another.
        if (! t.processor.parameters.state.hasType ("UndalorPreset"))
            RestoreChecks::fail ("a tree of another type was loaded as a preset");
    }
    else
    {
        if (manager.stateRestored || manager.currentPreset.isValid())
            RestoreChecks::fail ("a preset that cannot be loaded changed the state or the current preset");

        if (t.processor.parameters.state.getProperty ("path").toString() != pathBefore)
            RestoreChecks::fail ("a preset that cannot be loaded is named as loaded");

        RestoreChecks::requireSameValues (valuesBefore, RestoreChecks::valuesOf (t.processor), "a preset that cannot be loaded");
    }

    RestoreChecks::requireFiniteParameters (t.processor);
    RestoreChecks::requireSaveRestoresItsValues (t.processor, t.scratch);
    return 0;
}
