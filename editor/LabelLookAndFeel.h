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

// A formatted preset number laid out as the label and the menu draw it, from the left of the box
// and centred in its height: digits in the number font, the full stop a little after them.
juce::GlyphArrangement layOutPresetNumber (const juce::String& formatted, juce::Rectangle<float> box);

// Text in the LCD font, from x on the given baseline. Characters the LCD face lacks are drawn in
// the system's sans-serif face, and any that face lacks too as their code ("U+2603"), so that no
// name shows empty boxes and two names that differ anywhere look different.
void addLcdText (juce::GlyphArrangement& glyphs, const juce::String& text, const juce::Font& lcdFont, float x, float baselineY);

// Whether the LCD face has a glyph for every character of the text.
bool lcdFaceHasAll (const juce::String& text);

// Gives labels and popup menus the fourteen-segment LCD font at height 30 on a black menu ground.
// Preset items of a menu ("01.Name") draw their number as the preset label does, in a column of
// its own; names the LCD face cannot draw whole fall back as addLcdText says.
class LabelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    LabelLookAndFeel();

    juce::Font getLabelFont (juce::Label& label) override;
    juce::Font getPopupMenuFont() override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
};

} // namespace morvessa
