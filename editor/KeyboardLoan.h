#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace morvessa
{

// The X input focus, lent to an open text field of ours by the window that held it (the host's,
// as a rule). Clicks into the plug-in's window leave the focus where it is, so the host keeps its
// keys; a field takes the focus and the keys for its window when it opens and hands them back when
// it closes, unless the user has put the focus elsewhere meanwhile. When a host has put the focus
// in our window itself, the field takes only the keys and leaves the focus there.
class KeyboardLoan
{
public:
    KeyboardLoan() = default;
    ~KeyboardLoan();

    // Takes the X input focus and the keys for the field's window, remembering the window that
    // had the focus.
    void take (juce::Component& field);

    // Gives the focus back to that window, and the keys up, if ours still holds the focus.
    void giveBack();

private:
    unsigned long lender = 0;
    int lenderRevertMode = 0;
    unsigned long borrower = 0;
    bool borrowerIgnoresKeys = false;
    bool lent = false;
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE (KeyboardLoan)
};

} // namespace morvessa
