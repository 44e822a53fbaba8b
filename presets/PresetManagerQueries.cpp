#include "presets/PresetManager.h"

#include "presets/PresetIndexIDs.h"

namespace
{
    namespace ids = PresetIndexIDs;

    // Names in the index are file and folder names, but a node made in memory could carry
    // anything. A separator or a name of dots alone would step out of the category folder.
    // Only this platform's separators count: on POSIX a backslash is an ordinary character of
    // a file name, and the scan indexes such files under their real names.
    juce::String pathComponent (const juce::String& nodeName)
    {
       #if JUCE_WINDOWS
        static const juce::String separators ("/\\");
       #else
        static const juce::String separators ("/");
       #endif

        auto name = nodeName.removeCharacters (separators);
        return name.containsOnly (".") ? juce::String() : name;
    }
}

int PresetManager::getCategoryOf (const juce::ValueTree& node) const
{
    for (int category = factoryCategory; category <= userCategory; ++category)
    {
        const auto root = getCategoryRoot (category);

        if (root.isValid() && node.isAChildOf (root))
            return category;
    }

    return noCategory;
}

int PresetManager::getCurrentCategory() const
{
    return getCategoryOf (currentPreset);
}

juce::File PresetManager::getFileForPreset (const juce::ValueTree& node) const
{
    // The file follows from the node's place in the tree, not from its "path".
    return getFileInFolder (node.getParent(), getCategoryOf (node), node[ids::name]);
}

juce::File PresetManager::getFileInFolder (const juce::ValueTree& folderNode, int category, const juce::String& name) const
{
    auto relativePath = "/" + pathComponent (name);

    for (auto ancestor = folderNode; ancestor.hasType (ids::presets); ancestor = ancestor.getParent())
        relativePath = "/" + pathComponent (ancestor[ids::name]) + relativePath;

    const auto folderId = category == factoryCategory ? 1 : (category == artistsCategory ? 2 : 3);
    const auto folder = getFolder (folderId);
    const auto folderName = folder.getFileNameWithoutExtension();

    // Drops the leading "/" and the category root's own name, which stands for the folder.
    if (folderName.isNotEmpty())
        relativePath = relativePath.fromFirstOccurrenceOf (folderName, false, true);

    const juce::File file (folder.getFullPathName() + relativePath);

    // Appended, never put in place of the text after a dot: "Pad 2.1" is not "Pad 2".
    return file.hasFileExtension ("preset") ? file : juce::File (file.getFullPathName() + ids::presetExtension);
}

juce::ValueTree PresetManager::findPresetByPath (const juce::ValueTree& folder, const juce::String& path)
{
    if (path.isEmpty())
        return {};

    for (const auto& child : folder)
    {
        if (child.getNumChildren() > 0)
        {
            auto found = findPresetByPath (child, path);

            if (found.isValid())
                return found;
        }
        else if (child.getProperty (ids::path).toString() == path)
        {
            return child;
        }
    }

    return {};
}
