/*
 * Checks the about window: its name, native title bar, hidden start, opaque black background, and
 * an image component content that shows the picture at forty percent of its size, with the window
 * sized to match. It also checks that paintOverChildren draws the version in a 14-point plain
 * light grey font, left-aligned and vertically centred in a 50 x 50 box at versionTextPosition.
 * Finally it checks that the close button calls onClose, even when onClose deletes the window.
 */
#include "editor/InfoWindow.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Remembers the last font set while rendering, so that a paint's font can be checked.
class FontRecordingContext : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    // Passes the font on unchanged so the lettering is still drawn; only the most recent font is
    // kept, so if paint sets several the last one is checked.
    void setFont (const juce::Font& font) override
    {
        lastFont = font;
        juce::LowLevelGraphicsSoftwareRenderer::setFont (font);
    }

    // Stays empty until a paint sets a font, which is why the test asserts has_value before
    // reading it.
    std::optional<juce::Font> lastFont;
};

// Bounds of the light grey version lettering drawn over the picture.
juce::Rectangle<int> versionInk (const juce::Image& image)
{
    // Any pixel with alpha above 100 counts as lettering; faint anti-aliased edges are left out.
    // With no such pixel the default, empty rectangle is returned.
    juce::Rectangle<int> ink;
    bool found = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 100)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                // The first pixel starts the rectangle instead of joining the default one at (0,
                // 0), which would stretch the bounds to the image origin.
                ink = found ? ink.getUnion (pixel) : pixel;
                found = true;
            }
    return ink;
}

// The content is the 1146 x 1360 picture shrunk to 40 percent: 1146 * 0.4 = 458.4 and 1360 * 0.4 =
// 544, so the expected size is 458 x 544.
TEST (InfoWindow, ShowsTheAboutPictureAtFortyPercent)
{
    InfoWindow window ("Info");

    EXPECT_EQ (window.getName(), "Info");
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_FALSE (window.isVisible()) << "the opener shows the window";
    EXPECT_EQ (window.getBackgroundColour().getARGB(), 0xff000000u);

    auto* content = dynamic_cast<juce::ImageComponent*> (window.getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getWidth(), 458);
    EXPECT_EQ (content->getHeight(), 544);
    EXPECT_EQ (content->getImage().getWidth(), 1146);
    EXPECT_EQ (content->getImage().getHeight(), 1360);
    EXPECT_EQ (window.getWidth(), 458);
    EXPECT_EQ (window.getHeight(), 544);
}

struct VersionCase
{
    juce::Point<int> position;
};

class InfoWindowVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P (InfoWindowVersion, DrawsTheVersionLeftAlignedAndCentredInItsBox)
{
    const auto position = GetParam().position;
    InfoWindow window ("Info");
    window.versionTextPosition = position;

    // The image is cleared to transparent and sized to the window, so every inked pixel comes from
    // the overlay paint alone.
    juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
    FontRecordingContext context (image);
    {
        // The Graphics lives in its own scope, so it is gone before the image is read.
        juce::Graphics g (context);
        window.paintOverChildren (g);
    }

    ASSERT_TRUE (context.lastFont.has_value());
    EXPECT_FLOAT_EQ (context.lastFont->getHeight(), 14.0f);
    EXPECT_FALSE (context.lastFont->isBold());

    const auto ink = versionInk (image);
    ASSERT_FALSE (ink.isEmpty()) << "nothing drawn";
    // Starts at the box's left edge (allowing the first glyph's side bearing)...
    EXPECT_GE (ink.getX(), position.x);
    // Three pixels of slack allow for the first glyph's side bearing.
    EXPECT_LE (ink.getX(), position.x + 3);
    // ...fits the 50 x 50 box, and sits in the middle of it vertically.
    EXPECT_LE (ink.getRight(), position.x + 50);
    EXPECT_GE (ink.getY(), position.y);
    EXPECT_LE (ink.getBottom(), position.y + 50);
    // For example, at position (100, 300) the ink's centre must lie within 3 pixels of y = 325.
    EXPECT_NEAR (ink.toFloat().getCentreY(), (float) position.y + 25.0f, 3.0f);
    EXPECT_GT (ink.getWidth(), 20) << "the whole of \"1.3.0\", not an ellipsis";

    // The most covered pixel of the lettering shows the text colour, light grey.
    juce::Colour strongest;
    // Edge pixels are partly transparent, so only the most opaque pixel inside the ink bounds
    // shows the true text colour.
    for (int y = ink.getY(); y < ink.getBottom(); ++y)
        for (int x = ink.getX(); x < ink.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                strongest = image.getPixelAt (x, y);
    EXPECT_GT (strongest.getAlpha(), 200);
    EXPECT_NEAR (strongest.getRed(), 0xd3, 3);
    EXPECT_NEAR (strongest.getGreen(), 0xd3, 3);
    EXPECT_NEAR (strongest.getBlue(), 0xd3, 3);
}

// Three boxes: (357, 62) is where the menu's info window places the version, (0, 0) is the
// window's corner, and (100, 300) is a point lower down.
INSTANTIATE_TEST_SUITE_P (Positions, InfoWindowVersion,
                          ::testing::Values (VersionCase { { 357, 62 } }, VersionCase { { 0, 0 } },
                                             VersionCase { { 100, 300 } }));

TEST (InfoWindow, CloseButtonRunsOnClose)
{
    InfoWindow window ("Info");
    // A default onClose is set at construction. Calling an empty std::function would throw, so the
    // press on the next line must work without one from the opener.
    ASSERT_TRUE (static_cast<bool> (window.onClose)) << "a window is closable before the opener sets onClose";
    // This press goes to the default handler, so the count below covers only the replacement.
    window.closeButtonPressed();

    int closes = 0;
    window.onClose = [&closes] { ++closes; };
    window.closeButtonPressed();
    window.closeButtonPressed();
    EXPECT_EQ (closes, 2);
}

TEST (InfoWindow, OpenerCanDeleteTheWindowFromOnClose)
{
    auto window = std::make_unique<InfoWindow> ("Info");
    // The callback destroys the window from inside its own closeButtonPressed; the test passes
    // only if that call returns cleanly and leaves the pointer null.
    window->onClose = [&window] { window.reset(); };
    window->closeButtonPressed();
    EXPECT_EQ (window, nullptr);
}
} // namespace
