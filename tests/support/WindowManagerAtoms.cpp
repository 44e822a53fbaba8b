/*
 * Creates the usual window-manager atoms on the X server when a display is set, so that later
 * lookups of them find them. It returns false when there is no display, libX11 or connection.
 */
#include "tests/support/WindowManagerAtoms.h"

#include <cstdlib>
#include <initializer_list>
#include <dlfcn.h>

bool WindowManagerAtoms::create()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return false;

    // libX11 is loaded at run time, as JUCE itself does, so the test programs need not link it.
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (x11 == nullptr)
        return false;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using Flush = int (*) (void*);

    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    auto flush = reinterpret_cast<Flush> (dlsym (x11, "XFlush"));

    if (openDisplay == nullptr || internAtom == nullptr || flush == nullptr)
        return false;

    // Static, so the connection is opened only on the first call and stays open for the program's
    // life, keeping the atoms on the server. A failed first open stays null, so later calls also
    // return false.
    static void* const display = openDisplay (nullptr);

    if (display == nullptr)
        return false;

    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                              "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN" })
        internAtom (display, name, 0);

    // Flushing sends the buffered requests now, so the atoms exist before JUCE connects.
    flush (display);
    return true;
}
