#pragma once

#include "tests/support/TemporaryFolder.h"

#include <sys/types.h>

// While it exists, a window manager (openbox) runs on the test program's display, as on every
// desktop: it frames and focuses top-level windows and moves the input focus on clicks. The
// constructor returns once the manager owns the screen; the destructor stops it and waits until
// it has let go. openbox keeps its files (a log) in a temporary home of its own. Needs a display.
class ScopedWindowManager
{
public:
    ScopedWindowManager();
    ~ScopedWindowManager();

    bool isRunning() const noexcept { return running; }

private:
    TemporaryFolder home { "undalor-openbox-" };
    pid_t pid = -1;
    bool running = false;

    ScopedWindowManager (const ScopedWindowManager&) = delete;
    ScopedWindowManager& operator= (const ScopedWindowManager&) = delete;
};
