#pragma once

#include "editor/KeyboardLoan.h"
#include "editor/LabelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace morvessa
{

// The preset display: a two-digit number drawn over the left end of an in-place editable name.
// The owner gives its bounds in doubled units; the component scales itself by one half.
class Label : public juce::Component,
              public juce::Label::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // A committed edit changed the name; presetNumber is the label's unchanged number.
        virtual void labelTextEdited (int presetNumber, juce::String newText) = 0;
    };

    Label();
    ~Label() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    void labelTextChanged (juce::Label* labelThatHasChanged) override;
    void editorShown (juce::Label* editedLabel, juce::TextEditor& editor) override;
    void editorHidden (juce::Label* editedLabel, juce::TextEditor& editor) override;

    // Written by the owner, which then shows `text` in `label` without notification, lays the
    // label out again (the name field moves aside for a longer number) and repaints.
    juce::ListenerList<Listener> listeners;
    int number = 0;
    juce::String text;
    juce::Label label;
    LabelLookAndFeel labelLookAndFeel;
    bool isFactory = false;

private:
    void innerEditorShown();

    // The host's keyboard, held only while the name field is open.
    KeyboardLoan keyboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Label)
};

} // namespace morvessa
