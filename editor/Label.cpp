#include "editor/Label.h"

#include <cmath>

namespace morvessa
{

namespace
{
const juce::Colour groundColour (0xff0e0e0e);
const juce::Colour lettersColour (0xffff0000);

// W is left out on purpose, in both cases; no blanks and no punctuation.
const char* const allowedNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvxyz1234567890";
constexpr int maximumNameLength = 20;

// How far a formatted number reaches as the label lays it out: up to the full stop, which is
// placed by the digits' width.
float numberWidth (const juce::String& formatted)
{
    return layOutPresetNumber (formatted, { 0.0f, 0.0f, 1000.0f, 100.0f }).getBoundingBox (0, -1, true).getRight();
}

} // namespace

Label::Label()
{
    setLookAndFeel (&labelLookAndFeel);
    // A loss of focus commits what was typed.
    label.setEditable (false, true, false);
    label.addListener (this);
    setTransform (juce::AffineTransform::scale (0.5f));
    label.setColour (juce::Label::textColourId, lettersColour);
    label.onEditorShow = [this] { innerEditorShown(); };
    addAndMakeVisible (label);
}

Label::~Label()
{
    // The look-and-feel is a member: detach it (and the children) before it goes.
    setLookAndFeel (nullptr);
}

void Label::paint (juce::Graphics& g)
{
    g.fillAll (groundColour);
}

void Label::paintOverChildren (juce::Graphics& g)
{
    g.setColour (lettersColour);

    const int x = juce::roundToInt ((float) getWidth() * 0.015f);
    layOutPresetNumber (formatPresetNumber (number, isFactory),
                        juce::Rectangle<int> (x, 0, getWidth() - x, getHeight()).toFloat())
        .draw (g);
}

void Label::resized()
{
    // The name field keeps the full width from 8 % in; its right end is clipped by the label.
    // A number longer than "00." pushes it right by as much as it outgrows that width, so the
    // name keeps at least its gap after the full stop at every count. The step is whole pixels at
    // the half scale, so the name's letters are drawn exactly as they are after two digits.
    const auto longer = numberWidth (formatPresetNumber (number, isFactory)) - numberWidth ("00.");
    const int shift = 2 * (int) std::ceil (juce::jmax (0.0f, longer) / 2.0f);
    label.setBounds (juce::roundToInt ((float) getWidth() * 0.08f) + shift, 0, getWidth(), getHeight());
}

void Label::labelTextChanged (juce::Label* labelThatHasChanged)
{
    text = labelThatHasChanged->getText();
    const int presetNumber = number;
    const juce::String newText = text;
    listeners.call ([presetNumber, newText] (Listener& l) { l.labelTextEdited (presetNumber, newText); });
}

void Label::editorShown (juce::Label*, juce::TextEditor& editor)
{
    editor.setInputRestrictions (maximumNameLength, allowedNameCharacters);
    // The window takes no keys on a click: the open field asks for them.
    keyboard.take (editor);
}

void Label::editorHidden (juce::Label*, juce::TextEditor&)
{
    keyboard.giveBack();
}

void Label::innerEditorShown()
{
    if (auto* editor = label.getCurrentTextEditor())
    {
        // Neither a focus ring nor the selection should stand out from the LCD ground.
        editor->setColour (juce::TextEditor::focusedOutlineColourId, groundColour);
        editor->setColour (juce::TextEditor::highlightColourId, groundColour);
    }
}

} // namespace morvessa
