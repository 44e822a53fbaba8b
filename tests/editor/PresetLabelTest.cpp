#include "editor/Label.h"
#include "editor/LabelLookAndFeel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
struct NumberCase
{
    int number;
    bool isFactory;
    const char* expected;
};

class PresetNumberFormat : public ::testing::TestWithParam<NumberCase> {};

TEST_P (PresetNumberFormat, FormatsWithTwoDigitsAtLeastAndAFullStop)
{
    const auto c = GetParam();
    EXPECT_EQ (morvessa::formatPresetNumber (c.number, c.isFactory), juce::String (c.expected));
}

INSTANTIATE_TEST_SUITE_P (Numbers, PresetNumberFormat,
                          ::testing::Values (NumberCase { 0, true, "00." }, NumberCase { 0, false, "01." },
                                             NumberCase { 8, false, "09." }, NumberCase { 9, false, "10." },
                                             NumberCase { 9, true, "09." }, NumberCase { 12, true, "12." },
                                             NumberCase { 99, false, "100." }, NumberCase { 123, true, "123." }));

struct RecordingListener : morvessa::Label::Listener
{
    void labelTextEdited (int presetNumber, juce::String newText) override
    {
        calls.emplace_back (presetNumber, newText);
    }
    std::vector<std::pair<int, juce::String>> calls;
};

// A preset label on a real desktop window, as in the menu bar, so that its name field can open
// its edit field.
class PresetLabel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.setBounds (0, 0, 400, 40);
        host.addAndMakeVisible (presetLabel);
        presetLabel.setBounds (0, 0, 608, 40);
        host.addToDesktop (0);
        host.setVisible (true);
        presetLabel.listeners.add (&listener);
    }

    void TearDown() override
    {
        presetLabel.label.hideEditor (true);
        presetLabel.listeners.remove (&listener);
    }

    juce::TextEditor& openEditor()
    {
        presetLabel.label.showEditor();
        auto* editor = presetLabel.label.getCurrentTextEditor();
        if (editor == nullptr)
            throw std::runtime_error ("the name field did not open its edit field");
        return *editor;
    }

    juce::Component host;
    morvessa::Label presetLabel;
    RecordingListener listener;
};

struct TypingCase
{
    const char* typed;
    const char* inserted;
};

class PresetLabelTyping : public PresetLabel,
                          public ::testing::WithParamInterface<TypingCase> {};

TEST_P (PresetLabelTyping, InsertsOnlyLettersWithoutWAndDigits)
{
    auto& editor = openEditor();
    editor.insertTextAtCaret (GetParam().typed);
    EXPECT_EQ (editor.getText(), juce::String (GetParam().inserted));
}

INSTANTIATE_TEST_SUITE_P (Characters, PresetLabelTyping,
                          ::testing::Values (TypingCase { "W", "" }, TypingCase { "w", "" },
                                             TypingCase { " ", "" }, TypingCase { "Pad-2.x", "Pad2x" },
                                             TypingCase { "Wah wah", "ahah" },
                                             TypingCase { "ABCxyz0189", "ABCxyz0189" }));

TEST_F (PresetLabel, StopsAtTwentyCharacters)
{
    auto& editor = openEditor();
    editor.insertTextAtCaret ("abcdefghijklmnopqrst");
    ASSERT_EQ (editor.getText().length(), 20);

    editor.insertTextAtCaret ("u");
    EXPECT_EQ (editor.getText(), "abcdefghijklmnopqrst");
}

TEST_F (PresetLabel, CommittedChangeReachesListenersWithTheUnchangedNumber)
{
    presetLabel.number = 7;
    presetLabel.text = "Old";
    presetLabel.label.setText ("Old", juce::dontSendNotification);

    auto& editor = openEditor();
    editor.setText ("NewName");
    presetLabel.label.hideEditor (false);

    ASSERT_EQ (listener.calls.size(), 1u);
    EXPECT_EQ (listener.calls[0].first, 7);
    EXPECT_EQ (listener.calls[0].second, "NewName");
    EXPECT_EQ (presetLabel.text, "NewName");
    EXPECT_EQ (presetLabel.number, 7);
}

TEST_F (PresetLabel, UnchangedOrDiscardedEditCallsNobody)
{
    presetLabel.label.setText ("Same", juce::dontSendNotification);

    openEditor();
    presetLabel.label.hideEditor (false);

    auto& editor = openEditor();
    editor.setText ("Typed");
    presetLabel.label.hideEditor (true);

    // The owner refreshing the text while the field is open drops what was typed.
    openEditor().setText ("Dropped");
    presetLabel.label.setText ("Refreshed", juce::dontSendNotification);

    EXPECT_TRUE (listener.calls.empty());
    EXPECT_EQ (presetLabel.label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (presetLabel.label.getText(), "Refreshed");
}

TEST_F (PresetLabel, EditFieldHidesFocusOutlineAndHighlight)
{
    auto& editor = openEditor();
    EXPECT_EQ (editor.findColour (juce::TextEditor::focusedOutlineColourId).getARGB(), 0xff0e0e0eu);
    EXPECT_EQ (editor.findColour (juce::TextEditor::highlightColourId).getARGB(), 0xff0e0e0eu);
}

TEST_F (PresetLabel, NameFieldIsEditableByDoubleClickOnlyAndCommitsOnFocusLoss)
{
    EXPECT_FALSE (presetLabel.label.isEditableOnSingleClick());
    EXPECT_TRUE (presetLabel.label.isEditableOnDoubleClick());
    EXPECT_FALSE (presetLabel.label.doesLossOfFocusDiscardChanges());
    EXPECT_EQ (presetLabel.label.findColour (juce::Label::textColourId).getARGB(), 0xffff0000u);
}

// Leftmost column holding red lettering, or -1.
int leftmostRedColumn (const juce::Image& image)
{
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto p = image.getPixelAt (x, y);
            if (p.getRed() > 128 && p.getGreen() < 64 && p.getBlue() < 64)
                return x;
        }
    return -1;
}

struct LayoutCase
{
    int width, height;
    int numberX;
    int fieldX;
};

class PresetLabelLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P (PresetLabelLayout, NumberStartsAtOnePointFivePercentAndNameFieldAtEightPercent)
{
    const auto c = GetParam();
    morvessa::Label presetLabel;
    presetLabel.setBounds (0, 0, c.width, c.height);

    EXPECT_EQ (presetLabel.label.getBounds(), juce::Rectangle<int> (c.fieldX, 0, c.width, c.height));
    EXPECT_TRUE (presetLabel.getTransform() == juce::AffineTransform::scale (0.5f));

    presetLabel.number = 4;
    juce::Image image (juce::Image::ARGB, c.width, c.height, true);
    {
        juce::Graphics g (image);
        presetLabel.paint (g);
        EXPECT_EQ (image.getPixelAt (c.width / 2, c.height / 2).getARGB(), 0xff0e0e0eu);
        presetLabel.paintOverChildren (g);
    }

    // The LCD digits have a small side bearing: the lettering starts at the box's x or
    // just after it.
    const int firstRed = leftmostRedColumn (image);
    EXPECT_GE (firstRed, c.numberX);
    EXPECT_LT (firstRed, c.numberX + 6);
}

INSTANTIATE_TEST_SUITE_P (Sizes, PresetLabelLayout,
                          ::testing::Values (LayoutCase { 608, 40, 9, 49 }, LayoutCase { 1000, 40, 15, 80 },
                                             LayoutCase { 200, 40, 3, 16 }));

TEST (LabelLookAndFeel, LabelsAndMenusUseTheLcdFontAtHeightThirty)
{
    morvessa::LabelLookAndFeel look;
    juce::Label anyLabel;
    anyLabel.setFont (juce::Font (11.0f));

    const auto lcd = morvessa::getLcdFont();
    for (const auto& font : { look.getLabelFont (anyLabel), look.getPopupMenuFont() })
    {
        EXPECT_FLOAT_EQ (font.getHeight(), 30.0f);
        EXPECT_EQ (font.getTypefacePtr(), lcd.getTypefacePtr());
    }
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff000000u);
}

TEST (LabelLookAndFeel, LcdFontIsOneSharedFourteenSegmentFace)
{
    const auto first = morvessa::getLcdFont();
    const auto second = morvessa::getLcdFont();
    ASSERT_NE (first.getTypefacePtr(), nullptr);
    EXPECT_EQ (first.getTypefacePtr(), second.getTypefacePtr());
    EXPECT_FLOAT_EQ (first.getHeight(), juce::Font().getHeight());
    EXPECT_EQ (first.getTypefaceName(), "Undalor Preset LCD");

    // Monospaced: every digit, every letter the name field accepts and the blank between the
    // words of a name take one cell, as wide as "8"; the full stop takes none, since it lights
    // the point of the cell before it.
    struct Case
    {
        const char* text;
        float cells;
    };

    const Case cases[] {
        { "0", 1 }, { "1", 1 }, { "2", 1 }, { "3", 1 }, { "4", 1 }, { "5", 1 }, { "6", 1 }, { "7", 1 },
        { "9", 1 }, { "A", 1 }, { "B", 1 }, { "C", 1 }, { "X", 1 }, { "Y", 1 }, { "Z", 1 }, { "a", 1 },
        { "b", 1 }, { "c", 1 }, { "x", 1 }, { "y", 1 }, { "z", 1 }, { " ", 1 }, { ".", 0 },
        { "Undalor By Morvessa", 19 }, { "01.", 2 },
    };

    auto font = first.withHeight (30.0f);
    const float eight = font.getStringWidthFloat ("8");
    EXPECT_GT (eight, 5.0f);
    for (const auto& c : cases)
        EXPECT_NEAR (font.getStringWidthFloat (c.text), c.cells * eight, 0.001f * eight) << '"' << c.text << '"';
}

// One character as the preset label shows it: red on the LCD ground in the given font (height 30)
// under the label's half-scale transform (15 pixels on screen), on the baseline that centres the
// lettering in the label's 20 pixels; a full stop, which has no advance, sits on it too.
juce::Image renderAtLabelSize (juce::juce_wchar character, const juce::Font& font, int width)
{
    constexpr int height = 20;
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff0e0e0e));
    g.addTransform (juce::AffineTransform::scale (0.5f));
    g.setColour (juce::Colour (0xffff0000));

    juce::GlyphArrangement glyph;
    glyph.addLineOfText (font, juce::String::charToString (character), 4.0f,
                         ((float) height * 2.0f - font.getHeight()) / 2.0f + font.getAscent());
    glyph.draw (g);
    return image;
}

// How far apart two glyph images read, in fully lit pixels: the red channels are softened over
// 3 x 3 pixels first, since a stroke moved by one pixel reads as the same shape.
float visibleDifference (const juce::Image& a, const juce::Image& b)
{
    auto softened = [] (const juce::Image& image, int x, int y)
    {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                sum += image.getPixelAt (juce::jlimit (0, image.getWidth() - 1, x + dx),
                                         juce::jlimit (0, image.getHeight() - 1, y + dy)).getRed();
        return (float) sum / 9.0f;
    };

    float difference = 0.0f;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            difference += std::abs (softened (a, x, y) - softened (b, x, y));

    return difference / 255.0f;
}

float litPixels (const juce::Image& image)
{
    float lit = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            lit += (float) image.getPixelAt (x, y).getRed() / 255.0f;
    return lit;
}

struct GlyphSetCase
{
    const char* what;
    const char* characters;
    juce::Font (*font)();
};

void PrintTo (const GlyphSetCase& c, std::ostream* os) { *os << c.what; }

class LcdGlyphs : public ::testing::TestWithParam<GlyphSetCase> {};

// On a fourteen-segment face the closest pairs (P and R, O and Q, B and D, G and 6) differ by a
// single short segment; squeezed too far, that segment shrinks to a pixel or two and the centre
// strokes merge with the sides ("D" like "0", "B" like "3"). Every pair must differ by at least
// three and a half fully lit pixels at the size the label shows them, in the font it shows them
// in: the name's letters and digits in the name's font, the number's digits and full stop in the
// number's narrower one.
TEST_P (LcdGlyphs, EveryCharacterReadsDistinctlyAtTheLabelsSize)
{
    const juce::String characters (GetParam().characters);
    const auto font = GetParam().font();
    constexpr float clearDifference = 3.5f;

    const auto cell = font.getStringWidthFloat ("8");
    const int width = (int) std::ceil (cell / 2.0f) + 4;

    std::vector<juce::Image> glyphs;
    for (int i = 0; i < characters.length(); ++i)
        glyphs.push_back (renderAtLabelSize (characters[i], font, width));

    for (int i = 0; i < characters.length(); ++i)
    {
        // A full stop is one dot of a cell's segments; everything else is made of strokes.
        const float drawn = characters[i] == '.' ? 2.0f : 10.0f;
        EXPECT_GT (litPixels (glyphs[(size_t) i]), drawn) << "'" << (char) characters[i] << "' is drawn";
    }

    for (int i = 0; i < characters.length(); ++i)
        for (int k = i + 1; k < characters.length(); ++k)
        {
            // A small letter may share its capital's glyph, as on a real LCD.
            if (juce::CharacterFunctions::toUpperCase (characters[i]) == juce::CharacterFunctions::toUpperCase (characters[k]))
                continue;

            EXPECT_GE (visibleDifference (glyphs[(size_t) i], glyphs[(size_t) k]), clearDifference)
                << "'" << (char) characters[i] << "' and '" << (char) characters[k] << "' look alike";
        }
}

juce::Font nameFont() { return morvessa::getLcdFont().withHeight (30.0f); }

INSTANTIATE_TEST_SUITE_P (
    Fonts, LcdGlyphs,
    ::testing::Values (GlyphSetCase { "name", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", nameFont },
                       GlyphSetCase { "number", "0123456789.", morvessa::getPresetNumberFont }),
    [] (const auto& testInfo) { return std::string (testInfo.param.what); });

// The label at the menu bar's size, as the menu bar shows a preset: bounds set once, then a
// refresh writes the number and name and lays the label out again.
juce::Image snapshotOfLabel (int number, bool isFactory, const juce::String& name)
{
    juce::Component host;
    morvessa::Label presetLabel;
    host.setBounds (0, 0, 304, 20);
    host.addAndMakeVisible (presetLabel);
    presetLabel.setBounds (0, 0, 608, 40);
    presetLabel.number = number;
    presetLabel.isFactory = isFactory;
    presetLabel.text = name;
    presetLabel.label.setText (name, juce::dontSendNotification);
    presetLabel.resized();
    presetLabel.repaint();
    return host.createComponentSnapshot (host.getLocalBounds(), true, 1.0f);
}

// Runs of lit columns in a rendering of the label, from the left: a column is lit where some pixel
// of it shows the lettering's red at more than a quarter of its strength.
struct InkRun
{
    int left, right;   // columns, inclusive
    int top, bottom;   // rows, inclusive
};

std::vector<InkRun> inkRuns (const juce::Image& image)
{
    auto litRows = [&image] (int x, int& top, int& bottom)
    {
        top = image.getHeight();
        bottom = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getRed() > 64)
            {
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
        return bottom >= 0;
    };

    std::vector<InkRun> runs;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        int top = 0, bottom = 0;
        if (! litRows (x, top, bottom))
            continue;

        if (! runs.empty() && runs.back().right == x - 1)
        {
            auto& run = runs.back();
            run.right = x;
            run.top = std::min (run.top, top);
            run.bottom = std::max (run.bottom, bottom);
        }
        else
            runs.push_back ({ x, x, top, bottom });
    }
    return runs;
}

struct NumberLegibilityCase
{
    int number;
    bool isFactory;
    const char* shown;
};

void PrintTo (const NumberLegibilityCase& c, std::ostream* os) { *os << c.shown; }

class PresetNumberLegibility : public ::testing::TestWithParam<NumberLegibilityCase> {};

// The label as the menu bar shows it, 608 x 40 at half scale: the number reads as its digits, a
// full stop of its own on their baseline, and a gap before the name wider than the gaps between
// the name's letters, at every count a folder can hold. A stop that touches a "1" reads as "(",
// one close to the name vanishes; a longer number must not run into the name.
TEST_P (PresetNumberLegibility, DigitsThenAFullStopThenAGapBeforeTheName)
{
    const auto c = GetParam();
    ASSERT_EQ (morvessa::formatPresetNumber (c.number, c.isFactory), juce::String (c.shown));

    auto render = [] (int number, bool isFactory, const juce::String& name)
    {
        return inkRuns (snapshotOfLabel (number, isFactory, name));
    };

    const auto numberAlone = render (c.number, c.isFactory, {});
    ASSERT_GE (numberAlone.size(), 2u) << "digits and a stop";

    const auto stop = numberAlone.back();
    const auto& lastDigit = numberAlone[numberAlone.size() - 2];
    EXPECT_LE (stop.right - stop.left, 2) << "the stop is a dot";
    EXPECT_LE (stop.bottom - stop.top, 2) << "the stop is a dot";
    EXPECT_GE (lastDigit.bottom - lastDigit.top, 12) << "the digits are the lettering's height";
    EXPECT_NEAR (stop.bottom, lastDigit.bottom, 1) << "the stop sits on the digits' baseline";
    EXPECT_GE (stop.left - lastDigit.right - 1, 1) << "dark columns between the last digit and the stop";

    auto sameRuns = [] (const InkRun& a, const InkRun& b)
    {
        return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
    };

    // A short name for the gaps, and the longest a user can type; each is drawn whole (as many
    // runs of ink as after "01.") and leaves the number's ink as it is.
    for (const juce::String name : { "MY PAD", "ABCDEFGHIJKLMNOPQRST" })
    {
        SCOPED_TRACE (name);
        const auto withName = render (c.number, c.isFactory, name);
        ASSERT_GT (withName.size(), numberAlone.size());
        EXPECT_TRUE (std::equal (numberAlone.begin(), numberAlone.end(), withName.begin(), sameRuns))
            << "the name's ink runs into the number's";

        const auto nameStart = withName.begin() + (std::ptrdiff_t) numberAlone.size();
        EXPECT_EQ (withName.end() - nameStart, (std::ptrdiff_t) (render (0, false, name).size() - render (0, false, {}).size()))
            << "every letter of the name drawn, apart from the others";
        EXPECT_LT (withName.back().right, 303) << "the name ends inside the label";

        ASSERT_TRUE (nameStart + 1 != withName.end());
        const int gapBeforeName = nameStart->left - stop.right - 1;
        const int gapInName = (nameStart + 1)->left - nameStart->right - 1; // between the first two letters
        EXPECT_GE (gapBeforeName, 4);
        EXPECT_GT (gapBeforeName, gapInName + 1);
    }
}

INSTANTIATE_TEST_SUITE_P (Numbers, PresetNumberLegibility,
                          ::testing::Values (NumberLegibilityCase { 0, false, "01." }, NumberLegibilityCase { 1, false, "02." },
                                             NumberLegibilityCase { 0, true, "00." }, NumberLegibilityCase { 10, false, "11." },
                                             NumberLegibilityCase { 17, false, "18." }, NumberLegibilityCase { 46, false, "47." },
                                             NumberLegibilityCase { 88, true, "88." }, NumberLegibilityCase { 99, false, "100." },
                                             NumberLegibilityCase { 110, false, "111." }, NumberLegibilityCase { 999, false, "1000." },
                                             NumberLegibilityCase { 99999, true, "99999." },
                                             NumberLegibilityCase { 2147483646, false, "2147483647." }));

struct MenuNumberCase
{
    const char* item;
    const char* name;
};

void PrintTo (const MenuNumberCase& c, std::ostream* os) { *os << c.item; }

class MenuNumberLegibility : public ::testing::TestWithParam<MenuNumberCase> {};

// One item of the preset menu as the menu draws it, at the label's half scale: the number reads
// as its digits, a full stop of its own, and a gap before the name wider than any inside the
// name, at every count a folder can hold ("01.CON" read "0 ICON", "100." touched the name).
TEST_P (MenuNumberLegibility, DigitsThenAFullStopThenAGapBeforeTheName)
{
    const auto c = GetParam();
    morvessa::LabelLookAndFeel lookAndFeel;

    auto render = [&lookAndFeel] (const juce::String& text)
    {
        juce::Image image (juce::Image::RGB, 304, 25, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (0.5f));
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 608, 50 }, false, true, false, false, false, text, {}, nullptr, nullptr);
        return image;
    };

    const juce::String item (c.item);
    const auto number = item.upToFirstOccurrenceOf (".", true, false);
    const auto numberAlone = inkRuns (render (number));
    ASSERT_GE (numberAlone.size(), 2u) << "digits and a stop";

    const auto stop = numberAlone.back();
    const auto& lastDigit = numberAlone[numberAlone.size() - 2];
    EXPECT_LE (stop.right - stop.left, 2) << "the stop is a dot";
    EXPECT_LE (stop.bottom - stop.top, 2) << "the stop is a dot";
    EXPECT_NEAR (stop.bottom, lastDigit.bottom, 1) << "the stop sits on the digits' baseline";
    EXPECT_GE (stop.left - lastDigit.right - 1, 1) << "dark columns between the last digit and the stop";

    const auto withName = inkRuns (render (item));
    const auto nameStart = std::find_if (withName.begin(), withName.end(),
                                         [&stop] (const InkRun& run) { return run.left > stop.right; });
    ASSERT_TRUE (nameStart != withName.end() && nameStart + 1 != withName.end());

    // The gaps between the letters of the first word; a blank is wider, as it should be.
    const auto firstWord = juce::String (c.name).upToFirstOccurrenceOf (" ", false, false);
    const auto wordRuns = inkRuns (render ("00." + firstWord));
    int widestGapInWord = 0;
    for (size_t i = 3; i + 1 < wordRuns.size(); ++i)
        widestGapInWord = std::max (widestGapInWord, wordRuns[i + 1].left - wordRuns[i].right - 1);

    const int gapBeforeName = nameStart->left - stop.right - 1;
    EXPECT_GE (gapBeforeName, 4);
    EXPECT_GT (gapBeforeName, widestGapInWord + 1) << "the name starts clear of the number";

    // Nothing of the name is cut off: it is drawn as it is drawn alone, only further right.
    EXPECT_EQ (withName.end() - nameStart, (std::ptrdiff_t) inkRuns (render ("00." + juce::String (c.name))).size()
                                             - (std::ptrdiff_t) inkRuns (render ("00.")).size());
}

INSTANTIATE_TEST_SUITE_P (Items, MenuNumberLegibility,
                          ::testing::Values (MenuNumberCase { "01.CON", "CON" }, MenuNumberCase { "01.FAST PULSE", "FAST PULSE" },
                                             MenuNumberCase { "11.ZETA5", "ZETA5" }, MenuNumberCase { "00.ICE", "ICE" },
                                             MenuNumberCase { "100.LEAD", "LEAD" }, MenuNumberCase { "111.ONE", "ONE" },
                                             MenuNumberCase { "10000.PAD", "PAD" }));

// What the display and the menu show of a name: its pixels in the label, and in a menu item.
juce::Image renderName (const juce::String& name, bool inMenu)
{
    juce::Image image (juce::Image::RGB, 304, 25, true);

    if (inMenu)
    {
        morvessa::LabelLookAndFeel lookAndFeel;
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (0.5f));
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 608, 50 }, false, true, false, false, false, "01." + name, {}, nullptr, nullptr);
        return image;
    }

    return snapshotOfLabel (0, false, name);
}

juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

class NamesOutsideTheFace : public ::testing::TestWithParam<bool> {};

// Characters the LCD face lacks are drawn, never as the face's empty box: names that differ only
// there look different, in the display and in the menu alike. U+FFFF is never a character, so
// every face draws its box for it.
TEST_P (NamesOutsideTheFace, StayLegibleAndDistinct)
{
    const bool inMenu = GetParam();
    const auto box = juce::String::charToString ((juce::juce_wchar) 0xffff);
    const auto pattern = utf8 ("TR%M%LO");

    const juce::String others[] { utf8 ("\xc3\xa9"), utf8 ("\xe2\x98\x83"), utf8 ("\xc3\xbc"), utf8 ("\xe6\xbc\xa2"),
                                  utf8 ("\xf0\x9f\x8e\xb9"), "E" };

    std::vector<juce::Image> pictures;
    for (const auto& c : others)
        pictures.push_back (renderName (pattern.replace ("%", c), inMenu));

    const auto boxed = renderName (pattern.replace ("%", box), inMenu);

    for (size_t i = 0; i < pictures.size(); ++i)
    {
        SCOPED_TRACE (others[i]);
        EXPECT_GE (visibleDifference (pictures[i], boxed), 3.5f) << "not drawn as the empty box";

        for (size_t k = i + 1; k < pictures.size(); ++k)
            EXPECT_GE (visibleDifference (pictures[i], pictures[k]), 3.5f) << "looks like the name with " << others[k];
    }
}

INSTANTIATE_TEST_SUITE_P (Where, NamesOutsideTheFace, ::testing::Values (false, true),
                          [] (const auto& testInfo) { return std::string (testInfo.param ? "menu" : "display"); });
} // namespace
