#pragma once

// Test programs run their windows on a bare Xvfb server, where no window manager has created the
// usual window-manager atoms. JUCE looks some of them up only "if they exist" and then asks the
// server about the missing atom (None), which ends the program with a BadAtom error outside a
// standalone application. Creating the atoms first, as any window manager would, avoids that.
//
// Call before JUCE opens its display connection, e.g. from a static initialiser of the test
// program. Does nothing without a display. The connection it opens stays open for the life of
// the program, so the server keeps the atoms.
class WindowManagerAtoms
{
public:
    static bool create();
};
