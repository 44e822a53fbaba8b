// The window of the stand-in file dialog: a plain top-level window that a window manager frames
// and focuses as it does the desktop's dialog, and that closes as a cancelled dialog does, on
// Escape. It gives up after a minute, so a test that never answers it cannot hang.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>

#include <chrono>
#include <cstring>

int main (int argc, char** argv)
{
    // Titled as the dialog was asked to be (--title=...).
    const char* title = "Save";

    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], "--title=", 8) == 0)
            title = argv[i] + 8;

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return 2;

    const auto screen = DefaultScreen (display);
    const auto window = XCreateSimpleWindow (display, RootWindow (display, screen), 200, 150, 480, 320, 0,
                                             BlackPixel (display, screen), WhitePixel (display, screen));
    XStoreName (display, window, title);
    XSelectInput (display, window, KeyPressMask);
    XMapRaised (display, window);
    XFlush (display);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (1);

    while (std::chrono::steady_clock::now() < deadline)
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);

            if (event.type == KeyPress && XLookupKeysym (&event.xkey, 0) == XK_Escape)
            {
                XCloseDisplay (display);
                return 1;
            }
        }

        pollfd connection { ConnectionNumber (display), POLLIN, 0 };
        poll (&connection, 1, 100);
    }

    XCloseDisplay (display);
    return 1;
}
