/*
 * Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME at folders inside a temporary root, after saving
 * the earlier values. The destructor restores those values before the root itself is removed,
 * which is why root is declared ahead of saved. The getters work out the processor's folders from
 * the same root. Nothing here creates the home folders; they exist only once something writes into
 * them.
 */
#include "tests/support/ScopedPresetFolders.h"

#include <cstdlib>

ScopedPresetFolders::ScopedPresetFolders()
{
    const std::pair<const char*, juce::File> variables[] = {
        { "HOME", getHome() },
        { "XDG_CONFIG_HOME", getConfigHome() },
        { "XDG_DATA_HOME", getDataHome() },
    };

    // The values are copied by setenv, so the File objects do not need to outlive this loop.
    for (const auto& [name, folder] : variables)
    {
        const char* previous = std::getenv (name);
        saved.push_back ({ name, previous != nullptr, previous != nullptr ? previous : "" });
        ::setenv (name, folder.getFullPathName().toRawUTF8(), 1);
    }
}

ScopedPresetFolders::~ScopedPresetFolders()
{
    for (const auto& variable : saved)
    {
        // A variable that was unset before is removed rather than left empty.
        if (variable.wasSet)
            ::setenv (variable.name.c_str(), variable.value.c_str(), 1);
        else
            ::unsetenv (variable.name.c_str());
    }
}

juce::File ScopedPresetFolders::getHome() const       { return root.getChildFile ("home"); }
juce::File ScopedPresetFolders::getConfigHome() const { return getHome().getChildFile (".config"); }
// The data home is a nested path, ".local/share", taken as one child path.
juce::File ScopedPresetFolders::getDataHome() const   { return getHome().getChildFile (".local/share"); }

juce::File ScopedPresetFolders::getCommonDataFolder() const
{
    // Common data sits under the data home, while the user presets further down sit under the
    // config home.
    return getDataHome().getChildFile ("Morvessa").getChildFile ("Undalor Rack");
}

juce::File ScopedPresetFolders::getFactoryFolder() const
{
    return getCommonDataFolder().getChildFile ("Presets").getChildFile ("Factory");
}

juce::File ScopedPresetFolders::getArtistsFolder() const
{
    return getCommonDataFolder().getChildFile ("Presets").getChildFile ("Artists");
}

juce::File ScopedPresetFolders::getUserPresetFolder() const
{
    // User presets are the only folder here kept under the config home.
    return getConfigHome().getChildFile ("Morvessa").getChildFile ("Undalor Rack")
                          .getChildFile ("Presets").getChildFile ("User");
}
