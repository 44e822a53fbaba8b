#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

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

    // The pointer moved to a point, no button held.
    void moveTo (juce::Point<int> screenPosition);

    // The left button pressed at one point, moved in small steps to another and released there.
    void drag (juce::Point<int> from, juce::Point<int> to);

    // Hands the X input focus to a window, as another client (a host, a window manager) does.
    void setInputFocus (unsigned long window);

    // The title of the window that holds the X input focus, or of its nearest ancestor that has
    // one; empty when none has.
    juce::String getFocusedWindowTitle();

    // The areas of the mapped windows that bypass the window manager (menus, tooltips) and reach
    // onto the screen, from the bottom of the stack to the top.
    std::vector<juce::Rectangle<int>> getUnmanagedWindows();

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
