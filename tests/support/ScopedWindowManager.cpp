#include "tests/support/ScopedWindowManager.h"

#include <juce_core/juce_core.h>

#include <X11/Xlib.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
    // The screen's manager holds the WM_S0 selection (ICCCM), from the moment it manages windows.
    bool waitForManagerSelection (bool owned, int timeoutMilliseconds)
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return false;

        const auto selection = XInternAtom (display, "WM_S0", False);
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
        bool reached = false;

        while (! (reached = ((XGetSelectionOwner (display, selection) != None) == owned))
               && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (20);

        XCloseDisplay (display);
        return reached;
    }
}

ScopedWindowManager::ScopedWindowManager()
{
    // The environment's HOME is the tests' temporary one, so openbox keeps its files there.
    char program[] = "openbox";
    char noSessionManager[] = "--sm-disable";
    char* arguments[] = { program, noSessionManager, nullptr };

    if (posix_spawnp (&pid, program, nullptr, nullptr, arguments, environ) != 0)
    {
        pid = -1;
        return;
    }

    running = waitForManagerSelection (true, 10000);
}

ScopedWindowManager::~ScopedWindowManager()
{
    if (pid <= 0)
        return;

    kill (pid, SIGTERM);
    int status = 0;
    waitpid (pid, &status, 0);
    waitForManagerSelection (false, 5000);
}
