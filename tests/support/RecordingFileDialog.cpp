#include "tests/support/RecordingFileDialog.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

RecordingFileDialog::RecordingFileDialog()
{
    const auto record = folder.getChildFile ("arguments.txt");
    const auto program = folder.getChildFile ("zenity");
    program.replaceWithText ("#!/bin/sh\n"
                             "printf '%s\\n' \"$@\" > '" + record.getFullPathName() + ".part'\n"
                             "mv '" + record.getFullPathName() + ".part' '" + record.getFullPathName() + "'\n"
                             "exit 1\n",
                             false, false, "\n");
    program.setExecutePermission (true);

    const auto* path = std::getenv ("PATH");
    pathWasSet = path != nullptr;
    previousPath = pathWasSet ? path : "";
    const auto newPath = folder.getFolder().getFullPathName().toStdString() + (pathWasSet ? ":" + previousPath : "");
    setenv ("PATH", newPath.c_str(), 1);
}

RecordingFileDialog::~RecordingFileDialog()
{
    if (pathWasSet)
        setenv ("PATH", previousPath.c_str(), 1);
    else
        unsetenv ("PATH");
}

juce::StringArray RecordingFileDialog::waitForArguments (int timeoutMilliseconds)
{
    const auto record = folder.getChildFile ("arguments.txt");
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (! record.existsAsFile() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    juce::StringArray lines;
    lines.addLines (record.loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

juce::String RecordingFileDialog::offeredName (const juce::StringArray& arguments)
{
    for (const auto& argument : arguments)
        if (argument.startsWith ("--filename="))
            return argument.fromFirstOccurrenceOf ("=", false, false);

    return {};
}
