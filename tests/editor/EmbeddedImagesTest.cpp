/*
 * Checks the images and typefaces compiled into BinaryData against what the editor relies on. One
 * table, embeddedImages, gives each image's name, bytes, expected size, alpha and ink colour. It
 * feeds the decode and PNG-header suites for every image, and the colour suite for images whose
 * ink is not any. It also serves a by-name lookup that compares the two states of each panel
 * button. The two LCD typefaces are loaded from memory and checked for family name, equal glyph
 * widths, outlines, blank and full-stop widths, and whether the editor's texts fit its boxes.
 */
#include "BinaryData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// The colour a glyph's solid pixels must have; any turns the check off and keeps the image out of
// menuGlyphs.
enum class Ink
{
    any,
    mutedGold,
    black,
    brightGreen
};

struct ImageCase
{
    const char* name;
    const char* data;
    int size;
    int width, height;
    bool hasAlpha;
    Ink ink;
};

// #n makes the name string, and n##_png and n##_pngSize pick the matching BinaryData symbols, so
// the name, the data and the test name all come from one token.
#define UNDALOR_IMAGE(n, w, h, alpha, ink) ImageCase { #n, BinaryData::n##_png, BinaryData::n##_pngSize, w, h, alpha, ink }

// hasAlpha decides whether the PNG header must say RGBA or RGB.
const ImageCase embeddedImages[] = {
    UNDALOR_IMAGE (panelBackgroundImage, 2326, 392, false, Ink::any),
    UNDALOR_IMAGE (knobStripRedImage, 130, 14999, true, Ink::any),
    UNDALOR_IMAGE (knobStripBlackImage, 130, 14999, true, Ink::any),
    UNDALOR_IMAGE (logoLitImage, 177, 72, true, Ink::any),
    UNDALOR_IMAGE (logoDimImage, 177, 72, true, Ink::any),
    UNDALOR_IMAGE (linkOffImage, 77, 42, true, Ink::any),
    UNDALOR_IMAGE (linkOnImage, 77, 42, true, Ink::any),
    UNDALOR_IMAGE (syncOffImage, 53, 27, true, Ink::any),
    UNDALOR_IMAGE (syncOnImage, 53, 27, true, Ink::any),
    UNDALOR_IMAGE (menuBarBackgroundImage, 2326, 98, false, Ink::any),
    UNDALOR_IMAGE (powerLitImage, 22, 22, true, Ink::any),
    UNDALOR_IMAGE (powerDimImage, 22, 22, true, Ink::any),
    UNDALOR_IMAGE (homeImage, 41, 41, true, Ink::mutedGold),
    UNDALOR_IMAGE (homeLitImage, 41, 41, true, Ink::brightGreen),
    UNDALOR_IMAGE (infoImage, 16, 41, true, Ink::mutedGold),
    UNDALOR_IMAGE (infoLitImage, 16, 41, true, Ink::brightGreen),
    UNDALOR_IMAGE (manualsImage, 51, 41, true, Ink::mutedGold),
    UNDALOR_IMAGE (manualsLitImage, 51, 41, true, Ink::brightGreen),
    UNDALOR_IMAGE (loadImage, 40, 41, true, Ink::black),
    UNDALOR_IMAGE (loadLitImage, 40, 41, true, Ink::brightGreen),
    UNDALOR_IMAGE (presetMenuImage, 40, 41, true, Ink::black),
    UNDALOR_IMAGE (presetMenuLitImage, 40, 41, true, Ink::brightGreen),
    UNDALOR_IMAGE (previousImage, 26, 41, true, Ink::black),
    UNDALOR_IMAGE (previousLitImage, 26, 41, true, Ink::brightGreen),
    UNDALOR_IMAGE (nextImage, 26, 41, true, Ink::black),
    UNDALOR_IMAGE (nextLitImage, 26, 41, true, Ink::brightGreen),
    UNDALOR_IMAGE (saveImage, 41, 41, true, Ink::black),
    UNDALOR_IMAGE (saveLitImage, 41, 41, true, Ink::brightGreen),
    UNDALOR_IMAGE (deleteImage, 32, 41, true, Ink::black),
    UNDALOR_IMAGE (deleteLitImage, 32, 41, true, Ink::brightGreen),
    UNDALOR_IMAGE (compareAImage, 34, 33, true, Ink::black),
    UNDALOR_IMAGE (compareALitImage, 34, 33, true, Ink::brightGreen),
    UNDALOR_IMAGE (copyImage, 35, 33, true, Ink::black),
    UNDALOR_IMAGE (copyLitImage, 35, 33, true, Ink::brightGreen),
    UNDALOR_IMAGE (compareBImage, 24, 33, true, Ink::black),
    UNDALOR_IMAGE (compareBLitImage, 24, 33, true, Ink::brightGreen),
    UNDALOR_IMAGE (aboutImage, 1146, 1360, true, Ink::any),
};

#undef UNDALOR_IMAGE

class EmbeddedImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P (EmbeddedImage, DecodesAtItsListedSize)
{
    const auto& c = GetParam();
    const auto image = juce::ImageCache::getFromMemory (c.data, c.size);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), c.width);
    EXPECT_EQ (image.getHeight(), c.height);
}

// The PNG header itself: 8 bits per channel, RGB (colour type 2) or RGBA (colour type 6).
TEST_P (EmbeddedImage, IsAnEightBitPngOfItsColourType)
{
    const auto& c = GetParam();
    // 33 bytes are the signature plus a whole IHDR chunk: 8 + 4 length + 4 type + 13 data + 4 CRC.
    // That covers every byte read below.
    ASSERT_GT (c.size, 33);
    const auto* bytes = reinterpret_cast<const unsigned char*> (c.data);
    const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    ASSERT_EQ (std::memcmp (bytes, signature, sizeof (signature)), 0);
    // The first chunk's length fills bytes 8 to 11, so its type sits at 12. The IHDR data then
    // holds width at 16, height at 20, bit depth at 24 and colour type at 25.
    ASSERT_EQ (std::memcmp (bytes + 12, "IHDR", 4), 0);

    EXPECT_EQ (bytes[24], 8) << "bit depth";
    EXPECT_EQ (bytes[25], c.hasAlpha ? 6 : 2) << "colour type";
}

// The name generator turns each table name into the test's name, so a failure names its image.
INSTANTIATE_TEST_SUITE_P (AllImages, EmbeddedImage, ::testing::ValuesIn (embeddedImages),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Only images with a set ink take part in the colour check, in table order.
std::vector<ImageCase> menuGlyphs()
{
    std::vector<ImageCase> glyphs;
    for (const auto& c : embeddedImages)
        if (c.ink != Ink::any)
            glyphs.push_back (c);
    return glyphs;
}

class MenuGlyph : public ::testing::TestWithParam<ImageCase> {};

// Menu-bar glyphs: home, info and manuals muted gold, the other normal images black, every
// second image bright green; judged by the glyph's solid pixels.
TEST_P (MenuGlyph, IsDrawnInItsColour)
{
    const auto& c = GetParam();
    const auto image = juce::ImageCache::getFromMemory (c.data, c.size);
    int inked = 0, matching = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Pixels under alpha 250 are skipped, so anti-aliased edges, whose colour blends into
            // transparency, don't count.
            if (p.getAlpha() < 250)
                continue;
            ++inked;
            const int r = p.getRed(), g = p.getGreen(), b = p.getBlue();
            switch (c.ink)
            {
                case Ink::black:       matching += (r < 48 && g < 48 && b < 48); break;
                case Ink::brightGreen: matching += (g > 200 && r < 120 && b < 140); break;
                // Muted gold means red from 141 to 229, green over 110 but below red, and blue
                // more than 30 under green. For example (200, 170, 100) matches, while (60, 220,
                // 80) does not.
                case Ink::mutedGold:   matching += (r > 140 && r < 230 && g > 110 && g < r && b < g - 30); break;
                case Ink::any:         break;
            }
        }

    EXPECT_GT (inked, 15) << "the glyph has no solid strokes";
    // Every solid pixel must match, not just most of them.
    EXPECT_EQ (matching, inked);
}

INSTANTIATE_TEST_SUITE_P (Buttons, MenuGlyph, ::testing::ValuesIn (menuGlyphs()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A linear search by name; an unknown name records a non-fatal failure and returns an invalid
// image.
juce::Image embeddedImageNamed (const juce::String& name)
{
    for (const auto& c : embeddedImages)
        if (name == c.name)
            return juce::ImageCache::getFromMemory (c.data, c.size);
    ADD_FAILURE() << "no image " << name;
    return {};
}

// The panel buttons' two states look different (the menu glyphs differ by colour, checked above).
TEST (EmbeddedImages, PanelButtonStatesDiffer)
{
    const std::pair<const char*, const char*> pairs[] = {
        { "logoLitImage", "logoDimImage" }, { "linkOffImage", "linkOnImage" },
        { "syncOffImage", "syncOnImage" }, { "powerLitImage", "powerDimImage" },
    };
    for (const auto& [firstName, secondName] : pairs)
    {
        const auto a = embeddedImageNamed (firstName);
        const auto b = embeddedImageNamed (secondName);
        // The bounds must match first, since the loop reads both images at a's coordinates.
        ASSERT_EQ (a.getBounds(), b.getBounds()) << firstName;
        int differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        // The two states must differ in more than 20 pixels, so images that differ only in a few
        // stray pixels fail.
        EXPECT_GT (differing, 20) << firstName << " / " << secondName;
    }
}

juce::Typeface::Ptr embeddedTypeface (const char* data, int size)
{
    // Loads the face from the embedded font bytes; the size is cast to the size_t the call takes.
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

struct TypefaceCase
{
    const char* name;
    const char* data;
    int size;
    const char* family;
};

class EmbeddedTypeface : public ::testing::TestWithParam<TypefaceCase> {};

// Our own narrowed faces, under names of their own (the originals' name is reserved to them).
TEST_P (EmbeddedTypeface, LoadsAsAMonospacedLcdFaceOfItsOwnName)
{
    const auto& c = GetParam();
    auto typeface = embeddedTypeface (c.data, c.size);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), juce::String (c.family));

    juce::Font font (typeface);
    font.setHeight (50.0f);
    // Each listed glyph must equal the width of 8 at height 50, within EXPECT_FLOAT_EQ's few units
    // in the last place. Requiring 8 to be wider than 10 rules out a face whose glyphs are all
    // empty.
    const float eight = font.getStringWidthFloat ("8");
    EXPECT_GT (eight, 10.0f);
    for (const auto glyph : juce::String ("0123456789BPMabcxyz|"))
        EXPECT_FLOAT_EQ (font.getStringWidthFloat (juce::String::charToString (glyph)), eight)
            << juce::String::charToString (glyph);
}

// Every character the interface shows has an outline of its own: digits, the full stop, the
// beat indicator's "|", the "BPM" caption and the letters of preset names.
TEST_P (EmbeddedTypeface, HasOutlinesForEveryCharacterShown)
{
    const auto& c = GetParam();
    auto typeface = embeddedTypeface (c.data, c.size);
    ASSERT_NE (typeface, nullptr);

    for (const auto character : juce::String ("0123456789.|BPMABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvxyz"))
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface->getGlyphPositions (juce::String::charToString (character), glyphs, offsets);
        // Exactly one glyph per character; a ligature or a missing mapping would change the count.
        ASSERT_EQ (glyphs.size(), 1);
        juce::Path outline;
        EXPECT_TRUE (typeface->getOutlineForGlyph (glyphs[0], outline) && ! outline.isEmpty())
            << juce::String::charToString (character);
    }
}

// An LCD cell for every character but the full stop, which lights the point of the cell before
// it: a blank as narrow as DSEG's own would run words together.
TEST_P (EmbeddedTypeface, BlankTakesOneCellAndTheFullStopNone)
{
    const auto& c = GetParam();
    const auto font = juce::Font (embeddedTypeface (c.data, c.size)).withHeight (50.0f);
    const float cell = font.getStringWidthFloat ("0");
    ASSERT_GT (cell, 10.0f);

    // The tolerance is 0.1% of a cell, so a 30-wide cell allows 0.03.
    EXPECT_NEAR (font.getStringWidthFloat (" "), cell, 0.001f * cell);
    EXPECT_NEAR (font.getStringWidthFloat ("."), 0.0f, 0.001f * cell);
}

INSTANTIATE_TEST_SUITE_P (
    Typefaces, EmbeddedTypeface,
    ::testing::Values (TypefaceCase { "readout", BinaryData::readoutTypeface_ttf,
                                      BinaryData::readoutTypeface_ttfSize, "Undalor Readout" },
                       TypefaceCase { "presetLcd", BinaryData::presetLcdTypeface_ttf,
                                      BinaryData::presetLcdTypeface_ttfSize, "Undalor Preset LCD" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

struct FitCase
{
    const char* what;
    bool readout;
    const char* text;
    float height;
    int boxWidth;
};

class LcdTextFits : public ::testing::TestWithParam<FitCase> {};

// The editor's boxes: read-out 86 wide at height 50, beat indicator 36 at 50, caption 48 at 20;
// the preset label's name field 559 at 30 and its number, drawn from x 9, ending before the name
// field at x 49. A label keeps its border free (the number's box has none, hence the + border);
// text that does not fit would be squeezed or cut.
TEST_P (LcdTextFits, InItsBoxWithoutSqueezing)
{
    const auto& c = GetParam();
    auto typeface = c.readout ? embeddedTypeface (BinaryData::readoutTypeface_ttf, BinaryData::readoutTypeface_ttfSize)
                              : embeddedTypeface (BinaryData::presetLcdTypeface_ttf, BinaryData::presetLcdTypeface_ttfSize);
    const auto font = juce::Font (typeface).withHeight (c.height);
    // JUCE's default Label border is 5 on each side, so text gets the box width less 10.
    const int border = juce::Label().getBorderSize().getLeftAndRight();
    EXPECT_LE (font.getStringWidthFloat (c.text), (float) (c.boxWidth - border)) << c.text;
}

INSTANTIATE_TEST_SUITE_P (
    Boxes, LcdTextFits,
    ::testing::Values (FitCase { "speed", true, "160", 50.0f, 86 }, FitCase { "beatOne", true, "1", 50.0f, 36 },
                       FitCase { "beatBar", true, "|", 50.0f, 36 }, FitCase { "caption", true, "BPM", 20.0f, 48 },
                       FitCase { "presetNumber", false, "99.", 30.0f, 40 + 10 /* no border */ },
                       FitCase { "presetName", false, "ABCDEFGHIJKLMNOPQRST", 30.0f, 559 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.what); });
} // namespace
