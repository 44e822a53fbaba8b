#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws rotary sliders as one frame of a pre-rendered knob film strip; everything else keeps
// the stock LookAndFeel_V4 look.
class KnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Frame geometry of the embedded strips: frames stacked top to bottom, minimum first.
    static constexpr int frameWidth = 130;
    static constexpr int frameHeight = 125;

    explicit KnobLookAndFeel (bool useRedKnob);
    ~KnobLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider& slider) override;

protected:
    // Protected so that a derived look can swap in another strip (the tests use a null one).
    juce::Image filmStrip;
    bool useRedKnob;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobLookAndFeel)
};
