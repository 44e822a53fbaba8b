// Xvfb without a window manager has not yet created the WM_PROTOCOLS family of atoms. JUCE's X11
// layer only looks those up (it never creates them) and then uses them when a window goes on the
// desktop, which makes the X server abort the program with BadAtom. Creating them before JUCE
// connects lets the editor tests put real windows on the virtual display.

#include <dlfcn.h>

#include <cstdlib>
#include <initializer_list>

namespace
{
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;

        auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
        if (openDisplay == nullptr || internAtom == nullptr)
            return;

        // Kept open for the program's life: Xvfb forgets its atoms when its last client leaves.
        display = openDisplay (nullptr);
        if (display == nullptr)
            return;

        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                  "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                  "_NET_WM_STATE_HIDDEN" })
            internAtom (display, name, 0);
    }

    void* display = nullptr;
};

const WindowManagerAtoms windowManagerAtoms;
} // namespace
