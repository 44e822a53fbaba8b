#include "presets/PresetManager.h"

#include "presets/PresetIndexIDs.h"

namespace
{
    namespace ids = PresetIndexIDs;

    // The longest start of the text that takes at most the given number of UTF-8 bytes; a
    // character is never split.
    juce::String startWithinBytes (const juce::String& text, int maximumBytes)
    {
        int bytes = 0, characters = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            bytes += (int) juce::CharPointer_UTF8::getBytesRequiredFor (p.getAndAdvance());

            if (bytes > maximumBytes)
                break;

            ++characters;
        }

        return text.substring (0, characters);
    }

    // Beside the target, hidden, and named after it only as far as the name leaves room: a name
    // that fits the file system must not fail because its temporary file's name is longer. The
    // folder scan knows these names as the leftovers of an interrupted save.
    juce::File temporaryFileFor (const juce::File& target)
    {
        const auto suffix = "_temp" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
        const auto extension = target.getFileExtension();

        // The leading dot, and a few digits that getNonexistentChildFile adds when the name is taken.
        const auto room = PresetManager::maximumFileNameBytes - 1 - suffix.length()
                            - (int) extension.getNumBytesAsUTF8() - 4;

        return target.getParentDirectory()
                     .getNonexistentChildFile ("." + startWithinBytes (target.getFileNameWithoutExtension(), juce::jmax (0, room)) + suffix,
                                               extension, false);
    }

    // Writes beside the target and renames into place, and unlike File::replaceWithData tells
    // whether every byte reached the disk.
    bool writeWholeFile (const juce::File& file, const juce::MemoryBlock& data)
    {
        if (file.isDirectory())
            return false;

        juce::TemporaryFile temporary (file, temporaryFileFor (file));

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

    // What a file name cannot hold: the separators (a backslash is an ordinary character on
    // POSIX) and control characters; Windows refuses a few characters more. Everything else a
    // user types stays, or two names would share one file.
    juce::String unwantedCharacters (PresetManager::FileNameRules rules)
    {
        juce::String characters (rules == PresetManager::FileNameRules::windows ? "/\\<>:\"|?*" : "/");

        for (juce::juce_wchar c = 1; c < 32; ++c)
            characters += juce::String::charToString (c);

        return characters + juce::String::charToString (127);
    }

    // Windows gives these names to devices, with any extension and in any letter case: no file
    // can have one. The length of the reserved word at the start of the name, or 0.
    int reservedWordLength (const juce::String& name)
    {
        const auto word = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

        if (word == "CON" || word == "PRN" || word == "AUX" || word == "NUL")
            return word.length();

        const bool numberedPort = word.length() == 4 && (word.startsWith ("COM") || word.startsWith ("LPT"))
                                    && word[3] >= '1' && word[3] <= '9';
        return numberedPort ? 4 : 0;
    }

    // Whether two paths name the same file, as the file system compares names.
    bool isSamePath (const juce::var& first, const juce::var& second)
    {
        const auto a = first.toString();
        const auto b = second.toString();
        return juce::File::areFileNamesCaseSensitive() ? a == b : a.equalsIgnoreCase (b);
    }
}

juce::String PresetManager::makeLegalPresetName (const juce::String& name, FileNameRules rules)
{
    // Room for ".preset" after the name.
    const auto cut = [] (const juce::String& text)
    {
        return startWithinBytes (text, maximumFileNameBytes - (int) ids::presetExtension.getNumBytesAsUTF8()).trimEnd();
    };

    // No leading dot: ".." must not climb out of the folder, and ".name" would make a hidden file.
    auto legal = cut (name.removeCharacters (unwantedCharacters (rules))
                          .trim()
                          .trimCharactersAtStart (".")
                          .trim());

    // After the cut, which could leave a reserved word alone; the mark keeps it readable.
    if (rules == FileNameRules::windows)
        if (const auto length = reservedWordLength (legal); length > 0)
            legal = cut (legal.substring (0, length) + "_" + legal.substring (length));

    return legal;
}

void PresetManager::prepareNewPreset (const juce::String& name)
{
    prepareNewPreset (name, {});
}

void PresetManager::prepareNewPreset (const juce::String& name, const juce::File& folder)
{
    const auto legalName = makeLegalPresetName (name);

    dropPendingPreset();
    pendingNameRejected = legalName.isEmpty();

    if (pendingNameRejected)
        return;

    // Without a folder of its own, the name's file beside the current user preset, or in the
    // User folder: savePreset overwrites the current preset in place only when this is its file.
    const auto target = getFileInDirectory (folder == juce::File() ? getFolderForNewPreset() : folder, legalName);

    pendingPreset = juce::ValueTree (ids::preset);
    pendingPreset.setProperty (ids::name, legalName, nullptr);
    pendingPreset.setProperty (ids::path, target.getFullPathName(), nullptr);
}

void PresetManager::dropPendingPreset()
{
    pendingPreset = {};
    pendingNameRejected = false;
}

bool PresetManager::savesAsNewPreset() const
{
    // A current preset outside the index has no file of its own, so it is never the target.
    return pendingPreset.isValid() && juce::File (pendingPreset[ids::path].toString()) != getFileForPreset (currentPreset);
}

juce::File PresetManager::getFolderForNewPreset() const
{
    return getCurrentCategory() == userCategory ? getFileForPreset (currentPreset).getParentDirectory() : getFolder (3);
}

std::optional<PresetManager::PlaceInCategory> PresetManager::getPlaceInCategory (const juce::File& directory) const
{
    for (int category = factoryCategory; category <= userCategory; ++category)
    {
        const auto categoryFolder = getFolder (category + 1);
        PlaceInCategory place { category, {} };
        auto d = directory;

        for (; d.isAChildOf (categoryFolder); d = d.getParentDirectory())
        {
            if (d.getFileName().containsOnly ("."))
                break;

            place.folderNames.insert (0, d.getFileName());
        }

        if (d == categoryFolder)
            return place;
    }

    return std::nullopt;
}

juce::ValueTree PresetManager::getOrAddFolderNode (const PlaceInCategory& place)
{
    auto node = getCategoryRoot (place.category);

    for (const auto& folderName : place.folderNames)
    {
        if (! node.isValid())
            break;

        juce::ValueTree child;

        for (const auto& candidate : node)
        {
            if (candidate.hasType (ids::presets) && isSamePath (candidate[ids::name], folderName))
            {
                child = candidate;
                break;
            }
        }

        if (! child.isValid())
        {
            child = juce::ValueTree (ids::presets);
            child.setProperty (ids::name, folderName, nullptr);
            node.appendChild (child, nullptr);
            orderFolder (node);
        }

        node = child;
    }

    return node;
}

juce::File PresetManager::getFileToSave() const
{
    if (pendingNameRejected)
        return {};

    if (! savesAsNewPreset())
        return getFileForPreset (currentPreset);

    return juce::File (pendingPreset[ids::path].toString());
}

juce::File PresetManager::getSuggestedFileToSave() const
{
    if (pendingPreset.isValid())
        return getFileToSave();

    if (getCurrentCategory() == userCategory)
        return getFileForPreset (currentPreset);

    // A Factory or Artists preset is saved as a user preset of its name.
    return getFileInDirectory (getFolder (3), getPresetName (currentPreset));
}

bool PresetManager::savePreset()
{
    if (pendingNameRejected)
    {
        pendingNameRejected = false;
        return false;
    }

    const auto file = getFileToSave();
    const bool placesNewPreset = savesAsNewPreset();

    // Nothing prepared, and a current preset without a file of its own: there is nothing to write.
    if (file == juce::File())
        return false;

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

    if (! writeWholeFile (file, slot))
    {
        // Nothing may claim a preset that is not on disk; the prepared preset stays, to try again.
        if (state.isValid() && previousStatePath.isVoid())
            state.removeProperty (ids::path, nullptr);
        else if (state.isValid())
            state.setProperty (ids::path, previousStatePath, nullptr);

        slot.reset();
        processor->getStateInformation (slot);
        return false;
    }

    if (placesNewPreset)
    {
        placePendingPreset (file);
        followLiveState();
    }

    return true;
}

void PresetManager::placePendingPreset (const juce::File& written)
{
    const auto place = getPlaceInCategory (written.getParentDirectory());

    // A copy the user put outside the preset folders: the index lists those folders only.
    if (! place.has_value())
    {
        dropPendingPreset();
        return;
    }

    auto folder = getOrAddFolderNode (*place);

    // The node names the file it is written to, so that a state restored later finds it.
    pendingPreset.setProperty (ids::path, written.getFullPathName(), nullptr);

    // The node of a file being overwritten goes, so that no file is listed twice; the
    // placeholder, which has no file, gives its place to the saved preset. Where letter case
    // makes names different, a name differing in case only is another file.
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

    if (isPlaceholder (currentPreset))
        currentPreset.getParent().removeChild (currentPreset, nullptr);

    // The default preset's own file, written again, is still the default preset.
    if (folder == getCategoryRoot (factoryCategory) && written.getFileName() == defaultPresetName + ids::presetExtension)
        pendingPreset.setProperty (ids::name, written.getFileName(), nullptr);

    if (folder.isValid())
    {
        folder.appendChild (pendingPreset, nullptr);
        orderFolder (folder);
    }

    dropPendingPreset();
}

juce::File PresetManager::getFileToDelete() const
{
    if (getCurrentCategory() != userCategory)
        return {};

    const auto file = getFileForPreset (currentPreset);
    return file.existsAsFile() ? file : juce::File();
}

void PresetManager::deleteCurrentPreset()
{
    const auto userRoot = getCategoryRoot (userCategory);

    // Factory and Artists presets, the User root itself and detached nodes are never deleted.
    if (! userRoot.isValid() || ! currentPreset.isAChildOf (userRoot))
        return;

    const auto deleted = currentPreset;
    const auto file = getFileForPreset (deleted);

    if (file.existsAsFile())
        file.deleteFile();

    // The values stay, but no file holds them any more.
    if (auto state = getLiveStateTree(); state[ids::path].toString() == file.getFullPathName())
        state.removeProperty (ids::path, nullptr);

    auto parent = deleted.getParent();

    if (parent.isValid())
        parent.removeChild (deleted, nullptr);

    loadIndex();
    selectInitialPreset();

    // Without a default preset to load, the deleted preset must not stay current.
    if (currentPreset == deleted)
        followLiveState();
}
