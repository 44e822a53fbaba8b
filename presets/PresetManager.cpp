#include "presets/PresetManager.h"

#include "presets/BoundedFileReader.h"
#include "presets/NativePath.h"
#include "presets/PresetComparator.h"
#include "presets/PresetIndexIDs.h"
#include "processor/XmlTextReader.h"

#include <filesystem>
#include <set>
#include <utility>
#include <vector>

namespace
{
    namespace ids = PresetIndexIDs;

    using FolderKey = std::filesystem::path::string_type;

    // Two paths that reach the same folder through links give the same key.
    FolderKey folderKey (const juce::File& folder)
    {
        const auto path = toNativePath (folder);
        std::error_code error;
        const auto canonical = std::filesystem::canonical (path, error);
        return error ? path.native() : canonical.native();
    }

    // The index file's document element, or nothing when the file cannot be read, is too big,
    // is not XML or is refused by the reader (a DTD, deep nesting, a tag too long...): the caller
    // rebuilds the index from the folders for all of these alike. Only the document element is
    // kept, since a fresh scan replaces everything below it; the whole text is still checked.
    std::unique_ptr<juce::XmlElement> parseIndexFile (const juce::File& file)
    {
        // The file is shared by every instance (and on Windows every user), so nothing bigger is
        // read at all. Nor is anything but a regular file, whose opening could block the
        // instance being built.
        const auto bytes = BoundedFileReader::read (file, PresetManager::maximumIndexFileSize);

        if (! bytes.has_value())
            return {};

        return XmlTextReader::parse (static_cast<const char*> (bytes->getData()), bytes->getSize(),
                                     (size_t) PresetManager::maximumIndexFileSize);
    }

    // The leftover of a save that was interrupted before its rename: a hidden file named
    // ".<name>_temp<hex>" (juce::TemporaryFile beside the target, with a number appended when
    // that name was taken). It holds a state that never became a preset.
    bool isStoreTemporaryFile (const juce::File& file)
    {
        const auto name = file.getFileNameWithoutExtension();

        if (! name.startsWithChar ('.'))
            return false;

        const auto tail = name.fromLastOccurrenceOf ("_temp", false, false);

        if (tail.length() == name.length() || tail.isEmpty())
            return false;

        const auto hex = tail.upToFirstOccurrenceOf ("_", false, false);
        const auto number = tail.fromFirstOccurrenceOf ("_", false, false);
        return hex.isNotEmpty() && hex.containsOnly ("0123456789abcdefABCDEF")
                 && (hex.length() == tail.length() || (number.isNotEmpty() && number.containsOnly ("0123456789")));
    }

    // One scan of a category folder. Every real folder is scanned at most once, so links that
    // lead back to an ancestor cannot make it endless and links that reach one folder many ways
    // cannot make it explode. Links are followed only after every folder reachable without one:
    // a folder then appears at its own place, and under a link only when that is its only way in.
    class FolderScan
    {
    public:
        juce::ValueTree scanWithLinks (const juce::File& folder)
        {
            auto root = scan (folder);

            // Grows while it is worked off: a linked folder may hold links of its own.
            for (size_t i = 0; i < deferredLinks.size(); ++i)
            {
                auto [parent, link] = deferredLinks[i];
                auto child = scan (link);

                if (child.isValid())
                {
                    parent.appendChild (child, nullptr);
                    sortChildren (parent);
                }
            }

            return root;
        }

    private:
        // Answers an invalid tree for a folder that was scanned already.
        juce::ValueTree scan (const juce::File& folder)
        {
            if (! scanned.insert (folderKey (folder)).second)
                return {};

            juce::StringArray folderPaths, linkPaths, presetPaths;

            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*",
                                                                    juce::File::findFilesAndDirectories))
            {
                const auto& file = entry.getFile();

                if (entry.isDirectory())
                    (file.isSymbolicLink() ? linkPaths : folderPaths).add (file.getFullPathName());
                else if (file.hasFileExtension ("preset") && ! isStoreTemporaryFile (file))
                    presetPaths.add (file.getFullPathName());
            }

            folderPaths.sortNatural();
            linkPaths.sortNatural();
            presetPaths.sortNatural();

            juce::ValueTree node (ids::presets);
            node.setProperty (ids::name, folder.getFileName(), nullptr);

            for (const auto& path : folderPaths)
            {
                auto child = scan (juce::File (path));

                if (child.isValid())
                    node.appendChild (child, nullptr);
            }

            for (const auto& path : linkPaths)
                deferredLinks.emplace_back (node, juce::File (path));

            for (const auto& path : presetPaths)
                node.appendChild (PresetManager::makePresetNode (juce::File (path)), nullptr);

            sortChildren (node);
            return node;
        }

        static void sortChildren (juce::ValueTree& node)
        {
            PresetComparator comparator;
            node.sort (comparator, nullptr, false);
        }

        std::set<FolderKey> scanned;
        std::vector<std::pair<juce::ValueTree, juce::File>> deferredLinks;
    };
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

    // The scan has sorted every folder already.
    putDefaultPresetFirst (getCategoryRoot (factoryCategory));
    writeIndex();
}

void PresetManager::orderFolder (juce::ValueTree folder) const
{
    PresetComparator comparator;
    folder.sort (comparator, nullptr, false);
    putDefaultPresetFirst (folder);
}

void PresetManager::putDefaultPresetFirst (juce::ValueTree folder) const
{
    if (folder.isValid() && folder == getCategoryRoot (factoryCategory))
        if (const auto defaultPreset = findDefaultPreset(); defaultPreset.isValid())
            folder.moveChild (folder.indexOf (defaultPreset), 0, nullptr);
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
    return FolderScan().scanWithLinks (folder);
}

void PresetManager::writeIndex()
{
    const auto indexFile = getFolder (0).getChildFile (ids::indexFileName);

    // A common data folder that cannot be written (an installer's read-only folder) must not
    // cost the index just scanned: only the copy on disk is missing then.
    if (! indexFile.existsAsFile())
        if (indexFile.create().wasOk() || ! presetIndex.isValid())
            presetIndex = juce::ValueTree (ids::files);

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

juce::ValueTree PresetManager::makePresetNode (const juce::File& file)
{
    juce::ValueTree preset (ids::preset);
    preset.setProperty (ids::name, file.getFileName(), nullptr);
    preset.setProperty (ids::path, file.getFullPathName(), nullptr);
    return preset;
}

juce::ValueTree PresetManager::findDefaultPreset() const
{
    return getCategoryRoot (factoryCategory).getChildWithProperty (ids::name,
                                                                   defaultPresetName + ids::presetExtension);
}
