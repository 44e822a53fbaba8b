#pragma once

#include <juce_core/juce_core.h>

// A chain of folders in which each folder holds two links to the next, the first two held by
// another folder: every level doubles the number of paths that lead to the folders beneath it.
// Folder "Level n" (n from 1) holds the empty file "Level n.preset".
class PairedLinkChain
{
public:
    // Answers whether every folder, link and file was made.
    static bool create (const juce::File& linkingFolder, const juce::File& chainFolder, int levels);
};
