#include "editor/Label.h"
#include "tests/support/XTestInput.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <ostream>
#include <utility>
#include <vector>

// The preset name field in a view embedded in a host's X window, as a plug-in's editor is: the
// view comes forward without the X input focus and takes it only when the field opens. Each case
// puts the X focus somewhere first, by another client's request, as a host or a window manager
// does, and only then lets the message loop run; the field must take every key typed into it.
namespace
{
    void settle (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // A host's top-level window, made by a client of its own; it counts the key presses that
    // reach it.
    class HostXWindow
    {
    public:
        HostXWindow()
        {
            display = XOpenDisplay (nullptr);

            if (display == nullptr)
                return;

            const auto screen = DefaultScreen (display);
            window = XCreateSimpleWindow (display, RootWindow (display, screen), 100, 100, 700, 120, 0,
                                          BlackPixel (display, screen), BlackPixel (display, screen));
            XStoreName (display, window, "Host");
            XSelectInput (display, window, KeyPressMask);
            XMapRaised (display, window);
            XSync (display, False);
        }

        ~HostXWindow()
        {
            if (display == nullptr)
                return;

            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }

        ::Window getFocus() const
        {
            ::Window focus = None;
            int revertTo = 0;
            XGetInputFocus (display, &focus, &revertTo);
            return focus;
        }

        int countKeyPresses()
        {
            XSync (display, False);

            for (XEvent event; XCheckTypedWindowEvent (display, window, KeyPress, &event);)
                ++keyPresses;

            return keyPresses;
        }

        Display* display = nullptr;
        ::Window window = 0;

    private:
        int keyPresses = 0;
    };

    struct Listener : morvessa::Label::Listener
    {
        void labelTextEdited (int, juce::String newText) override { edits.push_back (newText); }
        std::vector<juce::String> edits;
    };

    enum class FocusBeforeOpening
    {
        withTheHost,        // the usual case: the field borrows the focus and hands it back
        handedToTheView,    // a host or window manager gave the view the focus itself
        handedToTheViewAndBack, // ... and the host took it back before the field opened
    };

    std::ostream& operator<< (std::ostream& os, FocusBeforeOpening f)
    {
        const char* const names[] = { "focus with the host", "focus handed to the view", "focus handed to the view and back" };
        return os << names[(int) f];
    }

    class NameFieldKeyboard : public testing::TestWithParam<FocusBeforeOpening> {};

    TEST_P (NameFieldKeyboard, TheOpenFieldTakesEveryKeyWhereverTheFocusWasPut)
    {
        HostXWindow host;
        XTestInput input;
        ASSERT_NE (host.display, nullptr);
        ASSERT_TRUE (input.isAvailable());

        juce::Component view;
        morvessa::Label presetLabel;
        Listener listener;
        view.setBounds (0, 0, 400, 40);
        presetLabel.setBounds (0, 0, 608, 40);
        view.addAndMakeVisible (presetLabel);
        presetLabel.listeners.add (&listener);
        view.addToDesktop (juce::ComponentPeer::windowIgnoresKeyPresses, (void*) host.window);
        view.setVisible (true);
        settle (300);

        const auto viewWindow = (unsigned long) view.getPeer()->getNativeHandle();

        switch (GetParam())
        {
            case FocusBeforeOpening::withTheHost:
                input.setInputFocus (host.window);
                break;
            case FocusBeforeOpening::handedToTheView:
                input.setInputFocus (viewWindow);
                break;
            case FocusBeforeOpening::handedToTheViewAndBack:
                input.setInputFocus (viewWindow);
                settle (100);
                input.setInputFocus (host.window);
                break;
        }

        settle (200);
        const auto focusBefore = host.getFocus();
        const auto hostKeysBefore = host.countKeyPresses();

        // What a double-click on the name does.
        presetLabel.label.showEditor();
        ASSERT_NE (presetLabel.label.getCurrentTextEditor(), nullptr);
        settle (100);

        input.type ("QuartzW7");
        settle (200);
        EXPECT_TRUE (presetLabel.label.getCurrentTextEditor() != nullptr
                     && presetLabel.label.getCurrentTextEditor()->hasKeyboardFocus (false))
            << "the field does not hold the keyboard focus";
        input.pressKey ("Return");
        settle (200);

        EXPECT_EQ (presetLabel.label.getCurrentTextEditor(), nullptr) << "Return did not close the field";
        EXPECT_EQ (listener.edits, std::vector<juce::String> { "Quartz7" });
        EXPECT_EQ (host.countKeyPresses(), hostKeysBefore) << "keys typed into the field reached the host";
        EXPECT_EQ (host.getFocus(), focusBefore) << "the focus is not back where it was";

        // Where the host holds the focus, its keys reach it again (keys sent to a view that holds
        // the focus itself never go further).
        if (focusBefore == host.window)
        {
            input.pressKey ("space");
            EXPECT_EQ (host.countKeyPresses(), hostKeysBefore + 1) << "the host did not get its keys back";
        }

        presetLabel.label.hideEditor (true);
        presetLabel.listeners.remove (&listener);
    }

    INSTANTIATE_TEST_SUITE_P (EmbeddedView, NameFieldKeyboard,
                              testing::Values (FocusBeforeOpening::withTheHost, FocusBeforeOpening::handedToTheView,
                                               FocusBeforeOpening::handedToTheViewAndBack));
}
