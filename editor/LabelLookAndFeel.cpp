#include "editor/LabelLookAndFeel.h"

#include "BinaryData.h"

namespace morvessa
{

juce::Font getLcdFont()
{
    // Function-local static: made exactly once even if two threads ask first at the same time.
    static const juce::Typeface::Ptr typeface =
        juce::Typeface::createSystemTypefaceFor (BinaryData::presetLcdTypeface_ttf,
                                                 (size_t) BinaryData::presetLcdTypeface_ttfSize);
    return juce::Font (typeface);
}

// Labels and menu items share one size.
static juce::Font lcdFontForText()
{
    auto font = getLcdFont();
    font.setHeight (30.0f);
    return font;
}

juce::Font getPresetNumberFont()
{
    return lcdFontForText().withHorizontalScale (0.75f);
}

juce::String formatPresetNumber (int number, bool isFactory)
{
    const int shown = isFactory ? number : number + 1;
    juce::String digits (shown);

    if (shown < 10)
        digits = "0" + digits;

    return digits + ".";
}

LabelLookAndFeel::LabelLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff000000));
}

juce::Font LabelLookAndFeel::getLabelFont (juce::Label&)
{
    return lcdFontForText();
}

juce::Font LabelLookAndFeel::getPopupMenuFont()
{
    return lcdFontForText();
}

} // namespace morvessa
