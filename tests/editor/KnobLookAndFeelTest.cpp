#include "editor/KnobLookAndFeel.h"

#include "editor/EmbeddedImage.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr int frameW = KnobLookAndFeel::frameWidth;
constexpr int frameH = KnobLookAndFeel::frameHeight;

juce::Image stripFor (bool red)
{
    return red ? UNDALOR_EMBEDDED_IMAGE (knobStripRedImage) : UNDALOR_EMBEDDED_IMAGE (knobStripBlackImage);
}

// Draws a knob the way a slider's paint does, but with a non-zero (x, y) that must be ignored.
juce::Image renderKnob (KnobLookAndFeel& look, int width, int height, float position,
                        juce::Colour ground = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), ground);
    juce::Graphics g (image);
    juce::Slider slider;
    look.drawRotarySlider (g, 17, 23, width, height, position, 0.3f, 5.9f, slider);
    return image;
}

// Frame `index` copied out of the strip; rows past the strip's end stay transparent.
juce::Image frameOf (const juce::Image& strip, int index)
{
    juce::Image frame (juce::Image::ARGB, frameW, frameH, true);
    juce::Graphics g (frame);
    g.drawImageAt (strip.getClippedImage ({ 0, index * frameH, frameW, frameH }), 0, 0);
    return frame;
}

// Compares the stored (premultiplied) pixels; `tolerance` per channel.
int countDifferingPixels (const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto* p = da.getPixelPointer (x, y);
            const auto* q = db.getPixelPointer (x, y);
            for (int channel = 0; channel < 4; ++channel)
                if (std::abs ((int) p[channel] - (int) q[channel]) > tolerance)
                {
                    ++differing;
                    break;
                }
        }
    return differing;
}

struct FrameCase
{
    float position;
    int expectedFrame;
};

class KnobFrameSelection : public ::testing::TestWithParam<std::tuple<bool, FrameCase>> {};

// Rendered at the frame's own size the knob is an exact copy of the chosen frame, and not of the
// frames either side of it (the pointer moves from frame to frame).
TEST_P (KnobFrameSelection, DrawsTheFrameForThePosition)
{
    const auto [red, c] = GetParam();
    KnobLookAndFeel look (red);
    const auto strip = stripFor (red);
    ASSERT_EQ (strip.getHeight() / frameH, 119);

    const auto drawn = renderKnob (look, frameW, frameH, c.position);

    EXPECT_EQ (countDifferingPixels (drawn, frameOf (strip, c.expectedFrame)), 0);
    if (c.expectedFrame > 0)
    {
        EXPECT_GT (countDifferingPixels (drawn, frameOf (strip, c.expectedFrame - 1)), 0);
    }
    if (c.expectedFrame < 119)
    {
        EXPECT_GT (countDifferingPixels (drawn, frameOf (strip, c.expectedFrame + 1)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (BothStrips, KnobFrameSelection,
                          ::testing::Combine (::testing::Bool(),
                                              ::testing::Values (FrameCase { 0.0f, 0 },
                                                                 FrameCase { 0.5f, 59 },
                                                                 FrameCase { 0.999f, 118 },
                                                                 FrameCase { 1.0f, 119 },
                                                                 // Positions outside the travel show its nearest end.
                                                                 FrameCase { -0.5f, 0 },
                                                                 FrameCase { 1.5f, 119 },
                                                                 FrameCase { std::numeric_limits<float>::quiet_NaN(), 0 })));

TEST (KnobLookAndFeel, LastFrameIsClippedToTheStripAndDrawnAtFullFrameScale)
{
    KnobLookAndFeel look (true);
    ASSERT_EQ (stripFor (true).getHeight(), 14999);

    const auto drawn = renderKnob (look, frameW, frameH, 1.0f, juce::Colours::blue);

    // Only 124 rows of frame 119 exist; drawn at the 125-row scale they cover rows 0 to 123 and
    // leave the knob's last row as it was.
    int knobPixels = 0;
    for (int x = 0; x < frameW; ++x)
    {
        EXPECT_EQ (drawn.getPixelAt (x, frameH - 1).getARGB(), juce::Colours::blue.getARGB()) << "x " << x;
        for (int y = 0; y < frameH - 1; ++y)
            knobPixels += drawn.getPixelAt (x, y).getARGB() != juce::Colours::blue.getARGB() ? 1 : 0;
    }
    EXPECT_GT (knobPixels, frameW * frameH / 2);
}

TEST (KnobLookAndFeel, RedAndBlackLooksUseTheirOwnStrips)
{
    KnobLookAndFeel redLook (true), blackLook (false);

    const auto redKnob = renderKnob (redLook, frameW, frameH, 0.0f);
    const auto blackKnob = renderKnob (blackLook, frameW, frameH, 0.0f);

    EXPECT_EQ (countDifferingPixels (redKnob, frameOf (stripFor (true), 0)), 0);
    EXPECT_EQ (countDifferingPixels (blackKnob, frameOf (stripFor (false), 0)), 0);
    EXPECT_GT (countDifferingPixels (redKnob, blackKnob), 1000);
}

// The editor's knobs are 135 x 135: the frame is stretched (not kept in proportion) over the whole
// area from the slider's own origin.
TEST (KnobLookAndFeel, FrameIsStretchedToTheKnobsBounds)
{
    struct Size { int width, height; };
    for (const auto size : { Size { 135, 135 }, Size { 260, 125 }, Size { 65, 250 } })
    {
        KnobLookAndFeel look (false);
        const int frame = 40;
        const float position = ((float) frame + 0.5f) / 119.0f;

        const auto drawn = renderKnob (look, size.width, size.height, position);

        juce::Image expected (juce::Image::ARGB, size.width, size.height, true);
        {
            juce::Graphics g (expected);
            g.drawImageTransformed (frameOf (stripFor (false), frame),
                                    juce::AffineTransform::scale ((float) size.width / (float) frameW,
                                                                  (float) size.height / (float) frameH));
        }

        EXPECT_LE (countDifferingPixels (drawn, expected, 3), size.width * size.height / 200)
            << size.width << " x " << size.height;
    }
}

class NullStripLook : public KnobLookAndFeel
{
public:
    NullStripLook() : KnobLookAndFeel (true) { filmStrip = juce::Image(); }
};

TEST (KnobLookAndFeel, NullStripPaintsNothing)
{
    NullStripLook look;
    for (const float position : { 0.0f, 0.5f, 1.0f })
    {
        const auto drawn = renderKnob (look, 135, 135, position, juce::Colours::orange);
        juce::Image untouched (juce::Image::ARGB, 135, 135, true);
        untouched.clear (untouched.getBounds(), juce::Colours::orange);
        EXPECT_EQ (countDifferingPixels (drawn, untouched), 0) << position;
    }
}
} // namespace
