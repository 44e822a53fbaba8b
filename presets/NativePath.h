#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>

// A file's path as the standard library's file system calls take it, in the platform's own
// character type (so that names outside ASCII survive on Windows).
inline std::filesystem::path toNativePath (const juce::File& file)
{
   #if JUCE_WINDOWS
    return { file.getFullPathName().toWideCharPointer() };
   #else
    return { file.getFullPathName().toStdString() };
   #endif
}
