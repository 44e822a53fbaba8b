/*
 * Builds a chain of real folders joined by symbolic links. Each round makes folder "Level n" with
 * its empty preset file, and the folder before it with two directory links to the new one. The
 * folder the links are placed in then moves down to the new level.
 */
#include "tests/support/PairedLinkChain.h"

#include <filesystem>

bool PairedLinkChain::create (const juce::File& linkingFolder, const juce::File& chainFolder, int levels)
{
    namespace fs = std::filesystem;

    // The first pair of links goes into linkingFolder, and each later pair into the level made
    // just before.
    auto from = linkingFolder;

    for (int level = 1; level <= levels; ++level)
    {
        const auto folder = chainFolder.getChildFile ("Level " + juce::String (level));

        // The preset file is made first because create() also makes the missing "Level n" folder.
        if (! folder.getChildFile ("Level " + juce::String (level) + ".preset").create().wasOk()
            || ! from.createDirectory().wasOk())
            return false;

        for (const auto* linkName : { "First", "Second" })
        {
            std::error_code error;
            // A link that already exists makes this fail, so a second run on the same folders
            // answers false.
            fs::create_directory_symlink (folder.getFullPathName().toStdString(),
                                          from.getChildFile (linkName).getFullPathName().toStdString(), error);

            if (error)
                return false;
        }

        from = folder;
    }

    return true;
}
