#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The about window: the about picture at 40 % with the plug-in's version drawn over it.
class InfoWindow : public juce::DocumentWindow
{
public:
    explicit InfoWindow (const juce::String& title);
    ~InfoWindow() override;

    void paintOverChildren (juce::Graphics& g) override;
    void closeButtonPressed() override;

    // Set by the opener, which deletes the window from here.
    std::function<void()> onClose = [] {};

    // Top-left corner of the version text's 50 x 50 box, in window coordinates.
    juce::Point<int> versionTextPosition;

private:
    juce::ImageComponent imageComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoWindow)
};
