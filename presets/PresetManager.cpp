#include "presets/PresetManager.h"

#include "presets/PresetComparator.h"
#include "presets/PresetIndexIDs.h"
#include "processor/XmlParseGuard.h"

#include <filesystem>
#include <set>

namespace
{
    namespace ids = PresetIndexIDs;

    using FolderKey = std::filesystem::path::string_type;

    // Two paths that reach the same folder through links give the same key.
    FolderKey folderKey (const juce::File& folder)
    {
       #if JUCE_WINDOWS
        const std::filesystem::path path (folder.getFullPathName().toWideCharPointer());
       #else
        const std::filesystem::path path (folder.getFullPathName().toStdString());
       #endif
        std::error_code error;
        const auto canonical = std::filesystem::canonical (path, error);
        return error ? path.native() : canonical.native();
    }

    // The index file parsed, or nothing when it cannot be read, is too big, is not XML or is XML
    // that JUCE's parser cannot be given safely (nesting deep enough to exhaust the stack, entity
    // declarations, a text that ends inside a character): the caller rebuilds the index from the
    // folders for all of these alike. The text is read and checked here rather than by
    // juce::XmlDocument on the file, whose parse sees no bound.
    std::unique_ptr<juce::XmlElement> parseIndexFile (const juce::File& file)
    {
        // Far more than an index of every preset a user could keep; the file is shared by every
        // instance (and on Windows every user), so nothing bigger is read at all.
        constexpr auto maximumIndexFileSize = PresetManager::maximumIndexFileSize;

        if (file.getSize() > maximumIndexFileSize)
            return {};

        juce::FileInputStream in (file);
        if (! in.openedOk())
            return {};

        juce::MemoryBlock bytes;
        in.readIntoMemoryBlock (bytes, maximumIndexFileSize + 1);
        if ((juce::int64) bytes.getSize() > maximumIndexFileSize)
            return {};

        auto* text = static_cast<const char*> (bytes.getData());
        auto size = bytes.getSize();
        if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
        {
            text += 3;
            size -= 3;
        }

        if (size == 0 || ! XmlParseGuard::isSafeToParse (text, size))
            return {};

        return juce::parseXML (juce::String::fromUTF8 (text, (int) size));
    }

    // Scans one folder unless it is already being scanned further up the current path: a link
    // back to an ancestor would otherwise make the scan endless. Any other link, one to a sibling
    // included, is scanned like a real folder, so that no folder hides another. Answers an
    // invalid tree for a link back to an ancestor.
    juce::ValueTree scanFolderOnce (const juce::File& folder, std::set<FolderKey>& ancestors)
    {
        const auto key = folderKey (folder);

        if (! ancestors.insert (key).second)
            return {};

        juce::StringArray folderPaths, presetPaths;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*",
                                                                juce::File::findFilesAndDirectories))
        {
            const auto& file = entry.getFile();

            if (entry.isDirectory())
                folderPaths.add (file.getFullPathName());
            else if (file.hasFileExtension ("preset"))
                presetPaths.add (file.getFullPathName());
        }

        folderPaths.sortNatural();
        presetPaths.sortNatural();

        juce::ValueTree node (ids::presets);
        node.setProperty (ids::name, folder.getFileName(), nullptr);

        for (const auto& path : folderPaths)
        {
            auto child = scanFolderOnce (juce::File (path), ancestors);

            if (child.isValid())
                node.appendChild (child, nullptr);
        }

        for (const auto& path : presetPaths)
        {
            juce::ValueTree preset (ids::preset);
            preset.setProperty (ids::name, juce::File (path).getFileName(), nullptr);
            preset.setProperty (ids::path, path, nullptr);
            node.appendChild (preset, nullptr);
        }

        ancestors.erase (key);

        PresetComparator comparator;
        node.sort (comparator, nullptr, false);
        return node;
    }
}

PresetManager::PresetManager (juce::AudioProcessor& processorToUse,
                              juce::File commonFolder,
                              juce::File userFolder,
                              juce::AudioProcessorValueTreeState* state,
                              juce::String defaultName,
                              juce::String code)
    : productCode (std::move (code)),
      processor (&processorToUse),
      commonDataFolder (std::move (commonFolder)),
      userPresetFolder (std::move (userFolder)),
      defaultPresetName (std::move (defaultName)),
      valueTreeState (state)
{
    loadIndex();
}

PresetManager::~PresetManager() = default;

juce::File PresetManager::getFolder (int folderId) const
{
    juce::File folder;

    switch (folderId)
    {
        case 0:  folder = commonDataFolder; break;
        case 1:  folder = getFolder (0).getChildFile ("Presets").getChildFile ("Factory"); break;
        case 2:  folder = getFolder (0).getChildFile ("Presets").getChildFile ("Artists"); break;
        case 3:  folder = userPresetFolder; break;
        default: return {};
    }

    // Anything of that name counts, a regular file included: it is not ours to replace.
    if (! folder.exists())
        folder.createDirectory();

    return folder;
}

void PresetManager::loadIndex()
{
    const auto indexFile = getFolder (0).getChildFile (ids::indexFileName);

    if (! indexFile.existsAsFile())
        writeIndex();
    else if (auto xml = parseIndexFile (indexFile))
        presetIndex = juce::ValueTree::fromXml (*xml);

    // The file's content is replaced by a fresh scan anyway, so an empty or broken file is as
    // good as a missing one; so is a file that another instance created between the test above
    // and writeIndex's own. Keeping no index instead would leave this instance, and every later
    // one that meets the same file, without presets.
    if (! presetIndex.isValid())
        presetIndex = juce::ValueTree (ids::files);

    syncIndex();
}

void PresetManager::syncIndex()
{
    const auto fresh = buildIndexFromDisk();

    if (presetIndex.isValid())
        presetIndex.copyPropertiesAndChildrenFrom (fresh, nullptr);

    auto factoryRoot = getCategoryRoot (factoryCategory);
    auto defaultPreset = findDefaultPreset();

    if (factoryRoot.isValid() && defaultPreset.isValid())
    {
        factoryRoot.removeChild (defaultPreset, nullptr);
        factoryRoot.addChild (defaultPreset, 0, nullptr);
    }

    writeIndex();
}

juce::ValueTree PresetManager::buildIndexFromDisk() const
{
    juce::ValueTree files (ids::files);

    const auto addCategory = [this, &files] (const juce::Identifier& categoryType, int folderId)
    {
        juce::ValueTree category { categoryType };
        category.appendChild (scanFolder (getFolder (folderId)), nullptr);
        files.appendChild (category, nullptr);
    };

    addCategory (ids::factory, 1);
    addCategory (ids::artists, 2);
    addCategory (ids::user, 3);
    return files;
}

juce::ValueTree PresetManager::scanFolder (const juce::File& folder)
{
    std::set<FolderKey> ancestors;
    return scanFolderOnce (folder, ancestors);
}

void PresetManager::writeIndex()
{
    const auto indexFile = getFolder (0).getChildFile (ids::indexFileName);

    if (! indexFile.existsAsFile())
    {
        indexFile.create();
        presetIndex = juce::ValueTree (ids::files);
    }

    // writeTo goes through a temporary file beside the target that is renamed into place, so
    // instances writing at the same time never leave a mixed or half-written document.
    if (presetIndex.isValid())
        if (const auto xml = presetIndex.createXml())
            xml->writeTo (indexFile);
}

juce::ValueTree PresetManager::getCategoryRoot (int category) const
{
    static const juce::Identifier* const categoryTypes[] = { &ids::factory, &ids::artists, &ids::user };

    if (category < factoryCategory || category > userCategory)
        return {};

    return presetIndex.getChildWithName (*categoryTypes[category]).getChild (0);
}

juce::ValueTree PresetManager::findDefaultPreset() const
{
    return getCategoryRoot (factoryCategory).getChildWithProperty (ids::name,
                                                                   defaultPresetName + ids::presetExtension);
}
