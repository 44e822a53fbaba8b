#pragma once

#include <juce_graphics/juce_graphics.h>

// Mouse clicks and typed keys made by the X server itself (the XTEST extension), as a user's
// would arrive: at whatever window is under the pointer or holds the input focus, with the
// window manager seeing them first. Also reads back what the screen shows. Every call returns
// once the server has handled it; the caller then lets its message loop run. Needs a display.
class XTestInput
{
public:
    XTestInput();
    ~XTestInput();

    bool isAvailable() const noexcept { return display != nullptr; }

    // A left-button click at a point of the screen.
    void click (juce::Point<int> screenPosition);

    // Letters and digits, with Shift for capitals.
    void type (const juce::String& text);

    // One key by its X name, e.g. "Return" or "Escape".
    void pressKey (const char* keyName);

    // What the screen shows in the area, as seen from the root window.
    juce::Image grab (juce::Rectangle<int> screenArea);

private:
    void pressAndRelease (unsigned int keycode, bool withShift);

    void* display = nullptr;

    XTestInput (const XTestInput&) = delete;
    XTestInput& operator= (const XTestInput&) = delete;
};
