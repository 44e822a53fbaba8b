#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace morvessa
{

// The X input focus, lent to an open text field of ours by the window that held it (the host's,
// as a rule). Clicks into the plug-in's window leave the focus where it is, so the host keeps its
// keys; a field takes the focus for its window when it opens and hands it back when it closes,
// unless the user has put it elsewhere meanwhile.
class KeyboardLoan
{
public:
    KeyboardLoan() = default;
    ~KeyboardLoan();

    // Takes the X input focus for the field's window, remembering the window that had it.
    void take (juce::Component& field);

    // Gives the focus back to that window if ours still holds it.
    void giveBack();

private:
    unsigned long lender = 0;
    int lenderRevertMode = 0;
    unsigned long borrower = 0;
    bool borrowerIgnoresKeys = false;
    bool lent = false;

    JUCE_DECLARE_NON_COPYABLE (KeyboardLoan)
};

} // namespace morvessa
