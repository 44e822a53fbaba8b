#pragma once

#include "tests/support/TemporaryFolder.h"

#include <string>

// While it exists, the desktop's file dialog (the "zenity" program JUCE runs on Linux) is a
// stand-in found first on PATH: it writes down the arguments it was started with and answers as a
// dialog the user cancelled. So a test sees what a chooser offers (its --filename) without a
// dialog on the screen. PATH comes back when it goes.
//
// JUCE looks for the dialog program once per loaded copy of itself: create this before the first
// chooser of the module under test opens.
class RecordingFileDialog
{
public:
    RecordingFileDialog();
    ~RecordingFileDialog();

    // The arguments of the dialog's first start, one per line; empty when it did not start within
    // the time. Runs the calling thread's message loop while it waits.
    juce::StringArray waitForArguments (int timeoutMilliseconds);

    // The name the dialog offers in its name field (its --filename), or empty.
    static juce::String offeredName (const juce::StringArray& arguments);

private:
    TemporaryFolder folder { "undalor-dialog-" };
    bool pathWasSet = false;
    std::string previousPath;
};
