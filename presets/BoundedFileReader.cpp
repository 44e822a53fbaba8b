/*
 * Checks that a file is regular and small enough, then reads at most one byte past the limit and
 * returns the bytes only if their count matches the file's current size.
 */
#include "presets/BoundedFileReader.h"

#include "presets/NativePath.h"

#include <filesystem>

std::optional<juce::MemoryBlock> BoundedFileReader::read (const juce::File& file, juce::int64 maximumSize)
{
    std::error_code error;

    // The error_code overload does not throw, and it answers false on failure, so an unreadable
    // path is refused too.
    if (! std::filesystem::is_regular_file (toNativePath (file), error))
        return std::nullopt;

    if (file.getSize() > maximumSize)
        return std::nullopt;

    juce::MemoryBlock bytes;

    {
        juce::FileInputStream stream (file);

        if (! stream.openedOk())
            return std::nullopt;

        // The extra byte makes a file that grew past the limit read longer than that limit.
        stream.readIntoMemoryBlock (bytes, static_cast<juce::pointer_sized_int> (maximumSize + 1));
    }

    // A file that grew or shrank after the checks above gives a count that differs here.
    if ((juce::int64) bytes.getSize() != file.getSize())
        return std::nullopt;

    return bytes;
}
