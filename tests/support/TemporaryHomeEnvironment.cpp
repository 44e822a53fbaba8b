#include "tests/support/TemporaryHomeEnvironment.h"

#include <cstdlib>

namespace
{
    juce::File& currentFolder()
    {
        static juce::File folder;
        return folder;
    }
}

void TemporaryHomeEnvironment::SetUp()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("undalor-test-home-", "", false);
    ASSERT_TRUE (folder.createDirectory().wasOk());
    currentFolder() = folder;

    const std::pair<const char*, juce::File> variables[] = {
        { "HOME", folder },
        { "XDG_CONFIG_HOME", folder.getChildFile (".config") },
        { "XDG_DATA_HOME", folder.getChildFile (".local/share") },
    };

    for (const auto& [name, location] : variables)
    {
        const auto* previous = std::getenv (name);
        saved.push_back ({ name, previous != nullptr, previous != nullptr ? previous : "" });
        location.createDirectory();
        ::setenv (name, location.getFullPathName().toRawUTF8(), 1);
    }
}

void TemporaryHomeEnvironment::TearDown()
{
    for (const auto& variable : saved)
    {
        if (variable.wasSet)
            ::setenv (variable.name, variable.value.c_str(), 1);
        else
            ::unsetenv (variable.name);
    }
    saved.clear();

    currentFolder().deleteRecursively();
    currentFolder() = juce::File();
}

juce::File TemporaryHomeEnvironment::getFolder()
{
    return currentFolder();
}
