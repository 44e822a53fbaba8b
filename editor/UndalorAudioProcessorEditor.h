/*
 * Declares the plug-in editor, which owns every control on the panel together with the attachments
 * that bind them to the processor's parameter tree. buttonAttachments and sliderAttachments hold
 * one attachment per bound control, in creation order, and rebuildControls swaps the sync buttons
 * and knobs along with their attachments when link changes. The TempoLCDs and the speed labels are
 * refreshed from raw parameter values on the editor's timer rather than through attachments.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/KnobLookAndFeel.h"
#include "editor/MenuComponent.h"
#include "editor/TempoLCD.h"

#include <memory>
#include <vector>

class UndalorAudioProcessor;

// The plug-in window: the menu bar over the rack panel. The panel is drawn from artwork at twice
// its on-screen size, so it and everything on it live in those doubled units under a half-scale
// transform. While link is on, unit 2's knobs and sync button drive unit 1's parameters.
class UndalorAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Timer
{
public:
    explicit UndalorAudioProcessorEditor (UndalorAudioProcessor& processor);
    ~UndalorAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    void updateSpeedDisplays();
    void rebuildControls();

    std::unique_ptr<juce::ImageButton> makeImageButton (const juce::Image& normalImage,
                                                        const juce::Image& downImage,
                                                        const juce::String& parameterID);
    std::unique_ptr<juce::Slider> makeKnob (juce::LookAndFeel* knobLook, const juce::String& parameterID);
    std::unique_ptr<juce::Label> makeBpmLabel (const juce::String& text);
    void linkClicked();

    // Owned by the host side; the editor only refers to it and reads its parameters and preset
    // manager.
    UndalorAudioProcessor& audioProcessor;

    // Shared by the knobs that use it, so both must outlive every knob.
    std::unique_ptr<KnobLookAndFeel> knobLookAndFeel;
    std::unique_ptr<KnobLookAndFeel> speedKnobLookAndFeel;
    // Built from the processor's preset manager pointer and placed above the panel.
    std::unique_ptr<morvessa::MenuComponent> menuBar;
    // Parent of every rack control; its coordinates are the artwork's doubled units.
    std::unique_ptr<juce::Component> panel;

    std::unique_ptr<juce::ImageButton> sync1Button;
    std::unique_ptr<juce::ImageButton> sync2Button;
    std::unique_ptr<juce::ImageButton> linkButton;
    // Bound to no parameter; its enabled state follows bypass on each timer tick.
    std::unique_ptr<juce::ImageButton> logoButton;

    std::unique_ptr<juce::Slider> rate1Knob;
    std::unique_ptr<juce::Slider> depth1Knob;
    std::unique_ptr<juce::Slider> volume1Knob;
    std::unique_ptr<juce::Slider> pan1Knob;
    std::unique_ptr<juce::Slider> rate2Knob;
    std::unique_ptr<juce::Slider> volume2Knob;
    std::unique_ptr<juce::Slider> depth2Knob;
    std::unique_ptr<juce::Slider> pan2Knob;

    std::unique_ptr<juce::Label> turboSpeedLabel;
    std::unique_ptr<juce::Label> turboBpmLabel;
    std::unique_ptr<juce::Label> slowmoSpeedLabel;
    std::unique_ptr<juce::Label> slowmoBpmLabel;
    std::unique_ptr<TempoLCD> turboLcd;
    std::unique_ptr<TempoLCD> slowmoLcd;

    // Index 0 belongs to the link button, followed by the two sync buttons' attachments;
    // rebuildControls keeps only the first.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    // One per knob, all rebuilt together with the knobs.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;

    juce::Image backgroundImage;
    std::unique_ptr<juce::ImageComponent> backgroundComponent;
    // The artwork's size in pixels, twice the panel's on-screen size.
    int backgroundWidth = 0;
    int backgroundHeight = 0;

private:
    void applyReadoutSettings (juce::Label& label, bool transparentBackground);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndalorAudioProcessorEditor)
};
