#include "tests/support/TemporaryFolder.h"

TemporaryFolder::TemporaryFolder (const juce::String& prefix)
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile (prefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()),
                                            "", false))
{
    folder.createDirectory();
}

namespace
{
    // Tests may leave folders without write permission behind, and links that lead back up the
    // tree: make every real folder writable again without following a link.
    void makeWritable (const juce::File& folder)
    {
        folder.setReadOnly (false, false);

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
            if (! entry.getFile().isSymbolicLink())
                makeWritable (entry.getFile());
    }
}

TemporaryFolder::~TemporaryFolder()
{
    makeWritable (folder);
    folder.deleteRecursively (false);
}
