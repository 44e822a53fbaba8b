#pragma once

#include "tests/support/TemporaryFolder.h"

#include <string>

// While it exists, the desktop's file dialog (the "zenity" program JUCE runs on Linux) is a
// stand-in found first on PATH: it writes down the arguments it was started with and answers as a
// dialog the user cancelled. So a test sees what a chooser offers (its --filename) without a
// dialog on the screen. PATH comes back when it goes.
//
// With a window, the stand-in shows one as the real dialog does, which the window manager frames
// and focuses, and is cancelled only when Escape is typed into it: the focus then moves as it
// does around a real dialog.
//
// JUCE looks for the dialog program once per loaded copy of itself: create this before the first
// chooser of the module under test opens.
class RecordingFileDialog
{
public:
    enum class Answer { cancelAtOnce, cancelOnEscape };

    explicit RecordingFileDialog (Answer answer = Answer::cancelAtOnce);
    ~RecordingFileDialog();

    // The arguments of the dialog's last start, one per line, or empty when it did not start
    // within the time; each start is handed over once. Runs the calling thread's message loop
    // while it waits.
    juce::StringArray waitForArguments (int timeoutMilliseconds);

    // Whether the dialog started last has closed within the time. Runs the message loop.
    bool waitUntilClosed (int timeoutMilliseconds);

    // The name the dialog offers in its name field (its --filename), or empty.
    static juce::String offeredName (const juce::StringArray& arguments);

private:
    TemporaryFolder folder { "undalor-dialog-" };
    bool pathWasSet = false;
    std::string previousPath;
};
