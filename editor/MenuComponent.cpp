/*
 * Builds the top bar of the plug-in window: a stretched background, thirteen image buttons made
 * from embedded art, the preset label and an update check that runs off the message thread.
 * Buttons are created in MenuButton order, so one index picks a button, its art and its bounds
 * alike. Browser, message boxes and file dialogs all go through `desktop`, and makeNativeDesktop
 * fills it with the real desktop calls. Teardown runs in a fixed order: the update check, then the
 * manager's restore flag, then any preset menu still drawing with this bar's look-and-feel.
 */
#include "editor/MenuComponent.h"

#include "presets/PresetManager.h"
#include "presets/UpdateCheck.h"

#include "editor/EmbeddedImage.h"

namespace morvessa
{

namespace
{
    // For toggles `second` is the down image; for other buttons it is both the hover and the down
    // image.
    struct ButtonArt
    {
        juce::Image normal, second;
    };

    // An index outside MenuButton gets two null images rather than failing.
    ButtonArt artFor (int index)
    {
        switch (index)
        {
            // The bypass button takes the lit image as its normal one and the dim image as its
            // second.
            case MenuComponent::bypassButton:     return { UNDALOR_EMBEDDED_IMAGE (powerLitImage),   UNDALOR_EMBEDDED_IMAGE (powerDimImage) };
            case MenuComponent::homePageButton:   return { UNDALOR_EMBEDDED_IMAGE (homeImage),       UNDALOR_EMBEDDED_IMAGE (homeLitImage) };
            case MenuComponent::infoButton:       return { UNDALOR_EMBEDDED_IMAGE (infoImage),       UNDALOR_EMBEDDED_IMAGE (infoLitImage) };
            case MenuComponent::manualsButton:    return { UNDALOR_EMBEDDED_IMAGE (manualsImage),    UNDALOR_EMBEDDED_IMAGE (manualsLitImage) };
            case MenuComponent::loadButton:       return { UNDALOR_EMBEDDED_IMAGE (loadImage),       UNDALOR_EMBEDDED_IMAGE (loadLitImage) };
            case MenuComponent::presetMenuButton: return { UNDALOR_EMBEDDED_IMAGE (presetMenuImage), UNDALOR_EMBEDDED_IMAGE (presetMenuLitImage) };
            case MenuComponent::previousButton:   return { UNDALOR_EMBEDDED_IMAGE (previousImage),   UNDALOR_EMBEDDED_IMAGE (previousLitImage) };
            case MenuComponent::nextButton:       return { UNDALOR_EMBEDDED_IMAGE (nextImage),       UNDALOR_EMBEDDED_IMAGE (nextLitImage) };
            case MenuComponent::saveButton:       return { UNDALOR_EMBEDDED_IMAGE (saveImage),       UNDALOR_EMBEDDED_IMAGE (saveLitImage) };
            case MenuComponent::deleteButton:     return { UNDALOR_EMBEDDED_IMAGE (deleteImage),     UNDALOR_EMBEDDED_IMAGE (deleteLitImage) };
            case MenuComponent::compareAButton:   return { UNDALOR_EMBEDDED_IMAGE (compareAImage),   UNDALOR_EMBEDDED_IMAGE (compareALitImage) };
            case MenuComponent::copyButton:       return { UNDALOR_EMBEDDED_IMAGE (copyImage),       UNDALOR_EMBEDDED_IMAGE (copyLitImage) };
            case MenuComponent::compareBButton:   return { UNDALOR_EMBEDDED_IMAGE (compareBImage),   UNDALOR_EMBEDDED_IMAGE (compareBLitImage) };
            default:                              return {};
        }
    }

    // Only these three keep a toggle state; the rest act on each click.
    bool isToggleButton (int index)
    {
        return index == MenuComponent::bypassButton
            || index == MenuComponent::compareAButton
            || index == MenuComponent::compareBButton;
    }

    // Bounds in the buttons' own half-scale units.
    const juce::Rectangle<int> buttonBounds[MenuComponent::numMenuButtons] {
        { 20, 28, 46, 46 },   { 102, 28, 46, 46 },  { 158, 25, 45, 45 },  { 210, 25, 56, 56 },
        { 620, 26, 44, 44 },  { 710, 26, 44, 44 },  { 795, 29, 40, 40 },  { 1490, 29, 40, 40 },
        { 1578, 29, 40, 40 }, { 1667, 26, 44, 44 }, { 1755, 32, 35, 35 }, { 1810, 30, 35, 35 },
        { 1865, 32, 35, 35 }
    };

    // In the same doubled units as the buttons, because the label scales itself by one half.
    const juce::Rectangle<int> presetLabelBounds { 856, 31, 608, 40 };
}

//==============================================================================
MenuComponent::MenuComponent (PresetManager* presetManager)
    : manager (presetManager)
{
    // Every path below reads the manager, and none of them checks for null.
    jassert (manager != nullptr);

    auto backgroundImage = UNDALOR_EMBEDDED_IMAGE (menuBarBackgroundImage);

    background = std::make_unique<juce::ImageComponent>();
    background->setImage (backgroundImage, juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (*background);

    createMenuButtons();

    // The label's listener list is fed from here, so a committed name edit reaches this bar's
    // labelTextEdited.
    presetLabel = std::make_unique<morvessa::Label>();
    presetLabel->listeners.add (this);
    addAndMakeVisible (*presetLabel);

    // The label, background and buttons must all exist before setSize, because setSize calls
    // resized, which positions each of them.
    updatePresetDisplay (true);

    // The art is drawn at twice the bar's size; for example, an image 1000 px wide gives a bar 500
    // px wide.
    setSize (backgroundImage.getWidth() / 2, backgroundImage.getHeight() / 2);

    // The request runs on its own thread so that opening the window never waits for the network;
    // the notice follows whenever the answer comes, unless this bar has gone by then.
    updateCheck = std::make_unique<UpdateCheck> (*manager,
        [safeThis = juce::Component::SafePointer<MenuComponent> (this)] (bool updateAvailable)
        {
            // Once the bar is deleted the SafePointer reads null, so a late answer is dropped.
            if (safeThis != nullptr)
                safeThis->updateCheckAnswered (updateAvailable);
        });

    // Starts the timer with a 100 ms interval.
    startTimer (100);
}

MenuComponent::~MenuComponent()
{
    // The check ends first, before the manager's flag or the menus are touched.
    updateCheck.reset();

    // A restore that the timer has not served yet belongs to this window only.
    manager->stateRestored = false;

    // This must run before presetMenu loses its look-and-feel and before labelLookAndFeel is
    // destroyed with the bar.
    closeOpenPresetMenu();

    // presetMenu stays null until a menu has been built.
    if (presetMenu != nullptr)
        presetMenu->setLookAndFeel (nullptr);
}

void MenuComponent::closeOpenPresetMenu()
{
    // A preset menu still on screen draws with labelLookAndFeel, which goes with this bar, and
    // points at the preset label: close it first. Its windows are the only ones on the desktop
    // that draw with that look-and-feel, so menus of other windows stay open.
    auto& screen = juce::Desktop::getInstance();

    // Stops at the first desktop window drawing with this bar's look-and-feel; when there is none,
    // nothing is dismissed.
    for (int i = 0; i < screen.getNumComponents(); ++i)
    {
        if (auto* window = screen.getComponent (i); window != nullptr && &window->getLookAndFeel() == &labelLookAndFeel)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            return;
        }
    }
}

void MenuComponent::createMenuButtons()
{
    // push_back in enum order keeps buttons[index] equal to the MenuButton of that index.
    for (int index = 0; index < numMenuButtons; ++index)
    {
        auto art = artFor (index);
        addImageButton (art.normal, art.second, isToggleButton (index));
    }

    // Without a value-tree state the bypass button still toggles but is bound to no parameter.
    if (manager->valueTreeState != nullptr)
        bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            *manager->valueTreeState, manager->bypassParameterID, button (bypassButton));

    // A slot of 0 lights A, and any other value lights B; dontSendNotification keeps buttonClicked
    // from firing for this setup.
    button (manager->activeSlot == 0 ? compareAButton : compareBButton)
        .setToggleState (true, juce::dontSendNotification);
}

void MenuComponent::addImageButton (const juce::Image& normalImage, const juce::Image& secondImage, bool isToggle)
{
    auto newButton = std::make_unique<juce::ImageButton>();

    const auto clear = juce::Colours::transparentBlack;
    // A toggle gets no hover image, so passing the mouse over it changes nothing; its second image
    // serves only as the down image.
    newButton->setImages (true, true, true,
                          normalImage, 1.0f, clear,
                          isToggle ? juce::Image() : secondImage, 1.0f, clear,
                          secondImage, 1.0f, clear,
                          0.0f);

    if (isToggle)
        newButton->setClickingTogglesState (true);

    newButton->addListener (this);
    // Scaling by one half lets buttonBounds be given in the art's doubled units.
    newButton->setTransform (juce::AffineTransform::scale (0.5f));
    addAndMakeVisible (*newButton);
    buttons.push_back (std::move (newButton));
}

void MenuComponent::resized()
{
    background->setBounds (0, 0, getWidth(), getHeight());
    presetLabel->setBounds (presetLabelBounds);

    // buttonBounds has numMenuButtons entries, which matches the count createMenuButtons made.
    for (size_t index = 0; index < buttons.size(); ++index)
        buttons[index]->setBounds (buttonBounds[index]);
}

//==============================================================================
void MenuComponent::updateCheckAnswered (bool updateAvailable)
{
    // A false answer shows nothing.
    if (updateAvailable)
        showUpdateNotice();
}

void MenuComponent::showUpdateNotice()
{
    // The callback keeps its own copies: it may run after this bar has been destroyed.
    // The page lies on the service that answered the check, not on the built-in address.
    auto closed = juce::ModalCallbackFunction::create (
        [serviceAddress = manager->updateServiceAddress, installerName = manager->productCode,
         openUrl = desktop.openUrl] (int result)
        {
            // Only values are captured, so the box can be answered after the bar is gone.
            openInstallerPage (serviceAddress, installerName, result, openUrl);
        });

    desktop.showOkCancelBox (juce::MessageBoxIconType::QuestionIcon,
                             "New plugin update", "Click Ok to download", closed);
}

void MenuComponent::openInstallerPage (const juce::String& serviceAddress, const juce::String& installerName,
                                       int result, const UrlOpener& openUrl)
{
    // Zero is Cancel; any other result opens the page.
    if (result != 0)
        openUrl (installerPageAddress (serviceAddress, installerName));
}

juce::URL MenuComponent::homePageAddress()
{
    return juce::URL (UNDALOR_WEBSITE_URL);
}

juce::URL MenuComponent::manualsPageAddress()
{
    return juce::URL (juce::String (UNDALOR_WEBSITE_URL) + "pages/plug-in-manuals");
}

juce::URL MenuComponent::installerPageAddress (const juce::String& serviceAddress, const juce::String& installerName)
{
    // A service S and installer name N give "S/installers/win/N".
    return juce::URL (serviceAddress + "/installers/" + "win/" + installerName);
}

MenuComponent::DesktopServices MenuComponent::makeNativeDesktop()
{
    DesktopServices d;

    d.openUrl = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

    d.showYesNoBox = [] (juce::MessageBoxIconType icon, const juce::String& title,
                         const juce::String& message, juce::ModalComponentManager::Callback* callback)
    {
        juce::NativeMessageBox::showYesNoBox (icon, title, message, nullptr, callback);
    };

    d.showOkCancelBox = [] (juce::MessageBoxIconType icon, const juce::String& title,
                            const juce::String& message, juce::ModalComponentManager::Callback* callback)
    {
        juce::NativeMessageBox::showOkCancelBox (icon, title, message, nullptr, callback);
    };

    d.showMessageBox = [] (juce::MessageBoxIconType icon, const juce::String& title,
                           const juce::String& message, juce::ModalComponentManager::Callback* callback)
    {
        // Unlike the other two boxes, this one uses the call that is named asynchronous.
        juce::NativeMessageBox::showMessageBoxAsync (icon, title, message, nullptr, callback);
    };

    d.launchChooser = [] (juce::FileChooser& chooser, const ChooserSettings& settings,
                          std::function<void (const juce::FileChooser&)> onClosed)
    {
        // Of the settings only the flags are used here; title, folder and pattern were given when
        // the chooser was made.
        chooser.launchAsync (settings.flags, std::move (onClosed));
    };

    // An empty File comes back when the dialog was cancelled.
    d.chosenFile = [] (const juce::FileChooser& chooser) { return chooser.getResult(); };

    return d;
}

} // namespace morvessa
