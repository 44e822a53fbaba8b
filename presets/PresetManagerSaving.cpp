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

    // What this system cannot hold in a file name: its separators (a backslash is an ordinary
    // character on POSIX) and control characters; Windows refuses a few characters more.
    // Everything else a user types stays, or two names would share one file.
    juce::String unwantedCharacters()
    {
       #if JUCE_WINDOWS
        juce::String characters ("/\\<>:\"|?*");
       #else
        juce::String characters ("/");
       #endif

        for (juce::juce_wchar c = 1; c < 32; ++c)
            characters += juce::String::charToString (c);

        return characters + juce::String::charToString (127);
    }

    // Whether two paths name the same file, as the file system compares names.
    bool isSamePath (const juce::var& first, const juce::var& second)
    {
        const auto a = first.toString();
        const auto b = second.toString();
        return juce::File::areFileNamesCaseSensitive() ? a == b : a.equalsIgnoreCase (b);
    }
}

juce::String PresetManager::makeLegalPresetName (const juce::String& name)
{
    static const auto unwanted = unwantedCharacters();

    // No leading dot: ".." must not climb out of the folder, and ".name" would make a hidden file.
    return name.removeCharacters (unwanted)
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

    // The name's own file beside the current preset's: savePreset overwrites the current preset
    // in place when this is its file.
    const auto target = getFileInFolder (currentPreset.getParent(), getCategoryOf (currentPreset), legalName);

    pendingPreset = juce::ValueTree (ids::preset);
    pendingPreset.setProperty (ids::name, legalName, nullptr);
    pendingPreset.setProperty (ids::path, target.getFullPathName(), nullptr);
}

bool PresetManager::savesAsNewPreset() const
{
    return pendingPreset.isValid() && ! isSamePath (pendingPreset[ids::path], currentPreset[ids::path]);
}

juce::ValueTree PresetManager::getFolderForNewPreset() const
{
    const auto userRoot = getCategoryRoot (userCategory);
    const bool currentIsUserPreset = userRoot.isValid() && currentPreset.isAChildOf (userRoot);
    return currentIsUserPreset ? currentPreset.getParent() : userRoot;
}

juce::File PresetManager::getFileToSave() const
{
    if (pendingNameRejected)
        return {};

    if (! savesAsNewPreset())
        return getFileForPreset (currentPreset);

    return getFileInFolder (getFolderForNewPreset(), userCategory, pendingPreset[ids::name]);
}

bool PresetManager::savePreset()
{
    if (pendingNameRejected)
    {
        pendingNameRejected = false;
        return false;
    }

    // Everything needed to put the index and the state back when the file cannot be written.
    const auto previousCurrent = currentPreset;
    const auto previousPending = pendingPreset;
    const auto previousPendingPath = pendingPreset[ids::path];
    juce::ValueTree folder;
    juce::Array<juce::ValueTree> previousChildren;

    if (savesAsNewPreset())
    {
        folder = getFolderForNewPreset();

        for (const auto& child : folder)
            previousChildren.add (child);

        // The node names the file it is written to, so that a state restored later finds it.
        pendingPreset.setProperty (ids::path, getFileToSave().getFullPathName(), nullptr);

        // The node of a file being overwritten goes, so that no file is listed twice. Where
        // letter case makes names different, a name differing in case only is another file.
        juce::ValueTree replaced;

        for (const auto& child : folder)
        {
            if (isSamePath (child[ids::path], pendingPreset[ids::path]))
            {
                replaced = child;
                break;
            }
        }

        if (replaced.isValid())
            folder.removeChild (replaced, nullptr);
        else if (currentPreset[ids::name].toString() == ids::placeholderName)
            folder.removeChild (currentPreset, nullptr);

        if (folder.isValid())
        {
            folder.appendChild (pendingPreset, nullptr);
            PresetComparator comparator;
            folder.sort (comparator, nullptr, false);
        }

        currentPreset = pendingPreset;
        pendingPreset = {};
    }

    const auto file = getFileForPreset (currentPreset);

    // The temporary file is made beside the target, so the folder has to be there first.
    file.getParentDirectory().createDirectory();

    // The state names the file it is saved as: a restored session and the compare slots then
    // show this preset, not the one loaded before.
    auto state = getLiveStateTree();
    const auto previousStatePath = state[ids::path];

    if (state.isValid())
        state.setProperty (ids::path, file.getFullPathName(), nullptr);

    auto& slot = activeSlot != 0 ? slotB : slotA;
    slot.reset();
    processor->getStateInformation (slot);

    if (writeWholeFile (file, slot))
        return true;

    // Nothing may claim a preset that is not on disk: undo the placement and the state's path.
    if (folder.isValid())
    {
        folder.removeAllChildren (nullptr);

        for (const auto& child : previousChildren)
            folder.appendChild (child, nullptr);
    }

    currentPreset = previousCurrent;
    pendingPreset = previousPending;

    if (pendingPreset.isValid())
        pendingPreset.setProperty (ids::path, previousPendingPath, nullptr);

    if (state.isValid() && previousStatePath.isVoid())
        state.removeProperty (ids::path, nullptr);
    else if (state.isValid())
        state.setProperty (ids::path, previousStatePath, nullptr);

    slot.reset();
    processor->getStateInformation (slot);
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
