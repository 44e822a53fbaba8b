/*
 * Drives an X server through its XTEST extension to fake pointer and key input, and reads back
 * focus, override-redirect windows and screen pixels. The constructor opens one display connection
 * and keeps it only if XTEST is present; every method then uses that connection. Each input method
 * ends with XSync, so the server has handled the events before the call returns. Key input goes
 * through pressAndRelease, which adds Shift where needed.
 */
#include "tests/support/XTestInput.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{
    // The header keeps the display as void* so that it need not include Xlib; this cast restores
    // the type.
    Display* asDisplay (void* d) { return static_cast<Display*> (d); }
}

XTestInput::XTestInput()
{
    auto* d = XOpenDisplay (nullptr);

    if (d == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    // Without XTEST the connection is closed and display stays null, so isAvailable() reports
    // false.
    if (! XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (d);
        return;
    }

    display = d;
}

XTestInput::~XTestInput()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

void XTestInput::click (juce::Point<int> screenPosition)
{
    auto* d = asDisplay (display);
    XTestFakeMotionEvent (d, -1, screenPosition.x, screenPosition.y, CurrentTime);
    XTestFakeButtonEvent (d, Button1, True, CurrentTime);
    // The last argument is a delay in milliseconds, so the release reaches the server 30 ms after
    // the press, as a real click would.
    XTestFakeButtonEvent (d, Button1, False, 30);
    XSync (d, False);
}

void XTestInput::moveTo (juce::Point<int> screenPosition)
{
    auto* d = asDisplay (display);
    XTestFakeMotionEvent (d, -1, screenPosition.x, screenPosition.y, CurrentTime);
    XSync (d, False);
}

void XTestInput::drag (juce::Point<int> from, juce::Point<int> to)
{
    auto* d = asDisplay (display);
    constexpr int steps = 8;
    XTestFakeMotionEvent (d, -1, from.x, from.y, CurrentTime);
    XTestFakeButtonEvent (d, Button1, True, CurrentTime);

    for (int i = 1; i <= steps; ++i)
    {
        // Multiplying before dividing keeps the last step exact. From (0,0) to (80,40), step 1 is
        // (10,5) and step 8 is (80,40).
        const auto p = from + (to - from) * i / steps;
        XTestFakeMotionEvent (d, -1, p.x, p.y, 15);
    }

    XTestFakeButtonEvent (d, Button1, False, 30);
    XSync (d, False);
}

void XTestInput::setInputFocus (unsigned long window)
{
    auto* d = asDisplay (display);
    XSetInputFocus (d, (::Window) window, RevertToParent, CurrentTime);
    XSync (d, False);
}

juce::String XTestInput::getFocusedWindowTitle()
{
    auto* d = asDisplay (display);
    ::Window window = None;
    int revertTo = 0;
    XGetInputFocus (d, &window, &revertTo);

    // Climbs from the focused window through its parents until one has a name, stopping at the
    // root or at a focus of None or PointerRoot.
    while (window != None && window != PointerRoot && window != DefaultRootWindow (d))
    {
        char* name = nullptr;

        if (XFetchName (d, window, &name) != 0 && name != nullptr)
        {
            const auto title = juce::String (juce::CharPointer_UTF8 (name));
            XFree (name);
            return title;
        }

        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        // If the tree query fails, the loop stops and the result is an empty title.
        if (XQueryTree (d, window, &root, &parent, &children, &count) == 0)
            break;

        if (children != nullptr)
            XFree (children);

        window = parent;
    }

    return {};
}

std::vector<juce::Rectangle<int>> XTestInput::getUnmanagedWindows()
{
    auto* d = asDisplay (display);
    std::vector<juce::Rectangle<int>> areas;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (d, DefaultRootWindow (d), &root, &parent, &children, &count) == 0)
        return areas;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;

        // XQueryTree lists the children from the bottom of the stack to the top. Only mapped
        // override-redirect windows whose right and bottom edges lie past 0 are kept.
        if (XGetWindowAttributes (d, children[i], &attributes) != 0
            && attributes.override_redirect && attributes.map_state == IsViewable
            && attributes.x + attributes.width > 0 && attributes.y + attributes.height > 0)
            areas.emplace_back (attributes.x, attributes.y, attributes.width, attributes.height);
    }

    if (children != nullptr)
        XFree (children);

    return areas;
}

void XTestInput::type (const juce::String& text)
{
    auto* d = asDisplay (display);

    for (auto c : text)
    {
        // Builds a one-character keysym name, which for letters and digits is the character
        // itself.
        const char name[] = { (char) c, 0 };
        const auto keysym = XStringToKeysym (name);
        const auto keycode = XKeysymToKeycode (d, keysym);
        // Shift is added when the key's unshifted keysym differs. For 'A' the keycode gives 'a' at
        // level 0, so Shift is held.
        pressAndRelease (keycode, XkbKeycodeToKeysym (d, keycode, 0, 0) != keysym);
    }
}

void XTestInput::pressKey (const char* keyName)
{
    pressAndRelease (XKeysymToKeycode (asDisplay (display), XStringToKeysym (keyName)), false);
}

void XTestInput::pressAndRelease (unsigned int keycode, bool withShift)
{
    auto* d = asDisplay (display);
    const auto shift = XKeysymToKeycode (d, XK_Shift_L);

    if (withShift)
        XTestFakeKeyEvent (d, shift, True, CurrentTime);

    XTestFakeKeyEvent (d, keycode, True, CurrentTime);
    XTestFakeKeyEvent (d, keycode, False, 10);

    if (withShift)
        XTestFakeKeyEvent (d, shift, False, CurrentTime);

    XSync (d, False);
}

juce::Image XTestInput::grab (juce::Rectangle<int> area)
{
    auto* d = asDisplay (display);
    // The image starts cleared, so it is returned blank when the server gives no image.
    juce::Image picture (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    auto* ximage = XGetImage (d, DefaultRootWindow (d), area.getX(), area.getY(),
                              (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    if (ximage == nullptr)
        return picture;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            picture.setPixelAt (x, y, juce::Colour ((juce::uint32) (XGetPixel (ximage, x, y) | 0xff000000)));

    XDestroyImage (ximage);
    return picture;
}
