/*
 * Builds the about window: a native-titled document window whose content is a member image
 * component showing the embedded about picture at 40 %, with the version string painted over it,
 * and whose close button calls onClose.
 */
#include "editor/InfoWindow.h"

#include "editor/EmbeddedImage.h"

InfoWindow::InfoWindow (const juce::String& title)
    : juce::DocumentWindow (title, juce::Colour (0xff000000),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                            true)
{
    setUsingNativeTitleBar (true);

    const auto picture = UNDALOR_EMBEDDED_IMAGE (aboutImage);
    imageComponent.setImage (picture);
    imageComponent.setSize ((int) ((float) picture.getWidth() * 0.4f),
                            (int) ((float) picture.getHeight() * 0.4f));
    // Not owned because the component is a member; true sizes the window to the scaled picture.
    setContentNonOwned (&imageComponent, true);
}

InfoWindow::~InfoWindow()
{
    // The content is a member: detach it before it goes.
    clearContentComponent();
}

void InfoWindow::paintOverChildren (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffd3d3d3));
    // Font height is 2.5 % of the window's height: a 400-pixel window gets 10.
    g.setFont (juce::Font ((float) juce::roundToInt ((float) getHeight() * 0.025f), juce::Font::plain));
    g.drawText (JucePlugin_VersionString,
                versionTextPosition.x, versionTextPosition.y, 50, 50,
                juce::Justification::centredLeft, true);
}

void InfoWindow::closeButtonPressed()
{
    onClose();
}
