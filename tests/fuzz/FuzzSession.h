#pragma once

#include "tests/support/ScopedPresetFolders.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

// libFuzzer's entry points, which every fuzz target defines.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// What a fuzz target's processors live in for the whole run: JUCE set up with the fuzzing thread
// as its message thread (libFuzzer calls the target on the thread that runs main), and a
// temporary home, so that preset folders and "files.xml" never land in the real one.
// Make it the first member of a target's state, so that it is the last to go.
class FuzzSession
{
public:
    const ScopedPresetFolders& getFolders() const noexcept { return folders; }

    // Replaces the file with exactly these bytes; an empty input leaves an empty file (where
    // juce::File::replaceWithData would delete it). A file that cannot be written is a broken
    // setting, not a finding about the input: it stops the run.
    static void writeFile (const juce::File& file, const uint8_t* data, size_t size);

    // The one state of a fuzz target, made on first use (from LLVMFuzzerInitialize, before the
    // first input) and destroyed at exit, when libFuzzer is done.
    template <typename Target>
    static Target& stateOf()
    {
        static Target target;
        return target;
    }

private:
    juce::ScopedJuceInitialiser_GUI juce;
    ScopedPresetFolders folders;
};
