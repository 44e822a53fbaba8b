#include "tests/support/HostWindow.h"
#include "tests/support/PresetFileWriter.h"
#include "tests/support/RecordingFileDialog.h"
#include "tests/support/ScopedLocalProxy.h"
#include "tests/support/ScopedPresetFolders.h"
#include "tests/support/ScopedWindowManager.h"
#include "tests/support/Vst3TestHost.h"
#include "tests/support/XTestInput.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// A user names the preset in the plug-in's window: a double-click on the name, typed keys, then
// Return or Escape, all made by the X server, with and without a window manager moving the focus.
namespace
{
    struct TypingCase
    {
        bool withWindowManager;
        const char* endingKey;
        bool keepsTypedName;
    };

    std::ostream& operator<< (std::ostream& os, const TypingCase& c)
    {
        return os << (c.withWindowManager ? "with" : "without") << " a window manager, " << c.endingKey;
    }

    // Places in the plug-in's window, from its top left corner.
    const juce::Point<int> nameFieldCentre { 578, 25 };
    const juce::Rectangle<int> presetLabelArea { 428, 16, 304, 19 };
    const juce::Point<int> saveButtonCentre { 799, 24 };

    void settle (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    bool showsRedLetters (const juce::Image& picture)
    {
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                if (const auto c = picture.getPixelAt (x, y); c.getRed() > 0xc0 && c.getGreen() < 0x40)
                    return true;

        return false;
    }

    // An open edit field shows its text in light letters; the closed label has only red ones.
    bool showsAnOpenField (const juce::Image& picture)
    {
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                if (const auto c = picture.getPixelAt (x, y); c.getRed() > 0xc0 && c.getGreen() > 0xc0 && c.getBlue() > 0xc0)
                    return true;

        return false;
    }

    bool samePictures (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return a.getBounds() == b.getBounds();
    }

    class PresetNameTyping : public testing::TestWithParam<TypingCase> {};

    TEST_P (PresetNameTyping, TheNameTypedIntoTheLabelIsKeptByReturnAndDroppedByEscape)
    {
        const auto& typing = GetParam();

        const ScopedPresetFolders folders;
        ASSERT_TRUE (PresetFileWriter::write (folders.getFactoryFolder().getChildFile ("Undalor By Morvessa.preset"), { { "rate1", 100.0 } }));
        RecordingFileDialog dialog;

        std::optional<ScopedWindowManager> windowManager;

        if (typing.withWindowManager)
        {
            windowManager.emplace();
            ASSERT_TRUE (windowManager->isRunning()) << "openbox did not take the screen";
        }

        ScopedLocalProxy proxy;
        Vst3TestHost host;
        ASSERT_TRUE (host.isLoaded()) << host.getLoadError();

        XTestInput input;
        ASSERT_TRUE (input.isAvailable()) << "the X server offers no XTEST";

        HostWindow hostWindow (host.getPlugin());
        ASSERT_NE (hostWindow.editor, nullptr);
        const auto origin = hostWindow.editor->getScreenPosition();
        const auto labelArea = presetLabelArea + origin;

        const auto before = input.grab (labelArea);
        ASSERT_TRUE (showsRedLetters (before)) << "the preset label is not where the test looks";
        ASSERT_FALSE (showsAnOpenField (before));

        // A user's double-click: the window manager and the plug-in have dealt with the first
        // click before the second arrives. The W is not in the names' character set.
        input.click (origin + nameFieldCentre);
        settle (120);
        input.click (origin + nameFieldCentre);
        settle (300);
        input.type ("QuartzW7");
        settle (200);
        input.pressKey (typing.endingKey);
        settle (300);

        const auto after = input.grab (labelArea);
        EXPECT_FALSE (showsAnOpenField (after)) << "the edit field is still open";
        EXPECT_NE (samePictures (before, after), typing.keepsTypedName);

        input.click (origin + saveButtonCentre);
        const auto offered = RecordingFileDialog::offeredName (dialog.waitForArguments (5000));
        EXPECT_EQ (offered, typing.keepsTypedName ? "Quartz7.preset" : "Undalor By Morvessa.preset");
    }

    INSTANTIATE_TEST_SUITE_P (PresetHost, PresetNameTyping,
                              testing::Values (TypingCase { true, "Return", true },
                                               TypingCase { true, "Escape", false },
                                               TypingCase { false, "Return", true },
                                               TypingCase { false, "Escape", false }));
}
