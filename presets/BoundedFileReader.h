#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Reads a file that anyone may have put in a preset folder. These reads run on the message
// thread or while a plug-in instance is being built, so they must not block or grow without
// bound whatever the file is.
class BoundedFileReader
{
public:
    // The whole content of a regular file (a link to one counts) of at most maximumSize bytes.
    // Nothing for anything else: a named pipe or a device, whose opening can block for ever; a
    // bigger file; a file that cannot be opened; or one whose size changed while it was read,
    // which leaves only part of what it holds.
    static std::optional<juce::MemoryBlock> read (const juce::File& file, juce::int64 maximumSize);
};
