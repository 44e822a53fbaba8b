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

// The LCD's full stop lights the bottom corner of the cell before it. At the label's size that
// leaves it half a pixel from a "1", with which it reads as "(", and little more from the name
// ("02.MY" reads as "02MY"). So the digits take the number font's narrower cells and the stop
// follows them a quarter of a cell later: a clear dot, with a clear gap before the name.
juce::GlyphArrangement layOutPresetNumber (const juce::String& formatted, juce::Rectangle<float> box)
{
    const auto font = getPresetNumberFont();
    const auto digits = formatted.trimCharactersAtEnd (".");

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, digits, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                          juce::Justification::centredLeft, 1, 0.0f);

    if (glyphs.getNumGlyphs() > 0 && digits.length() < formatted.length())
    {
        const auto stopX = glyphs.getBoundingBox (0, -1, true).getRight() + 0.25f * font.getStringWidthFloat ("8");
        glyphs.addLineOfText (font, formatted.substring (digits.length()), stopX, glyphs.getGlyph (0).getBaselineY());
    }

    return glyphs;
}

namespace
{
    // A character without a glyph of its own is given the face's ".notdef" glyph, the one that
    // U+FFFF, never a character, is given too.
    bool hasGlyph (juce::Typeface& typeface, juce::juce_wchar c)
    {
        juce::Path glyph, missing;
        typeface.getOutlineForGlyph ((int) c, glyph);
        typeface.getOutlineForGlyph (0xffff, missing);
        return glyph != missing;
    }

    bool lcdFaceHas (juce::juce_wchar c)
    {
        return hasGlyph (*getLcdFont().getTypefacePtr(), c);
    }

    // How a preset item of the menu reads: the number up to its full stop, then the name. Only an
    // item (never a sub-menu's title) starts with digits and a full stop.
    bool splitPresetItem (const juce::String& text, juce::String& number, juce::String& name)
    {
        const auto digits = text.initialSectionContainingOnly ("0123456789");

        if (digits.isEmpty() || text[digits.length()] != '.')
            return false;

        number = text.substring (0, digits.length() + 1);
        name = text.substring (digits.length() + 1);
        return true;
    }

    // Where a menu item's name starts, from the left of its text area: a column wide enough for
    // a three-digit number, further right for a longer one, and always three quarters of a cell
    // clear of its ink (the full stop has no advance: it lights a corner of the cell before it).
    float nameOffset (const juce::GlyphArrangement& number, float left)
    {
        const auto gap = 0.75f * lcdFontForText().getStringWidthFloat ("8");
        const auto column = layOutPresetNumber ("000.", { 0.0f, 0.0f, 1000.0f, 100.0f }).getBoundingBox (0, -1, false).getRight();
        const auto numberEnd = number.getNumGlyphs() > 0 ? number.getBoundingBox (0, -1, false).getRight() - left : 0.0f;
        return juce::jmax (column, numberEnd) + gap;
    }

    // The text of a label or an item: one line from the left of the area, centred in its height
    // as a line of the LCD font.
    juce::GlyphArrangement layOutName (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area)
    {
        juce::GlyphArrangement glyphs;
        addLcdText (glyphs, text, font, area.getX(), area.getCentreY() - font.getHeight() * 0.5f + font.getAscent());
        return glyphs;
    }
}

void addLcdText (juce::GlyphArrangement& glyphs, const juce::String& text, const juce::Font& lcdFont, float x, float baselineY)
{
    const juce::Font fallback (juce::Font::getDefaultSansSerifFontName(), lcdFont.getHeight(), juce::Font::plain);
    auto fallbackFace = fallback.getTypefacePtr();

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        auto piece = juce::String::charToString (c);
        auto font = lcdFont;

        if (! lcdFaceHas (c))
        {
            font = fallback;

            if (fallbackFace == nullptr || ! hasGlyph (*fallbackFace, c))
                piece = "U+" + juce::String::toHexString ((int) c).toUpperCase().paddedLeft ('0', 4);
        }

        glyphs.addLineOfText (font, piece, x, baselineY);
        x += font.getStringWidthFloat (piece);
    }
}

bool lcdFaceHasAll (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (! lcdFaceHas (p.getAndAdvance()))
            return false;

    return true;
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

void LabelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (label.isBeingEdited() || lcdFaceHasAll (label.getText()))
        return LookAndFeel_V4::drawLabel (g, label);

    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    layOutName (label.getText(), getLabelFont (label), area).draw (g);

    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}

void LabelLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                          bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                          const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                          const juce::Colour* textColour)
{
    juce::String number, name;
    const bool isPresetItem = ! hasSubMenu && splitPresetItem (text, number, name);

    if (isSeparator || (! isPresetItem && lcdFaceHasAll (text)))
        return LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                                  text, shortcutKeyText, icon, textColour);

    // The ground, highlight, tick and arrow as ever; the text is drawn here.
    LookAndFeel_V4::drawPopupMenuItem (g, area, false, isActive, isHighlighted, isTicked, hasSubMenu, {},
                                       shortcutKeyText, icon, textColour);

    // The text area and colour of LookAndFeel_V4::drawPopupMenuItem.
    auto r = area.reduced (1);
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);
    auto font = getPopupMenuFont();
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    r.removeFromLeft (juce::roundToInt (maxFontHeight));

    if (icon != nullptr)
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));

    if (hasSubMenu)
        r.removeFromRight ((int) (0.6f * getPopupMenuFont().getAscent()));

    r.removeFromRight (3);

    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    g.setColour (isHighlighted && isActive ? findColour (juce::PopupMenu::highlightedTextColourId)
                                           : colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));

    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (r);
    auto textArea = r.toFloat();

    if (isPresetItem)
    {
        const auto numberGlyphs = layOutPresetNumber (number, textArea);
        numberGlyphs.draw (g);
        textArea.removeFromLeft (nameOffset (numberGlyphs, textArea.getX()));
        layOutName (name, font, textArea).draw (g);
    }
    else
    {
        layOutName (text, font, textArea).draw (g);
    }
}

void LabelLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                  int& idealWidth, int& idealHeight)
{
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);

    if (isSeparator)
        return;

    // Room for the number's column and the name as they are drawn.
    juce::String number, name;
    const auto font = getPopupMenuFont();
    float width = 0.0f;

    if (splitPresetItem (text, number, name))
        width = nameOffset (layOutPresetNumber (number, { 0.0f, 0.0f, 1000.0f, 100.0f }), 0.0f)
              + layOutName (name, font, {}).getBoundingBox (0, -1, false).getWidth();
    else
        width = layOutName (text, font, {}).getBoundingBox (0, -1, false).getWidth();

    idealWidth = juce::jmax (idealWidth, (int) std::ceil (width) + idealHeight * 2);
}

} // namespace morvessa
