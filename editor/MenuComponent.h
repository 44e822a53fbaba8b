#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/InfoWindow.h"
#include "editor/Label.h"
#include "editor/LabelLookAndFeel.h"

#include <functional>
#include <memory>
#include <vector>

class PresetManager;
class UpdateCheck;

namespace morvessa
{

// The strip across the top of the plug-in window: bypass, web pages, about window, the preset
// label with its menu, preset stepping, load / save / delete and the A/B compare slots. It is the
// only part of the editor that talks to the preset store.
class MenuComponent : public juce::Component,
                      public juce::Button::Listener,
                      public morvessa::Label::Listener,
                      public juce::Timer
{
public:
    enum MenuButton
    {
        bypassButton = 0,
        homePageButton,
        infoButton,
        manualsButton,
        loadButton,
        presetMenuButton,
        previousButton,
        nextButton,
        saveButton,
        deleteButton,
        compareAButton,
        copyButton,
        compareBButton,
        numMenuButtons
    };

    explicit MenuComponent (PresetManager* presetManager);
    ~MenuComponent() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void labelTextEdited (int number, juce::String newText) override;
    void timerCallback() override;

    void updatePresetDisplay (bool updateLabel);
    void addPresetFolderToMenu (juce::PopupMenu& parent, juce::ValueTree folder);
    void showPresetMenu();
    void presetItemChosen (const juce::ValueTree& preset);

    // Whether the presets of the folder node are numbered from 0 (else from 1).
    bool numbersFromZero (const juce::ValueTree& folder) const;

    std::unique_ptr<juce::FileChooser> createPresetChooser (const juce::String& title,
                                                           const juce::File& initialFileOrFolder);
    void loadChooserClosed (const juce::FileChooser& chooser);
    void saveChooserClosed (const juce::FileChooser& chooser);

    // The answer to the question about deleting the given file.
    void deleteConfirmationClosed (int result, const juce::File& confirmed);
    void infoWindowClosed();

    // What the choosers hand over once the user has picked a file (an empty File when cancelled).
    // A preset is saved where the user pointed the dialog, under the name typed there.
    void loadChosenFile (const juce::File& chosen);
    void saveChosenFile (const juce::File& chosen);

    // Answer of the background update check, delivered on the message thread.
    void updateCheckAnswered (bool updateAvailable);

    // Everything that leaves the process or blocks on the user: the browser, native message boxes
    // and native file dialogs. Tests replace these; the defaults talk to the desktop. A box's
    // callback is owned by whoever receives it.
    using UrlOpener = std::function<void (const juce::URL&)>;
    using MessageBoxLauncher = std::function<void (juce::MessageBoxIconType icon,
                                                   const juce::String& title,
                                                   const juce::String& message,
                                                   juce::ModalComponentManager::Callback* callback)>;

    // How a preset chooser was made and is to be opened. The launcher receives it beside the
    // chooser, since a juce::FileChooser does not tell its title, pattern or start folder.
    // initialFile is what the chooser is made with: the start folder itself, or for saving the
    // file in it that the dialog offers (its name fills the name field).
    struct ChooserSettings
    {
        juce::String title;
        juce::File startFolder;
        juce::File initialFile;
        juce::String filePattern;
        int flags = 0;
    };

    using ChooserLauncher = std::function<void (juce::FileChooser& chooser, const ChooserSettings& settings,
                                                std::function<void (const juce::FileChooser&)> onClosed)>;

    // The file a closed chooser hands over (an empty File when cancelled).
    using ChosenFileReader = std::function<juce::File (const juce::FileChooser& chooser)>;

    struct DesktopServices
    {
        UrlOpener openUrl;
        MessageBoxLauncher showYesNoBox;
        MessageBoxLauncher showOkCancelBox;
        MessageBoxLauncher showMessageBox;
        ChooserLauncher launchChooser;
        ChosenFileReader chosenFile;
    };

    static const char* const presetFilePattern;

    static DesktopServices makeNativeDesktop();

    // The settings of the load (false) or save (true) chooser as it would open now.
    ChooserSettings getPresetChooserSettings (bool forSaving) const;

    // Installer page of this product below the update service that was asked; opened when the
    // update notice is answered with OK. Static: the notice may be answered after the menu bar
    // has gone.
    static void openInstallerPage (const juce::String& serviceAddress, const juce::String& installerName,
                                   int result, const UrlOpener& openUrl);

    static juce::URL homePageAddress();
    static juce::URL manualsPageAddress();
    static juce::URL installerPageAddress (const juce::String& serviceAddress, const juce::String& installerName);

    DesktopServices desktop = makeNativeDesktop();

    std::unique_ptr<juce::ImageComponent> background;
    std::vector<std::unique_ptr<juce::ImageButton>> buttons;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    std::unique_ptr<juce::PopupMenu> presetMenu;
    morvessa::LabelLookAndFeel labelLookAndFeel;
    std::unique_ptr<morvessa::Label> presetLabel;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<InfoWindow> infoWindow;
    PresetManager* manager = nullptr;

private:
    void createMenuButtons();
    void addImageButton (const juce::Image& normalImage, const juce::Image& secondImage, bool isToggle);
    juce::ImageButton& button (MenuButton index) const { return *buttons[(size_t) index]; }

    void openInfoWindow();
    void openPresetChooser (bool forSaving);
    void saveNamedPreset (const juce::String& name, const juce::File& folder, const juce::File& confirmedTarget);
    void stepPreset (int offset);
    void askToDeleteCurrentPreset();
    void compareClicked (MenuButton clicked, MenuButton other, int slot);
    void copyClicked();
    void showUpdateNotice();
    void closeOpenPresetMenu();

    // Declared last so it goes first: no answer can arrive while the rest is being torn down.
    std::unique_ptr<UpdateCheck> updateCheck;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuComponent)
};

} // namespace morvessa
