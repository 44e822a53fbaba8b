/*
 * Writes fuzz inputs to disk byte for byte, creating missing parent folders and stopping the run
 * when the write fails.
 */
#include "tests/fuzz/FuzzSession.h"

#include "tests/fuzz/RestoreChecks.h"

#include <fstream>

void FuzzSession::writeFile (const juce::File& file, const uint8_t* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (data), (std::streamsize) size);
    out.close();

    // Checked after close, so a failure to open, write or flush is caught.
    if (! out)
        RestoreChecks::fail ("could not write " + file.getFullPathName());
}
