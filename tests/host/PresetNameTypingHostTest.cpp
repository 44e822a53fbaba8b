#include "tests/support/HostWindow.h"
#include "tests/support/PictureTestSupport.h"
#include "tests/support/PresetFileWriter.h"
#include "tests/support/RecordingFileDialog.h"
#include "tests/support/ScopedLocalProxy.h"
#include "tests/support/ScopedPresetFolders.h"
#include "tests/support/ScopedWindowManager.h"
#include "tests/support/Vst3TestHost.h"
#include "tests/support/XTestInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

// A user names the preset in the plug-in's window: a double-click on the name, typed keys, then
// Return, Escape or a click elsewhere, all made by the X server, with and without a window
// manager moving the focus. Outside the open field, typed keys stay with the host.
namespace
{
    enum class Ending { returnKey, escapeKey, clickElsewhere };

    struct TypingCase
    {
        bool withWindowManager;
        Ending ending;
        bool keepsTypedName;
    };

    std::ostream& operator<< (std::ostream& os, const TypingCase& c)
    {
        const char* const endings[] = { "Return", "Escape", "a click elsewhere" };
        return os << (c.withWindowManager ? "with" : "without") << " a window manager, " << endings[(int) c.ending];
    }

    // Places in the plug-in's window, from its top left corner.
    const juce::Point<int> nameFieldCentre { 578, 25 };
    const juce::Rectangle<int> presetLabelArea { 428, 16, 304, 19 };
    const juce::Point<int> saveButtonCentre { 799, 24 };
    const juce::Point<int> panelBackground { 300, 232 };
    const juce::Point<int> depthKnobCentre { 270, 146 };
    const juce::Point<int> bypassButtonCentre { 21, 25 };

    void settle (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Runs the message loop until the condition holds, for at most the given time.
    template <typename Condition>
    bool settleUntil (Condition&& condition, int timeoutMilliseconds)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            settle (20);
        }

        return true;
    }

    template <typename Predicate>
    bool anyPixel (const juce::Image& picture, Predicate&& matches)
    {
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                if (matches (picture.getPixelAt (x, y)))
                    return true;

        return false;
    }

    bool showsRedLetters (const juce::Image& picture)
    {
        return anyPixel (picture, [] (juce::Colour c) { return c.getRed() > 0xc0 && c.getGreen() < 0x40; });
    }

    // An open edit field shows its text in light letters; the closed label has only red ones.
    bool showsAnOpenField (const juce::Image& picture)
    {
        return anyPixel (picture, [] (juce::Colour c) { return c.getRed() > 0xc0 && c.getGreen() > 0xc0 && c.getBlue() > 0xc0; });
    }

    // Counts the Space presses that reach the host's own window.
    struct HostKeys : juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override
        {
            if (key.getKeyCode() == juce::KeyPress::spaceKey)
                ++spaces;

            return false;
        }

        int spaces = 0;
    };

    // The plug-in's window open in the host's, the preset label drawn, the host holding the keys.
    class PluginWindow
    {
    public:
        explicit PluginWindow (RecordingFileDialog::Answer dialogAnswer = RecordingFileDialog::Answer::cancelAtOnce)
            : dialog (dialogAnswer)
        {
        }

        void open (bool withWindowManager)
        {
            ASSERT_TRUE (PresetFileWriter::write (folders.getFactoryFolder().getChildFile ("Undalor By Morvessa.preset"), { { "rate1", 100.0 } }));

            if (withWindowManager)
            {
                windowManager.emplace();
                ASSERT_TRUE (windowManager->isRunning()) << "openbox did not take the screen";
            }

            host.emplace();
            ASSERT_TRUE (host->isLoaded()) << host->getLoadError();
            ASSERT_TRUE (input.isAvailable()) << "the X server offers no XTEST";

            hostWindow.emplace (host->getPlugin());
            ASSERT_NE (hostWindow->editor, nullptr);
            hostWindow->getWindow().addKeyListener (&hostKeys);

            // The window manager may still be placing the window.
            ASSERT_TRUE (settleUntil ([&] { return showsRedLetters (input.grab (presetLabelArea + hostWindow->editor->getScreenPosition())); }, 5000))
                << "the preset label is not where the test looks";
            settle (200);
            origin = hostWindow->editor->getScreenPosition();
            ASSERT_TRUE (spaceReachesTheHost()) << "the host does not hold the keys to begin with";
        }

        ~PluginWindow()
        {
            if (hostWindow.has_value())
                hostWindow->getWindow().removeKeyListener (&hostKeys);
        }

        bool spaceReachesTheHost()
        {
            const auto before = hostKeys.spaces;
            input.pressKey ("space");
            return settleUntil ([&] { return hostKeys.spaces > before; }, 1000);
        }

        const ScopedPresetFolders folders;
        RecordingFileDialog dialog;
        std::optional<ScopedWindowManager> windowManager;
        ScopedLocalProxy proxy;
        std::optional<Vst3TestHost> host;
        XTestInput input;
        HostKeys hostKeys;
        std::optional<HostWindow> hostWindow;
        juce::Point<int> origin;
    };

    class PresetNameTyping : public testing::TestWithParam<TypingCase> {};

    TEST_P (PresetNameTyping, TheTypedNameIsKeptByReturnOrAClickElsewhereAndDroppedByEscape)
    {
        const auto& typing = GetParam();

        PluginWindow window;
        ASSERT_NO_FATAL_FAILURE (window.open (typing.withWindowManager));
        auto& input = window.input;
        const auto origin = window.origin;
        const auto labelArea = presetLabelArea + origin;
        const auto before = input.grab (labelArea);
        ASSERT_FALSE (showsAnOpenField (before));

        // A user's double-click: the window manager and the plug-in have dealt with the first
        // click before the second arrives. The W is not in the names' character set.
        input.click (origin + nameFieldCentre);
        settle (120);
        input.click (origin + nameFieldCentre);
        ASSERT_TRUE (settleUntil ([&] { return showsAnOpenField (input.grab (labelArea)); }, 3000)) << "no edit field opened";
        settle (100);
        input.type ("QuartzW7");
        settle (200);

        if (typing.ending == Ending::clickElsewhere)
            input.click (origin + panelBackground);
        else
            input.pressKey (typing.ending == Ending::returnKey ? "Return" : "Escape");

        EXPECT_TRUE (settleUntil ([&] { return ! showsAnOpenField (input.grab (labelArea)); }, 2000)) << "the edit field is still open";
        settle (100);
        const auto after = input.grab (labelArea);
        EXPECT_NE (PictureTestSupport::samePicture (before, after), typing.keepsTypedName);

        // The field had the keys only while it was open.
        EXPECT_TRUE (window.spaceReachesTheHost()) << "the host did not get its keyboard back";

        input.click (origin + saveButtonCentre);
        const auto offered = RecordingFileDialog::offeredName (window.dialog.waitForArguments (5000));
        EXPECT_EQ (offered, typing.keepsTypedName ? "Quartz7.preset" : "Undalor By Morvessa.preset");
    }

    INSTANTIATE_TEST_SUITE_P (PresetHost, PresetNameTyping,
                              testing::Values (TypingCase { true, Ending::returnKey, true },
                                               TypingCase { true, Ending::escapeKey, false },
                                               TypingCase { true, Ending::clickElsewhere, true },
                                               TypingCase { false, Ending::returnKey, true },
                                               TypingCase { false, Ending::escapeKey, false },
                                               TypingCase { false, Ending::clickElsewhere, true }));
}

// A click on a knob, a button or the name opens no field: the host's shortcuts keep their keys.
namespace
{
    class HostShortcuts : public testing::TestWithParam<bool> {};

    TEST_P (HostShortcuts, AClickThatOpensNoFieldLeavesTheKeysWithTheHost)
    {
        PluginWindow window;
        ASSERT_NO_FATAL_FAILURE (window.open (GetParam()));

        const juce::Point<int> places[] { depthKnobCentre, bypassButtonCentre, nameFieldCentre, panelBackground };

        for (auto place : places)
        {
            window.input.click (window.origin + place);
            settle (200);
            EXPECT_FALSE (showsAnOpenField (window.input.grab (presetLabelArea + window.origin))) << "after a click at " << place.toString();
            EXPECT_TRUE (window.spaceReachesTheHost()) << "after a click at " << place.toString();
        }
    }

    INSTANTIATE_TEST_SUITE_P (PresetHost, HostShortcuts, testing::Bool(),
                              [] (const testing::TestParamInfo<bool>& info) { return info.param ? "WithWindowManager" : "WithoutWindowManager"; });
}

// A user's work between renames on a busy desktop, round after round: each name typed is the one
// Save offers, whatever order the focus and crossing events of the dialog, the menus and the clicks
// arrive in. Every core is kept busy, and the pauses a user makes vary from round to round.
namespace
{
    const juce::Point<int> presetMenuButtonCentre { 366, 24 };

    class BusyThreads
    {
    public:
        explicit BusyThreads (unsigned int count)
        {
            for (unsigned int i = 0; i < count; ++i)
                threads.emplace_back ([this]
                {
                    volatile unsigned long spin = 0;

                    while (! stop.load (std::memory_order_relaxed))
                        spin = spin + 1;
                });
        }

        ~BusyThreads()
        {
            stop = true;

            for (auto& t : threads)
                t.join();
        }

    private:
        std::atomic<bool> stop { false };
        std::vector<std::thread> threads;
    };

    // The centre of a row of a menu window that shows the given number of equal rows.
    juce::Point<int> rowCentre (juce::Rectangle<int> menu, int row, int rows)
    {
        return { menu.getCentreX(), menu.getY() + (2 * row + 1) * menu.getHeight() / (2 * rows) };
    }

    // UNDALOR_TYPING_ROUNDS sets how many; a short run by default, to keep ctest quick.
    int roundsToRun()
    {
        const auto* text = std::getenv ("UNDALOR_TYPING_ROUNDS");
        return text != nullptr ? juce::jmax (1, juce::String (text).getIntValue()) : 6;
    }

    TEST (PresetNameRounds, EveryNameTypedIsTheOneSaveOffersOnABusyDesktop)
    {
        PluginWindow window (RecordingFileDialog::Answer::cancelOnEscape);
        const auto factory = window.folders.getFactoryFolder();

        for (const auto* name : { "Alpha.preset", "Beta.preset", "Keys/K1.preset", "Keys/K2.preset" })
            ASSERT_TRUE (PresetFileWriter::write (factory.getChildFile (name), { { "depth1", 0.5 } }));

        ASSERT_NO_FATAL_FAILURE (window.open (true));
        auto& input = window.input;
        const auto origin = window.origin;
        const auto labelArea = presetLabelArea + origin;
        const BusyThreads busy (2 * juce::jmax (1u, std::thread::hardware_concurrency()));

        juce::Random random (25);
        const auto pause = [&] (int from, int to) { settle (from + random.nextInt (to - from + 1)); };
        const auto menusOpen = [&] (size_t count) { return settleUntil ([&] { return input.getUnmanagedWindows().size() >= count; }, 3000); };
        const auto rounds = roundsToRun();
        juce::StringArray failures;

        for (int round = 0; round < rounds; ++round)
        {
            SCOPED_TRACE ("round " + juce::String (round));
            const auto name = "Qa" + juce::String (round);

            // A name typed into the display, ended with Return.
            input.click (origin + nameFieldCentre);
            pause (30, 250);
            input.click (origin + nameFieldCentre);
            ASSERT_TRUE (settleUntil ([&] { return showsAnOpenField (input.grab (labelArea)); }, 3000)) << "no edit field opened";
            pause (0, 150);
            input.type (name);
            settle (100);
            input.pressKey ("Return");

            if (! settleUntil ([&] { return ! showsAnOpenField (input.grab (labelArea)); }, 2000))
            {
                failures.add ("round " + juce::String (round) + ": the open field took no keys");
                input.click (origin + panelBackground);
                ASSERT_TRUE (settleUntil ([&] { return ! showsAnOpenField (input.grab (labelArea)); }, 2000));
            }

            EXPECT_TRUE (window.spaceReachesTheHost()) << "the host did not get its keyboard back";

            // Save, and the dialog cancelled with Escape once the window manager has focused it.
            input.click (origin + saveButtonCentre);
            const auto arguments = window.dialog.waitForArguments (10000);

            if (const auto offered = RecordingFileDialog::offeredName (arguments); offered != name + ".preset")
                failures.add ("round " + juce::String (round) + ": Save offered \"" + offered + "\"");

            ASSERT_TRUE (settleUntil ([&] { return input.getFocusedWindowTitle() == "Save preset file"; }, 10000))
                << "the window manager did not focus the dialog";
            input.pressKey ("Escape");
            ASSERT_TRUE (window.dialog.waitUntilClosed (10000)) << "the dialog took no Escape";

            // The preset menu: over Factory, past the sub-folder's own menu, to Alpha or Beta.
            const auto labelBefore = input.grab (labelArea);
            input.click (origin + presetMenuButtonCentre);
            ASSERT_TRUE (menusOpen (1)) << "no preset menu";
            input.moveTo (rowCentre (input.getUnmanagedWindows().back(), 0, 3));
            ASSERT_TRUE (menusOpen (2)) << "no Factory menu";
            const auto factoryMenu = input.getUnmanagedWindows().back();
            input.moveTo (rowCentre (factoryMenu, 0, 4));
            ASSERT_TRUE (menusOpen (3)) << "no menu of the sub-folder";
            const auto chosen = rowCentre (factoryMenu, 2 + round % 2, 4);
            input.moveTo (chosen);
            pause (150, 300);
            input.click (chosen);
            ASSERT_TRUE (settleUntil ([&] { return input.getUnmanagedWindows().empty(); }, 3000)) << "the menu stayed open";
            EXPECT_TRUE (settleUntil ([&] { return ! PictureTestSupport::samePicture (labelBefore, input.grab (labelArea)); }, 2000))
                << "the display does not show the preset chosen";

            // A knob turned, which leaves the keys with the host.
            pause (0, 200);
            input.drag (origin + depthKnobCentre, origin + depthKnobCentre - juce::Point<int> (0, 20 + 10 * (round % 3)));
            pause (0, 200);
            EXPECT_TRUE (window.spaceReachesTheHost()) << "a turned knob kept the host's keys";
        }

        EXPECT_TRUE (failures.isEmpty()) << failures.size() << " of " << rounds << " rounds failed:\n"
                                         << failures.joinIntoString ("\n");
    }
}
