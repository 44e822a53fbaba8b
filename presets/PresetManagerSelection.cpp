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
    dropPendingPreset();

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
    dropPendingPreset();

    const auto factoryRoot = getCategoryRoot (factoryCategory);

    if (factoryRoot.isValid() && factoryRoot.getNumChildren() > 0)
    {
        const auto defaultPreset = findDefaultPreset();

        if (defaultPreset.isValid())
            selectPreset (defaultPreset);

        return;
    }

    auto userRoot = getCategoryRoot (userCategory);

    // Nothing is loaded from here on, so no preset may be shown as if it were: the placeholder
    // stands for the live state, whatever the User folder holds, and is what a save replaces.
    // It has no file. It is listed only in an empty User folder: beside real presets it would be
    // a menu item, a step of previous and next, and a node that "files.xml" does not have.
    juce::ValueTree placeholder (ids::preset);
    placeholder.setProperty (ids::name, ids::placeholderName, nullptr);

    if (userRoot.isValid() && userRoot.getNumChildren() == 0)
        userRoot.appendChild (placeholder, nullptr);

    currentPreset = placeholder;
}

bool PresetManager::isPlaceholder (const juce::ValueTree& node)
{
    // A preset file of that name found on disk has a path.
    return node.hasType (ids::preset) && node[ids::name].toString() == ids::placeholderName && ! node.hasProperty (ids::path);
}

void PresetManager::copyStateToBothSlots()
{
    slotA.reset();
    processor->getStateInformation (slotA);
    slotB = slotA;
}
