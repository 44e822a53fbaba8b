#include "editor/KnobLookAndFeel.h"

#include "editor/EmbeddedImage.h"

#include <cmath>

KnobLookAndFeel::KnobLookAndFeel (bool useRed)
    : useRedKnob (useRed)
{
    filmStrip = useRedKnob ? UNDALOR_EMBEDDED_IMAGE (knobStripRedImage)
                           : UNDALOR_EMBEDDED_IMAGE (knobStripBlackImage);
}

KnobLookAndFeel::~KnobLookAndFeel()
{
    filmStrip = juce::Image();
}

void KnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int /*x*/, int /*y*/, int width, int height,
                                        float sliderPosProportional, float /*rotaryStartAngle*/,
                                        float /*rotaryEndAngle*/, juce::Slider& /*slider*/)
{
    if (filmStrip.isNull())
        return;

    // A strip one row short of a whole frame still counts that frame out: only exactly 1.0
    // reaches the last whole frame, whose missing row is clipped off by drawImage.
    // A position outside 0 to 1, or a NaN, would pick no frame or make the conversion to int
    // undefined: it shows the nearest end, or the first frame.
    const auto position = std::isnan (sliderPosProportional) ? 0.0f : juce::jlimit (0.0f, 1.0f, sliderPosProportional);
    const int frameCount = filmStrip.getHeight() / frameHeight;
    const int frameIndex = (int) ((float) frameCount * position);

    // The slider's whole area from its own origin, stretched without keeping proportions.
    g.drawImage (filmStrip, 0, 0, width, height,
                 0, frameIndex * frameHeight, frameWidth, frameHeight, false);
}
