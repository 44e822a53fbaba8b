#include "presets/PresetManager.h"

#include "presets/BoundedFileReader.h"
#include "presets/PresetIndexIDs.h"
#include "processor/MenuAudioProcessor.h"

namespace
{
    namespace ids = PresetIndexIDs;

    constexpr juce::int64 maxPresetFileSize = 1 << 20;
}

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
    // A saved state is a few hundred bytes; a file far beyond that is no state of ours. Only a
    // regular file is opened: a named pipe would block the message thread. A file that changed
    // size under us was read short or long, and half a state is no state.
    const auto state = BoundedFileReader::read (file, maxPresetFileSize);

    if (! state.has_value())
        return;

    auto* menuProcessor = dynamic_cast<morvessa::MenuAudioProcessor*> (processor);

    if (menuProcessor == nullptr)
        return;

    menuProcessor->setStateInformation (state->getData(), (int) state->getSize());

    // After the restore, which replaced the state tree: the mark belongs on the new tree.
    getLiveStateTree().setProperty (ids::path, file.getFullPathName(), nullptr);
}

juce::ValueTree PresetManager::getLiveStateTree()
{
    if (auto* menuProcessor = dynamic_cast<morvessa::MenuAudioProcessor*> (processor))
        return menuProcessor->getValueTreeState().state;

    return {};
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
