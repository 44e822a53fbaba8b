// The X11 declarations JUCE's window code uses (the display, focus calls) come with its module.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/KeyboardLoan.h"

namespace morvessa
{

KeyboardLoan::~KeyboardLoan()
{
    giveBack();
}

#if JUCE_LINUX || JUCE_BSD

namespace
{
struct HeldFocus
{
    ::Window window = None;
    int revertMode = RevertToParent;
};

HeldFocus currentInputFocus (::Display* display)
{
    HeldFocus focus;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xGetInputFocus (display, &focus.window, &focus.revertMode);
    return focus;
}

// None and PointerRoot are no windows of ours.
bool isInside (::Window window, ::Window focus)
{
    return focus != None && focus != PointerRoot
        && juce::XWindowSystem::getInstance()->isParentWindowOf (window, focus);
}
} // namespace

void KeyboardLoan::take (juce::Component& field)
{
    auto* peer = field.getPeer();

    if (peer == nullptr)
        return;

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = (::Window) peer->getNativeHandle();

    if (! open && display != nullptr)
    {
        const auto focus = currentInputFocus (display);

        // A host or the window manager may have put the focus in our window already; the field
        // then only takes the keys, and leaves the focus where it found it.
        lent = ! isInside (window, focus.window);
        lender = focus.window;
        lenderRevertMode = focus.revertMode;
        borrower = window;
        borrowerIgnoresKeys = (peer->getStyleFlags() & juce::ComponentPeer::windowIgnoresKeyPresses) != 0;
        open = true;
    }

    // Takes the focus when it is elsewhere, and the keys in any case.
    peer->grabFocus();
}

void KeyboardLoan::giveBack()
{
    if (! open)
        return;

    open = false;
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    // Focus that has moved on since (a click into the host) stays where the user put it.
    if (display == nullptr || ! isInside ((::Window) borrower, currentInputFocus (display).window))
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x11 = juce::X11Symbols::getInstance();

    if (lent)
        x11->xSetInputFocus (display, (::Window) lender, lenderRevertMode, CurrentTime);

    // A window that ignores key presses gives up the keys it took for the field, so that keys typed
    // over it go on to the host at once, lent focus or not (JUCE selects them again when it next
    // takes the focus).
    XWindowAttributes attributes;

    if (borrowerIgnoresKeys && x11->xGetWindowAttributes (display, (::Window) borrower, &attributes))
        x11->xSelectInput (display, (::Window) borrower, attributes.your_event_mask & ~(KeyPressMask | KeyReleaseMask));

    x11->xFlush (display);
}

#else

void KeyboardLoan::take (juce::Component& field)
{
    if (auto* peer = field.getPeer())
        peer->grabFocus();
}

void KeyboardLoan::giveBack() {}

#endif

} // namespace morvessa
