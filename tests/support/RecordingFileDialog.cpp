/*
 * Puts a shell script named "zenity" first on PATH, then reads the files it leaves behind. The
 * script writes its arguments, can open a window, touches a "closed" marker and exits with status
 * 1. The two wait methods poll for those files while running the message loop, and they delete
 * each file once it is seen. The destructor puts PATH back as it was.
 */
#include "tests/support/RecordingFileDialog.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
    // Runs the message loop until the file exists, then takes it away; false when it did not
    // appear within the time.
    bool waitForFile (const juce::File& file, int timeoutMilliseconds, juce::String* content = nullptr)
    {
        // The deadline is counted on the millisecond counter, and the loop stops at whichever
        // comes first, the file or the deadline.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        while (! file.existsAsFile() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        // Checked again because the loop can end on the deadline just as the file appears.
        if (! file.existsAsFile())
            return false;

        if (content != nullptr)
            *content = file.loadFileAsString();

        // Deleting the file lets the next start of the dialog be noticed and handed over on its
        // own.
        file.deleteFile();
        return true;
    }
}

RecordingFileDialog::RecordingFileDialog (Answer answer)
{
    // The recorder writes to "arguments.txt.part" and then moves it into place, so arguments.txt
    // only appears complete and is never read half written.
    const auto record = folder.getChildFile ("arguments.txt").getFullPathName();
    const auto closed = folder.getChildFile ("closed").getFullPathName();
    // With cancelOnEscape the script also runs the window program with the dialog's own arguments,
    // and it touches "closed" only after that program returns.
    const juce::String window = answer == Answer::cancelOnEscape ? "'" UNDALOR_STAND_IN_DIALOG_WINDOW "' \"$@\"\n" : "";
    const auto program = folder.getChildFile ("zenity");
    program.replaceWithText ("#!/bin/sh\n"
                             "printf '%s\\n' \"$@\" > '" + record + ".part'\n"
                             "mv '" + record + ".part' '" + record + "'\n"
                             + window
                             + "touch '" + closed + "'\n"
                             "exit 1\n",
                             false, false, "\n");
    // The script must be executable, or PATH lookup would pass over it.
    program.setExecutePermission (true);

    const auto* path = std::getenv ("PATH");
    pathWasSet = path != nullptr;
    previousPath = pathWasSet ? path : "";
    const auto newPath = folder.getFolder().getFullPathName().toStdString() + (pathWasSet ? ":" + previousPath : "");
    setenv ("PATH", newPath.c_str(), 1);
}

RecordingFileDialog::~RecordingFileDialog()
{
    // An unset PATH is removed again rather than left as an empty value.
    if (pathWasSet)
        setenv ("PATH", previousPath.c_str(), 1);
    else
        unsetenv ("PATH");
}

juce::StringArray RecordingFileDialog::waitForArguments (int timeoutMilliseconds)
{
    juce::String text;
    juce::StringArray lines;

    if (waitForFile (folder.getChildFile ("arguments.txt"), timeoutMilliseconds, &text))
        lines.addLines (text);

    // Blank lines are dropped, so the list also loses any arguments that were empty strings.
    lines.removeEmptyStrings();
    return lines;
}

bool RecordingFileDialog::waitUntilClosed (int timeoutMilliseconds)
{
    return waitForFile (folder.getChildFile ("closed"), timeoutMilliseconds);
}

juce::String RecordingFileDialog::offeredName (const juce::StringArray& arguments)
{
    // The first "--filename=" argument wins, and everything after its first '=' is kept, so
    // "--filename=a=b.preset" gives "a=b.preset".
    for (const auto& argument : arguments)
        if (argument.startsWith ("--filename="))
            return argument.fromFirstOccurrenceOf ("=", false, false);

    return {};
}
