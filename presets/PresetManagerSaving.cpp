#include "presets/PresetManager.h"

#include "presets/PresetComparator.h"
#include "presets/PresetIndexIDs.h"

namespace
{
    namespace ids = PresetIndexIDs;

    // Writes beside the target and renames into place, and unlike File::replaceWithData tells
    // whether every byte reached the disk.
    bool writeWholeFile (const juce::File& file, const juce::MemoryBlock& data)
    {
        if (file.isDirectory())
            return false;

        juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

        {
            juce::FileOutputStream stream (temporary.getFile());

            if (! stream.openedOk())
                return false;

            stream.write (data.getData(), data.getSize());
            stream.flush();

            if (stream.getStatus().failed())
                return false;
        }

        return temporary.overwriteTargetFileWithTemporary();
    }

    juce::String controlCharacters()
    {
        juce::String characters;

        for (juce::juce_wchar c = 1; c < 32; ++c)
            characters += juce::String::charToString (c);

        return characters + juce::String::charToString (127);
    }
}

juce::String PresetManager::makeLegalPresetName (const juce::String& name)
{
    static const auto unwanted = controlCharacters();

    // No separators (createLegalFileName drops them), no control characters, and no leading
    // dot: ".." must not climb out of the folder, and ".name" would make a hidden file.
    return juce::File::createLegalFileName (name)
               .removeCharacters (unwanted)
               .trim()
               .trimCharactersAtStart (".")
               .trim();
}

void PresetManager::prepareNewPreset (const juce::String& name)
{
    const auto legalName = makeLegalPresetName (name);

    pendingPreset = {};
    pendingNameRejected = legalName.isEmpty();

    if (pendingNameRejected)
        return;

    const auto folder = getFileForPreset (currentPreset).getParentDirectory();
    const auto target = folder.getChildFile (legalName.toLowerCase() + ids::presetExtension);

    pendingPreset = juce::ValueTree (ids::preset);
    pendingPreset.setProperty (ids::name, legalName, nullptr);
    pendingPreset.setProperty (ids::path, target.getFullPathName(), nullptr);
}

bool PresetManager::savePreset()
{
    if (pendingNameRejected)
    {
        pendingNameRejected = false;
        return false;
    }

    // Everything needed to put the index back when the file cannot be written.
    const auto previousCurrent = currentPreset;
    const auto previousPending = pendingPreset;
    juce::ValueTree target;
    juce::Array<juce::ValueTree> previousChildren;

    if (pendingPreset.isValid()
        && pendingPreset.getProperty (ids::path).toString() != currentPreset.getProperty (ids::path).toString())
    {
        const auto userRoot = getCategoryRoot (userCategory);
        const bool currentIsUserPreset = userRoot.isValid() && currentPreset.isAChildOf (userRoot);

        target = currentIsUserPreset ? currentPreset.getParent() : userRoot;

        for (const auto& child : target)
            previousChildren.add (child);

        if (currentIsUserPreset)
        {
            const auto replaced = target.getChildWithProperty (ids::path, pendingPreset.getProperty (ids::path));

            if (replaced.isValid())
                target.removeChild (replaced, nullptr);
            else if (currentPreset.getProperty (ids::name).toString() == ids::placeholderName)
                target.removeChild (currentPreset, nullptr);
        }

        if (target.isValid())
        {
            target.appendChild (pendingPreset, nullptr);
            PresetComparator comparator;
            target.sort (comparator, nullptr, false);
        }

        currentPreset = pendingPreset;
        pendingPreset = {};
    }

    const auto file = getFileForPreset (currentPreset);

    // The temporary file is made beside the target, so the folder has to be there first.
    file.getParentDirectory().createDirectory();

    auto& slot = activeSlot != 0 ? slotB : slotA;
    slot.reset();
    processor->getStateInformation (slot);

    if (writeWholeFile (file, slot))
        return true;

    // Nothing may claim a preset that is not on disk: undo the placement.
    if (target.isValid())
    {
        target.removeAllChildren (nullptr);

        for (const auto& child : previousChildren)
            target.appendChild (child, nullptr);
    }

    currentPreset = previousCurrent;
    pendingPreset = previousPending;
    return false;
}

void PresetManager::deleteCurrentPreset()
{
    const auto userRoot = getCategoryRoot (userCategory);

    // Factory and Artists presets, the User root itself and detached nodes are never deleted.
    if (! userRoot.isValid() || ! currentPreset.isAChildOf (userRoot))
        return;

    const auto file = getFileForPreset (currentPreset);

    if (file.existsAsFile())
        file.deleteFile();

    auto parent = currentPreset.getParent();

    if (parent.isValid())
        parent.removeChild (currentPreset, nullptr);

    loadIndex();
    selectInitialPreset();
}
