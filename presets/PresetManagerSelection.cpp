#include "presets/PresetManager.h"

#include "presets/BoundedFileReader.h"
#include "presets/PresetIndexIDs.h"
#include "processor/MenuAudioProcessor.h"

namespace
{
    namespace ids = PresetIndexIDs;

    constexpr juce::int64 maxPresetFileSize = 1 << 20;
}

bool PresetManager::selectPreset (const juce::ValueTree& preset)
{
    // A folder node is never current: a file beside it that bears its name is not its preset.
    if (! preset.hasType (ids::preset) || ! applyPresetFile (getFileForPreset (preset)))
        return false;

    currentPreset = preset;
    dropPendingPreset();
    return true;
}

bool PresetManager::loadPresetFile (const juce::File& file)
{
    if (! applyPresetFile (file))
        return false;

    followLiveState();
    return true;
}

bool PresetManager::applyPresetFile (const juce::File& file)
{
    // A saved state is a few hundred bytes; a file far beyond that is no state of ours. Only a
    // regular file is opened: a named pipe would block the message thread. A file that changed
    // size under us was read short or long, and half a state is no state.
    const auto state = BoundedFileReader::read (file, maxPresetFileSize);

    if (! state.has_value())
        return false;

    auto* menuProcessor = dynamic_cast<morvessa::MenuAudioProcessor*> (processor);

    // Checked before anything is applied: what holds no state must not become current either.
    if (menuProcessor == nullptr || ! menuProcessor->isSavedState (state->getData(), state->getSize()))
        return false;

    menuProcessor->setStateInformation (state->getData(), (int) state->getSize());

    // After the restore, which replaced the state tree: the mark belongs on the new tree.
    getLiveStateTree().setProperty (ids::path, file.getFullPathName(), nullptr);
    return true;
}

void PresetManager::followLiveState()
{
    const auto path = getLiveStateTree()[ids::path].toString();
    dropPendingPreset();

    if (! juce::File::isAbsolutePath (path))
    {
        currentPreset = getPlaceholder();
        return;
    }

    const juce::File file (path);

    if (const auto node = findPresetForFile (file); node.isValid())
    {
        currentPreset = node;
        return;
    }

    // Kept when it already stands for this file, so that nothing that holds it sees a change.
    if (getCategoryOf (currentPreset) == noCategory && currentPreset.hasType (ids::preset)
        && currentPreset[ids::path].toString() == file.getFullPathName())
        return;

    currentPreset = makePresetNode (file);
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

    // Nothing is loaded from here on, so no preset may be shown as if it were: the placeholder
    // stands for the live state, whatever the User folder holds, and is what a save replaces.
    currentPreset = getPlaceholder();
}

juce::ValueTree PresetManager::getPlaceholder()
{
    // It has no file. It is listed only in an empty User folder: beside real presets it would be
    // a menu item, a step of previous and next, and a node that "files.xml" does not have.
    auto userRoot = getCategoryRoot (userCategory);

    for (const auto& child : userRoot)
        if (isPlaceholder (child))
            return child;

    auto placeholder = currentPreset;

    if (! isPlaceholder (placeholder) || placeholder.getParent().isValid())
    {
        placeholder = juce::ValueTree (ids::preset);
        placeholder.setProperty (ids::name, ids::placeholderName, nullptr);
    }

    if (userRoot.isValid() && userRoot.getNumChildren() == 0)
        userRoot.appendChild (placeholder, nullptr);

    return placeholder;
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
