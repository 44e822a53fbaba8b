#include "tests/support/XTestInput.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{
    Display* asDisplay (void* d) { return static_cast<Display*> (d); }
}

XTestInput::XTestInput()
{
    auto* d = XOpenDisplay (nullptr);

    if (d == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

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
    XTestFakeButtonEvent (d, Button1, False, 30);
    XSync (d, False);
}

void XTestInput::type (const juce::String& text)
{
    auto* d = asDisplay (display);

    for (auto c : text)
    {
        const char name[] = { (char) c, 0 };
        const auto keysym = XStringToKeysym (name);
        const auto keycode = XKeysymToKeycode (d, keysym);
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
