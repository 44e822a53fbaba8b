#pragma once

#include "tests/support/TemporaryFolder.h"

#include <string>
#include <vector>

// While it exists, HOME, XDG_CONFIG_HOME and XDG_DATA_HOME point into a fresh temporary folder,
// so a processor constructed meanwhile keeps its preset folders and "files.xml" there and never
// in the real home. The previous values come back when it goes.
//
// Construct it before the processor: the processor looks its folders up in its constructor.
class ScopedPresetFolders
{
public:
    ScopedPresetFolders();
    ~ScopedPresetFolders();

    juce::File getHome() const;
    juce::File getConfigHome() const;   // XDG_CONFIG_HOME, the user's application-data folder
    juce::File getDataHome() const;     // XDG_DATA_HOME, the common application-data folder

    // Where a processor's store keeps its files under these variables.
    juce::File getCommonDataFolder() const;   // holds "files.xml"
    juce::File getFactoryFolder() const;
    juce::File getArtistsFolder() const;
    juce::File getUserPresetFolder() const;

private:
    struct SavedVariable
    {
        std::string name;
        bool wasSet;
        std::string value;
    };

    TemporaryFolder root { "undalor-presets-" };
    std::vector<SavedVariable> saved;

    JUCE_DECLARE_NON_COPYABLE (ScopedPresetFolders)
};
