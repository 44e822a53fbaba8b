/*
 * Finds the user's or the machine's application-data folder: on Windows by passing the id straight
 * to the shell, elsewhere through an XDG variable with a fallback below HOME. Either way, result
 * ends up empty whenever no absolute folder is found.
 */
#include "processor/ShellFolder.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shlobj.h>
#endif

#include <cstdlib>

#if ! JUCE_WINDOWS
namespace
{
    // An XDG variable counts only when it holds an absolute path; otherwise the fallback below
    // the home folder applies.
    juce::File xdgFolder (const char* variable, const char* fallbackBelowHome)
    {
        if (const char* value = std::getenv (variable))
        {
            const juce::String path = juce::CharPointer_UTF8 (value);

            if (juce::File::isAbsolutePath (path))
                return juce::File (path);
        }

        const char* home = std::getenv ("HOME");

        // Without an absolute HOME no fallback can be built, so the lookup reports failure.
        if (home == nullptr || ! juce::File::isAbsolutePath (juce::CharPointer_UTF8 (home)))
            return {};

        return juce::File (juce::String (juce::CharPointer_UTF8 (home))).getChildFile (fallbackBelowHome);
    }
}
#endif

bool ShellFolder::lookUp (int folderId, juce::File& result)
{
    // Clearing result first keeps it empty on every false return.
    result = juce::File();

    if (folderId != userApplicationData && folderId != commonApplicationData)
        return false;

   #if JUCE_WINDOWS
    WCHAR buffer[520] = {};

    if (! SHGetSpecialFolderPathW (nullptr, buffer, folderId, FALSE))
        return false;

    result = juce::File (juce::String (buffer));
   #else
    result = folderId == userApplicationData ? xdgFolder ("XDG_CONFIG_HOME", ".config")
                                             : xdgFolder ("XDG_DATA_HOME", ".local/share");
   #endif

    // An empty File from either branch means failure.
    return result != juce::File();
}
