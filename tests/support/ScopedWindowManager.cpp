/*
 * Starts openbox as a child process with its own temporary home, and stops it again when the
 * object goes away. A new display connection, opened on each poll, watches the ICCCM WM_S0
 * selection to tell when the screen has a manager and when it no longer does. The constructor
 * leaves running false when a manager was already there, when the spawn fails, or when openbox
 * does not take the selection within 10 seconds.
 */
#include "tests/support/ScopedWindowManager.h"

#include <juce_core/juce_core.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <string>
#include <utility>
#include <vector>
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

        // WM_S0 is the manager selection for screen 0 only.
        const auto selection = XInternAtom (display, "WM_S0", False);
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
        bool reached = false;

        // A timeout of 0 makes a single check, because the deadline has then already passed.
        while (! (reached = ((XGetSelectionOwner (display, selection) != None) == owned))
               && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (20);

        XCloseDisplay (display);
        return reached;
    }
}

ScopedWindowManager::ScopedWindowManager()
{
    // A manager already on the screen would make this one give up at once, and its selection
    // would pass for ours.
    if (waitForManagerSelection (true, 0))
        return;

    const auto folder = home.getFolder().getFullPathName().toStdString();
    const std::pair<const char*, std::string> ownFolders[] = {
        { "HOME", folder },
        { "XDG_CONFIG_HOME", folder + "/.config" }, { "XDG_CACHE_HOME", folder + "/.cache" },
        { "XDG_DATA_HOME", folder + "/.local/share" }, { "XDG_STATE_HOME", folder + "/.local/state" }
    };

    std::vector<std::string> variables;

    // The child inherits the whole environment except the five home and XDG variables, which are
    // replaced by the ones below.
    for (auto** v = environ; *v != nullptr; ++v)
        if (std::none_of (std::begin (ownFolders), std::end (ownFolders),
                          [v] (const auto& f) { return juce::String (*v).startsWith (juce::String (f.first) + "="); }))
            variables.emplace_back (*v);

    for (const auto& [name, value] : ownFolders)
        variables.push_back (std::string (name) + "=" + value);

    // These pointers point into the strings in variables, which must stay unchanged until the
    // spawn has run.
    std::vector<char*> environment;

    for (auto& v : variables)
        environment.push_back (v.data());

    environment.push_back (nullptr);

    // Writable arrays, because posix_spawnp takes argv as char* const*.
    char program[] = "openbox";
    char noSessionManager[] = "--sm-disable";
    char* arguments[] = { program, noSessionManager, nullptr };

    // posix_spawnp looks openbox up on PATH.
    if (posix_spawnp (&pid, program, nullptr, nullptr, arguments, environment.data()) != 0)
    {
        // pid is reset because a failed spawn can leave it undefined, and the destructor relies on
        // it being -1.
        pid = -1;
        return;
    }

    running = waitForManagerSelection (true, 10000);
}

ScopedWindowManager::~ScopedWindowManager()
{
    // A child that started but never took the screen is still stopped here, because only pid is
    // checked.
    if (pid <= 0)
        return;

    kill (pid, SIGTERM);
    int status = 0;
    // waitpid reaps the child, so it is not left behind as a zombie.
    waitpid (pid, &status, 0);
    // The X server can report the selection as still owned for a short time after the process
    // ends.
    waitForManagerSelection (false, 5000);
}
