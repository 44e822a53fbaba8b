#include "tests/editor/PresetFoldersFixture.h"

#include "editor/UndalorAudioProcessorEditor.h"
#include "processor/ParameterIDs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

// The whole window, in a few fixed states, against pictures committed in tests/editor/reference/:
// any change of look (artwork, knob look-and-feel, typeface, font size, colour, layout) fails here
// until the pictures are remade on purpose. UNDALOR_REMAKE_REFERENCES=1 makes this test write the
// pictures instead of comparing them (see the README).
namespace
{
struct PictureCase
{
    const char* name;  // also the picture's file name
    std::vector<std::pair<const char*, float>> parameters;
    const char* userPreset = nullptr; // loaded before the parameters are set
};

void PrintTo (const PictureCase& c, std::ostream* os) { *os << c.name; }

// A pixel counts as different when one of its channels is further off than this (out of 255):
// room for rounding in another build type, far below any change of colour, glyph or position.
constexpr int channelTolerance = 12;

bool remakingReferences()
{
    const auto* value = std::getenv ("UNDALOR_REMAKE_REFERENCES");
    return value != nullptr && *value != '\0' && std::strcmp (value, "0") != 0;
}

juce::File referenceFolder()
{
    return juce::File (UNDALOR_SOURCE_DIR).getChildFile ("tests/editor/reference");
}

// Beside the test program, where a failed run leaves what it saw.
juce::File mismatchFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("reference-mismatch");
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

int largestChannelDifference (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}
} // namespace

class ReferencePictureTest : public PresetFoldersFixture,
                             public testing::WithParamInterface<PictureCase>
{
protected:
    // The window as it stands after one refresh, with every timer stopped so that nothing moves:
    // the preset label on the fixture's default preset or the case's User preset, the beat
    // indicators on "1" and "|", no update notice (the update check can only reach a closed local
    // port) and no mouse over it.
    juce::Image renderWindow()
    {
        makeProcessor();
        if (GetParam().userPreset != nullptr)
            store().selectPreset (userChild (GetParam().userPreset));
        for (const auto& [id, value] : GetParam().parameters)
            setParameter (*processor, id, value);

        editor.reset (dynamic_cast<UndalorAudioProcessorEditor*> (processor->createEditor()));
        if (editor == nullptr)
            return {};

        editor->timerCallback();
        editor->stopTimer();
        editor->menuBar->stopTimer();
        editor->turboLcd->stopTimer();
        editor->slowmoLcd->stopTimer();
        editor->turboLcd->timerCallback();
        editor->slowmoLcd->timerCallback();
        editor->slowmoLcd->timerCallback();

        editor->setVisible (true);
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f)
                   .convertedToFormat (juce::Image::RGB);
    }

    std::unique_ptr<UndalorAudioProcessorEditor> editor;
};

// Compares the picture with its reference of that name, or writes the reference when remaking.
void expectLooksAsItsReference (const juce::Image& picture, const juce::String& name)
{
    const auto referenceFile = referenceFolder().getChildFile (name + ".png");

    if (remakingReferences())
    {
        ASSERT_TRUE (writePng (picture, referenceFile)) << referenceFile.getFullPathName();
        GTEST_SKIP() << "wrote " << referenceFile.getFullPathName();
    }

    const auto reference = juce::ImageFileFormat::loadFrom (referenceFile);
    ASSERT_TRUE (reference.isValid()) << "no picture " << referenceFile.getFullPathName()
                                      << "; UNDALOR_REMAKE_REFERENCES=1 writes it";
    ASSERT_EQ (reference.getBounds(), picture.getBounds());

    juce::Image differences (juce::Image::RGB, picture.getWidth(), picture.getHeight(), true);
    int differingPixels = 0, largest = 0;

    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const int difference = largestChannelDifference (picture.getPixelAt (x, y), reference.getPixelAt (x, y));
            largest = std::max (largest, difference);
            if (difference > channelTolerance)
            {
                ++differingPixels;
                differences.setPixelAt (x, y, juce::Colours::white);
            }
        }

    if (differingPixels > 0)
    {
        const auto seen = mismatchFolder();
        writePng (picture, seen.getChildFile (name + ".png"));
        writePng (differences, seen.getChildFile (name + "-differences.png"));
    }

    EXPECT_EQ (differingPixels, 0) << "pixels off by more than " << channelTolerance
                                   << " (largest difference " << largest << "); this run's picture and a map of the"
                                   << " differences are in " << mismatchFolder().getFullPathName();
}

TEST_P (ReferencePictureTest, WindowLooksAsItsReferencePicture)
{
    const auto picture = renderWindow();
    ASSERT_TRUE (picture.isValid());
    ASSERT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, 1163, 245));

    expectLooksAsItsReference (picture, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P (
    States, ReferencePictureTest,
    testing::Values (
        PictureCase { "defaults", {} },
        // Unit 2's knobs, sync button, read-out and blink then show unit 1's values.
        PictureCase { "linked-bypassed",
                      { { ParameterIDs::link, 1.0f }, { ParameterIDs::bypass, 1.0f }, { ParameterIDs::sync1, 1.0f },
                        { ParameterIDs::rate1, 150.0f }, { ParameterIDs::depth1, 0.8f }, { ParameterIDs::volume1, 0.4f },
                        { ParameterIDs::pan1, 3.0f }, { ParameterIDs::rate2, 40.0f }, { ParameterIDs::depth2, 0.2f } } },
        // The first User preset: its number "01." is the one whose "1" and full stop are hardest
        // to tell apart from each other and from the name.
        PictureCase { "numbered-user-preset", {}, "Mine.preset" }),
    [] (const testing::TestParamInfo<PictureCase>& state)
    {
        auto name = std::string (state.param.name);
        std::replace (name.begin(), name.end(), '-', '_');
        return name;
    });

// The preset menu open on the User folder, as the preset-menu button opens it, with names whose
// numbers were hard to read ("01.CON" read "0 ICON", "11.ZETA5" "1 1ZETA5") and a name with
// characters the LCD face lacks.
class MenuReferencePictureTest : public PresetFoldersFixture
{
protected:
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pump (50); // the closed menu's windows are deleted by posted messages
        menuBar.reset();
    }

    std::unique_ptr<morvessa::MenuComponent> menuBar;
};

TEST_F (MenuReferencePictureTest, OpenMenuLooksAsItsReferencePicture)
{
    for (auto* name : { "Mine.preset", "Other.preset" })
        ASSERT_TRUE (userFolder().getChildFile (name).deleteFile());

    for (auto* name : { "CON", "FAST PULSE", "Bass 1", "Chop", "Drift", "Echo", "Flutter", "Glide", "Hush",
                        "Idle", "ZETA5", "Tr\xc3\xa9m\xe2\x98\x83lo" })
        writePreset (userFolder().getChildFile (juce::String (juce::CharPointer_UTF8 (name)) + ".preset"));

    menuBar = makeMenuBar();
    menuBar->setBounds (0, 0, 1163, 49);

    juce::PopupMenu user;
    for (juce::PopupMenu::MenuItemIterator it (*menuBar->presetMenu); it.next();)
        if (it.getItem().text == "User" && it.getItem().subMenu != nullptr)
            user = *it.getItem().subMenu;

    // Opened as the preset-menu button opens the whole menu, with the bar's look.
    user.setLookAndFeel (&menuBar->labelLookAndFeel);
    user.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (menuBar->presetLabel.get())
                            .withMinimumWidth (menuBar->presetLabel->getWidth())
                            .withStandardItemHeight (50));

    auto* window = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (window, nullptr) << "the menu is open";
    const auto picture = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f)
                             .convertedToFormat (juce::Image::RGB);

    expectLooksAsItsReference (picture, "open-preset-menu");
}
