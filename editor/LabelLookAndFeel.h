#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace morvessa
{

// A font on the embedded preset LCD typeface at the default height. The typeface is made once
// per module on first use and shared by every font.
juce::Font getLcdFont();

// The font the preset label draws its number in: the LCD font at the label's height, on cells
// narrower than those of the name, so that the number's full stop has room of its own.
juce::Font getPresetNumberFont();

// The two-digit-or-more preset number with a trailing full stop: factory presets count from 0,
// the others from 1 ("00.", "01.", "100.").
juce::String formatPresetNumber (int number, bool isFactory);

// Gives labels and popup menus the fourteen-segment LCD font at height 30 on a black menu ground.
class LabelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    LabelLookAndFeel();

    juce::Font getLabelFont (juce::Label& label) override;
    juce::Font getPopupMenuFont() override;
};

} // namespace morvessa
