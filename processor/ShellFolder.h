#pragma once

#include <juce_core/juce_core.h>

// Where the machine and the user keep application data, looked up by the shell's folder ids.
// Nothing is created: a folder that cannot be looked up is reported, not made.
//
// On Windows this is the shell itself. Elsewhere the user's folder (26) is $XDG_CONFIG_HOME,
// or ~/.config, and the common folder (35) is $XDG_DATA_HOME, or ~/.local/share: the machine-wide
// folders there are not writable by an ordinary user, and the preset store must write its index.
class ShellFolder
{
public:
    static constexpr int userApplicationData = 26;    // CSIDL_APPDATA
    static constexpr int commonApplicationData = 35;  // CSIDL_COMMON_APPDATA

    // Sets result to the folder and answers true; answers false, with result empty, when the
    // id is unknown or the folder cannot be determined.
    static bool lookUp (int folderId, juce::File& result);
};
