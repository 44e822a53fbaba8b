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

    juce::File withPresetExtension (const juce::File& file)
    {
        return juce::File (ids::withPresetExtension (file.getFullPathName()));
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

juce::String PresetManager::getPresetName (const juce::ValueTree& node) const
{
    // A node outside the index has no file that its place gives; one that stands for a file
    // outside the index carries that file's path.
    if (getCategoryOf (node) == noCategory)
    {
        const auto path = node[ids::path].toString();
        return juce::File::isAbsolutePath (path) ? juce::File (path).getFileNameWithoutExtension()
                                                 : ids::placeholderName.upToLastOccurrenceOf (ids::presetExtension, false, false);
    }

    return getFileForPreset (node).getFileNameWithoutExtension();
}

juce::File PresetManager::getFileInFolder (const juce::ValueTree& folderNode, int category, const juce::String& name) const
{
    // The path below the category folder, spelt by the folder nodes below the category root.
    // A node that does not lie there has no file: none outside its category's folder.
    const auto root = getCategoryRoot (category);
    juce::String relativePath = "/" + pathComponent (name);
    auto ancestor = folderNode;

    for (; ancestor.isValid() && ancestor != root && ancestor.hasType (ids::presets); ancestor = ancestor.getParent())
        relativePath = "/" + pathComponent (ancestor[ids::name]) + relativePath;

    if (! root.isValid() || ancestor != root)
        return {};

    const auto folderId = category == factoryCategory ? 1 : (category == artistsCategory ? 2 : 3);
    return withPresetExtension (juce::File (getFolder (folderId).getFullPathName() + relativePath));
}

juce::File PresetManager::getFileInDirectory (const juce::File& directory, const juce::String& name)
{
    return withPresetExtension (juce::File (directory.getFullPathName() + "/" + pathComponent (name)));
}

juce::ValueTree PresetManager::findNeighbourPreset (int direction) const
{
    return findNeighbourPreset (direction, currentPreset);
}

juce::ValueTree PresetManager::findNeighbourPreset (int direction, const juce::ValueTree& from) const
{
    // Folder nodes and presets without a file (the placeholder) are passed over: a step lands
    // only where it loads what it shows.
    const auto parent = from.getParent();

    if (direction == 0 || ! parent.isValid())
        return {};

    const int step = direction > 0 ? 1 : -1;

    for (int i = parent.indexOf (from) + step; i >= 0 && i < parent.getNumChildren(); i += step)
    {
        const auto sibling = parent.getChild (i);

        if (sibling.hasType (ids::preset) && getFileForPreset (sibling).existsAsFile())
            return sibling;
    }

    return {};
}

juce::ValueTree PresetManager::findPresetForFile (const juce::File& file) const
{
    // The "path" finds the node; its place must give the same file.
    const auto node = findPresetByPath (presetIndex, file.getFullPathName());
    return node.hasType (ids::preset) && getFileForPreset (node) == file ? node : juce::ValueTree();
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
