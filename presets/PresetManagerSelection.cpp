#include "presets/PresetManager.h"

#include "presets/PresetIndexIDs.h"
#include "processor/MenuAudioProcessor.h"

#include <limits>

namespace ids = PresetIndexIDs;

void PresetManager::selectPreset (const juce::ValueTree& preset)
{
    currentPreset = preset;
    pendingPreset = {};
    pendingNameRejected = false;

    const auto file = getFileForPreset (currentPreset);

    if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
        loadPresetFile (file);
}

void PresetManager::loadPresetFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    // The processor takes the size as an int; a larger file is no state of ours.
    if (file.getSize() > (juce::int64) std::numeric_limits<int>::max())
        return;

    juce::MemoryBlock state;

    {
        juce::FileInputStream stream (file);

        if (! stream.openedOk())
            return;

        stream.readIntoMemoryBlock (state);
    }

    // A file that changed size under us was read short or long: half a state is no state.
    if ((juce::int64) state.getSize() != file.getSize())
        return;

    auto* menuProcessor = dynamic_cast<morvessa::MenuAudioProcessor*> (processor);

    if (menuProcessor == nullptr)
        return;

    menuProcessor->setStateInformation (state.getData(), (int) state.getSize());

    // After the restore, which replaced the state tree: the mark belongs on the new tree.
    menuProcessor->getValueTreeState().state.setProperty (ids::path, file.getFullPathName(), nullptr);
}

void PresetManager::selectInitialPreset()
{
    pendingPreset = {};
    pendingNameRejected = false;

    const auto factoryRoot = getCategoryRoot (factoryCategory);

    if (factoryRoot.isValid() && factoryRoot.getNumChildren() > 0)
    {
        const auto defaultPreset = findDefaultPreset();

        if (defaultPreset.isValid())
            selectPreset (defaultPreset);

        return;
    }

    auto userRoot = getCategoryRoot (userCategory);

    if (userRoot.isValid() && userRoot.getNumChildren() > 0)
    {
        currentPreset = userRoot.getChild (0);
        return;
    }

    // Something to show and to save over while there is no preset at all; it has no file.
    juce::ValueTree placeholder (ids::preset);
    placeholder.setProperty (ids::name, ids::placeholderName, nullptr);

    if (userRoot.isValid())
        userRoot.appendChild (placeholder, nullptr);

    currentPreset = placeholder;
}

void PresetManager::copyStateToBothSlots()
{
    slotA.reset();
    processor->getStateInformation (slotA);
    slotB = slotA;
}
