// Xvfb without a window manager has not yet created the WM_PROTOCOLS family of atoms. JUCE's X11
// layer only looks those up (it never creates them) and then uses them when a window goes on the
// desktop, which makes the X server abort the program with BadAtom. Creating them before JUCE
// connects lets the editor tests put real windows on the virtual display.

#include "tests/support/WindowManagerAtoms.h"

[[maybe_unused]] static const bool windowManagerAtomsCreated = WindowManagerAtoms::create();
