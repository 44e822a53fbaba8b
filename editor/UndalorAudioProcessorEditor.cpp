/*
 * Builds the plug-in window and keeps its read-outs current. The constructor lays the artwork,
 * buttons, knobs and labels onto a half-scaled panel, then a 50 ms timer reads raw parameter
 * values to light the logo and refresh both speed read-outs and their blinking tempo glyphs.
 * rebuildControls runs once from the constructor and again on every link click; it remakes the
 * sync buttons and all eight knobs so that unit 2's controls attach to unit 1's parameters while
 * link is on. Attachments live in two vectors whose order rebuildControls depends on, and the
 * destructor empties both before any control goes.
 */
#include "editor/UndalorAudioProcessorEditor.h"

#include "processor/ParameterIDs.h"
#include "processor/UndalorAudioProcessor.h"
#include "presets/PresetManager.h"

#include "editor/EmbeddedImage.h"

#include "BinaryData.h"

#include <cmath>

namespace
{
    // Where one knob sits on the panel, in doubled units, and which parameter it drives unlinked
    // and linked; the speed flag picks the speed look-and-feel.
    struct KnobPlace
    {
        juce::Rectangle<int> bounds;
        const char* unlinkedID;
        const char* linkedID;
        bool isSpeed;
    };

    // A speed rounded as the read-out shows it, halves away from zero, and kept where converting
    // it to int is defined: the parameters hold no such value, but a NaN or an infinity here
    // would make the conversion undefined and the read-out show "nan".
    float displayedSpeed (const std::atomic<float>* rawValue) noexcept
    {
        const auto rounded = std::roundf (rawValue->load());
        return std::isnan (rounded) ? 0.0f : juce::jlimit (-99999.0f, 99999.0f, rounded);
    }
}

// The order matters: linkButton and its attachment must exist before rebuildControls reads its
// toggle state, and the fonts are set only after every read-out exists.
UndalorAudioProcessorEditor::UndalorAudioProcessorEditor (UndalorAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p)
{
    setResizable (false, false);

    menuBar = std::make_unique<morvessa::MenuComponent> (audioProcessor.presetManager.get());
    addAndMakeVisible (*menuBar);

    backgroundImage = UNDALOR_EMBEDDED_IMAGE (panelBackgroundImage);
    backgroundWidth = backgroundImage.getWidth();
    backgroundHeight = backgroundImage.getHeight();

    panel = std::make_unique<juce::Component>();
    // The panel keeps the artwork's own size and positions; the half-scale transform alone brings
    // it to screen size.
    panel->setTransform (juce::AffineTransform::scale (0.5f));
    panel->setSize (backgroundWidth, backgroundHeight);
    // This position is also scaled by half, so twice the menu bar's height lands the panel just
    // under the bar: with a bar 30 high, 60 panel units become 30 pixels.
    panel->setTopLeftPosition (0, 2 * menuBar->getHeight());
    addAndMakeVisible (*panel);

    backgroundComponent = std::make_unique<juce::ImageComponent>();
    backgroundComponent->setImage (backgroundImage);
    backgroundComponent->setSize (panel->getWidth(), panel->getHeight());
    panel->addAndMakeVisible (*backgroundComponent);

    knobLookAndFeel = std::make_unique<KnobLookAndFeel> (false);
    speedKnobLookAndFeel = std::make_unique<KnobLookAndFeel> (true);

    // No parameter ID, so no attachment: the logo is only a lamp, and it lets clicks through.
    logoButton = makeImageButton (UNDALOR_EMBEDDED_IMAGE (logoLitImage), UNDALOR_EMBEDDED_IMAGE (logoDimImage), {});
    logoButton->setBounds (1066, 160, 190, 72);
    logoButton->setInterceptsMouseClicks (false, false);

    // Created before the sync buttons, so its attachment is the first in buttonAttachments, the
    // one rebuildControls keeps.
    linkButton = makeImageButton (UNDALOR_EMBEDDED_IMAGE (linkOffImage), UNDALOR_EMBEDDED_IMAGE (linkOnImage), ParameterIDs::link);
    linkButton->setBounds (1125, 311, 77, 42);
    linkButton->onClick = [this] { linkClicked(); };

    rebuildControls();

    turboSpeedLabel = std::make_unique<juce::Label> ("Turbo_Speed", juce::translate ("000"));
    applyReadoutSettings (*turboSpeedLabel, false);
    turboSpeedLabel->setBounds (575, 35, 86, 48);
    panel->addAndMakeVisible (*turboSpeedLabel);

    turboBpmLabel = makeBpmLabel (juce::translate ("BPM"));
    turboBpmLabel->setBounds (655, 54, 48, 32);
    panel->addAndMakeVisible (*turboBpmLabel);

    slowmoSpeedLabel = std::make_unique<juce::Label> ("Slowmo_Speed", juce::translate ("000"));
    applyReadoutSettings (*slowmoSpeedLabel, false);
    slowmoSpeedLabel->setBounds (1620, 35, 86, 48);
    panel->addAndMakeVisible (*slowmoSpeedLabel);

    slowmoBpmLabel = makeBpmLabel (juce::translate ("BPM"));
    slowmoBpmLabel->setBounds (1695, 54, 48, 32);
    panel->addAndMakeVisible (*slowmoBpmLabel);

    turboLcd = std::make_unique<TempoLCD>();
    turboLcd->setBounds (704, 35, 36, 48);
    panel->addAndMakeVisible (*turboLcd);

    slowmoLcd = std::make_unique<TempoLCD>();
    slowmoLcd->setName ("label3");
    slowmoLcd->setBounds (1733, 35, 36, 48);
    panel->addAndMakeVisible (*slowmoLcd);

    const juce::Font readoutFont (juce::Typeface::createSystemTypefaceFor (BinaryData::readoutTypeface_ttf,
                                                                            (size_t) BinaryData::readoutTypeface_ttfSize));
    const auto bigFont = readoutFont.withHeight (50.0f);
    const auto smallFont = readoutFont.withHeight (20.0f);

    // The TempoLCDs are labels too and take the same large font as the speed read-outs.
    for (auto* label : { turboSpeedLabel.get(), slowmoSpeedLabel.get(), (juce::Label*) turboLcd.get(), (juce::Label*) slowmoLcd.get() })
        label->setFont (bigFont);

    turboBpmLabel->setFont (smallFont);
    slowmoBpmLabel->setFont (smallFont);

    applyReadoutSettings (*turboLcd, true);
    applyReadoutSettings (*slowmoLcd, true);

    // The window is the half-scaled panel plus one menu bar height; it is not resizable.
    setSize (backgroundWidth / 2, backgroundHeight / 2 + menuBar->getHeight());
    // 50 ms, so the logo and the read-outs refresh twenty times a second.
    startTimer (50);
}

UndalorAudioProcessorEditor::~UndalorAudioProcessorEditor()
{
    // Attachments first, while their controls still exist; look-and-feels after every knob.
    buttonAttachments.clear();
    sliderAttachments.clear();

    sync1Button.reset();
    sync2Button.reset();
    linkButton.reset();
    rate1Knob.reset();
    depth1Knob.reset();
    volume1Knob.reset();
    pan1Knob.reset();
    rate2Knob.reset();
    volume2Knob.reset();
    depth2Knob.reset();
    pan2Knob.reset();
    turboSpeedLabel.reset();
    turboBpmLabel.reset();
    slowmoSpeedLabel.reset();
    slowmoBpmLabel.reset();
    logoButton.reset();
    turboLcd.reset();
    slowmoLcd.reset();
    knobLookAndFeel.reset();
}

void UndalorAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff000000));
    g.fillAll();
}

void UndalorAudioProcessorEditor::timerCallback()
{
    // The logo is enabled only while the bypass value is exactly 0.
    const float bypass = audioProcessor.parameters.getRawParameterValue (ParameterIDs::bypass)->load();
    logoButton->setEnabled (bypass == 0.0f);

    updateSpeedDisplays();
}

void UndalorAudioProcessorEditor::updateSpeedDisplays()
{
    auto& parameters = audioProcessor.parameters;

    // While linked, unit 2 runs at unit 1's speed; the read-out and the blink show what is heard.
    // "Linked" is decided as the audio decides it, from the raw value, not from the button.
    const bool linked = parameters.getRawParameterValue (ParameterIDs::link)->load() != 0.0f;

    // Both speeds go through displayedSpeed, so the label text and the tempo given to the blink
    // come from the same rounded value.
    const float a = displayedSpeed (parameters.getRawParameterValue (ParameterIDs::rate1));
    const float b = linked ? a : displayedSpeed (parameters.getRawParameterValue (ParameterIDs::rate2));

    // No decimal places: the value is already whole after rounding.
    turboSpeedLabel->setText (juce::String ((double) a, 0, false), juce::dontSendNotification);
    slowmoSpeedLabel->setText (juce::String ((double) b, 0, false), juce::dontSendNotification);

    // setBpm stops and restarts the blink timer, so it is called only when the whole tempo
    // changes; calling it every 50 ms tick would restart a 250 ms blink (120 BPM) before it ever
    // fired.
    if ((int) a != turboLcd->bpm)
        turboLcd->setBpm ((int) a);

    if ((int) b != slowmoLcd->bpm)
        slowmoLcd->setBpm ((int) b);
}

void UndalorAudioProcessorEditor::rebuildControls()
{
    // Read from the button, whose attachment or click has already set it before this runs.
    const bool linked = linkButton->getToggleState();

    // The link button's own attachment stays first; the sync buttons' two go.
    if (buttonAttachments.size() > 2)
        buttonAttachments.resize (buttonAttachments.size() - 2);

    sync1Button = makeImageButton (UNDALOR_EMBEDDED_IMAGE (syncOffImage), UNDALOR_EMBEDDED_IMAGE (syncOnImage), ParameterIDs::sync1);
    sync1Button->setBounds (155, 183, 53, 27);

    sync2Button = makeImageButton (UNDALOR_EMBEDDED_IMAGE (syncOffImage), UNDALOR_EMBEDDED_IMAGE (syncOnImage),
                                   linked ? ParameterIDs::sync1 : ParameterIDs::sync2);
    sync2Button->setBounds (2115, 183, 53, 27);

    // Cleared before any knob is replaced, for the same reason: no attachment may outlive the knob
    // it refers to.
    sliderAttachments.clear();

    // Unlinked, every knob drives its own unit; linked, the four unit 2 knobs name unit 1's IDs
    // and so move with unit 1's knobs.
    const KnobPlace places[] {
        { { 267, 127, 135, 135 },  ParameterIDs::rate1,   ParameterIDs::rate1,   true },
        { { 474, 127, 135, 135 },  ParameterIDs::depth1,  ParameterIDs::depth1,  false },
        { { 686, 127, 135, 135 },  ParameterIDs::volume1, ParameterIDs::volume1, false },
        { { 887, 127, 135, 135 },  ParameterIDs::pan1,    ParameterIDs::pan1,    false },
        { { 1306, 127, 135, 135 }, ParameterIDs::rate2,   ParameterIDs::rate1,   true },
        { { 1511, 127, 135, 135 }, ParameterIDs::depth2,  ParameterIDs::depth1,  false },
        { { 1723, 127, 135, 135 }, ParameterIDs::volume2, ParameterIDs::volume1, false },
        { { 1926, 127, 135, 135 }, ParameterIDs::pan2,    ParameterIDs::pan1,    false },
    };

    // Same order as places, so index i pairs each place with its member.
    std::unique_ptr<juce::Slider>* knobs[] { &rate1Knob, &depth1Knob, &volume1Knob, &pan1Knob,
                                             &rate2Knob, &depth2Knob, &volume2Knob, &pan2Knob };

    // Each new knob replaces the previous one; makeKnob appends one attachment per knob, eight in
    // all.
    for (size_t i = 0; i < std::size (places); ++i)
    {
        const auto& place = places[i];
        auto* knobLook = place.isSpeed ? speedKnobLookAndFeel.get() : knobLookAndFeel.get();
        *knobs[i] = makeKnob (knobLook, linked ? place.linkedID : place.unlinkedID);
        (*knobs[i])->setBounds (place.bounds);
    }
}

std::unique_ptr<juce::ImageButton> UndalorAudioProcessorEditor::makeImageButton (const juce::Image& normalImage,
                                                                                 const juce::Image& downImage,
                                                                                 const juce::String& parameterID)
{
    // The caller owns the returned button, and any attachment made here refers to it, so the
    // button must be kept for as long as the attachment lives.
    auto button = std::make_unique<juce::ImageButton>();

    const auto clear = juce::Colours::transparentBlack;
    button->setImages (true, true, true,
                       normalImage, 1.0f, clear,
                       normalImage, 1.0f, clear,
                       downImage, 1.0f, clear,
                       0.0f);

    // An empty ID means a button with no parameter, such as the logo.
    if (parameterID.isNotEmpty())
        buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            audioProcessor.parameters, parameterID, *button));

    button->setClickingTogglesState (true);
    panel->addAndMakeVisible (*button);
    return button;
}

std::unique_ptr<juce::Slider> UndalorAudioProcessorEditor::makeKnob (juce::LookAndFeel* knobLook,
                                                                     const juce::String& parameterID)
{
    auto knob = std::make_unique<juce::Slider>();
    // The look-and-feel is not owned by the knob and must outlive it.
    knob->setLookAndFeel (knobLook);
    knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);

    sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        audioProcessor.parameters, parameterID, *knob));

    panel->addAndMakeVisible (*knob);
    return knob;
}

std::unique_ptr<juce::Label> UndalorAudioProcessorEditor::makeBpmLabel (const juce::String& text)
{
    // Not added to the panel here; the caller places it and adds it.
    auto label = std::make_unique<juce::Label> ("BPM", text);
    applyReadoutSettings (*label, true);
    return label;
}

void UndalorAudioProcessorEditor::linkClicked()
{
    rebuildControls();
}

void UndalorAudioProcessorEditor::applyReadoutSettings (juce::Label& label, bool transparentBackground)
{
    label.setJustificationType (juce::Justification::centred);

    // Nothing typed into a read-out could act (it names no parameter) and every refresh would
    // close the edit field again at once, so none opens.
    label.setEditable (false, false, false);

    // Only when asked: the speed read-outs keep the label's default background.
    if (transparentBackground)
        label.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));

    label.setColour (juce::Label::textColourId, juce::Colour (0xffff0000));
    label.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
}
