#include "editor/MenuComponent.h"

#include "presets/PresetManager.h"

namespace morvessa
{

void MenuComponent::buttonClicked (juce::Button* clicked)
{
    // The bypass button needs nothing here: its attachment writes the parameter.
    for (int index = homePageButton; index < numMenuButtons; ++index)
    {
        if (clicked != buttons[(size_t) index].get())
            continue;

        switch (index)
        {
            case homePageButton:   desktop.openUrl (homePageAddress()); break;
            case infoButton:       openInfoWindow(); break;
            case manualsButton:    desktop.openUrl (manualsPageAddress()); break;
            case loadButton:       openPresetChooser (false); break;
            case presetMenuButton: showPresetMenu(); break;
            case previousButton:   stepPreset (-1); break;
            case nextButton:       stepPreset (+1); break;
            case saveButton:       openPresetChooser (true); break;
            case deleteButton:     askToDeleteCurrentPreset(); break;
            case compareAButton:   compareClicked (compareAButton, compareBButton, 0); break;
            case copyButton:       copyClicked(); break;
            case compareBButton:   compareClicked (compareBButton, compareAButton, 1); break;
            default: break;
        }

        return;
    }
}

void MenuComponent::labelTextEdited (int, juce::String newText)
{
    // Only prepares: the file is written when the user saves through the chooser.
    manager->prepareNewPreset (newText);
}

//==============================================================================
void MenuComponent::openInfoWindow()
{
    infoWindow = std::make_unique<InfoWindow> ("Info");
    infoWindow->setVisible (true);
    infoWindow->centreAroundComponent (this, infoWindow->getWidth(), infoWindow->getHeight());
    infoWindow->setAlwaysOnTop (true);
    infoWindow->versionTextPosition = manager->versionTextPosition;
    infoWindow->onClose = [this] { infoWindowClosed(); };
}

void MenuComponent::infoWindowClosed()
{
    infoWindow.reset();
}

//==============================================================================
const char* const MenuComponent::presetFilePattern = "*.preset";

std::unique_ptr<juce::FileChooser> MenuComponent::createPresetChooser (const juce::String& title,
                                                                      const juce::File& initialFileOrFolder)
{
    return std::make_unique<juce::FileChooser> (title, initialFileOrFolder, presetFilePattern);
}

MenuComponent::ChooserSettings MenuComponent::getPresetChooserSettings (bool forSaving) const
{
    const auto userFolder = manager->userPresetFolder;

    ChooserSettings settings;
    settings.title = forSaving ? "Save preset file" : "Load preset file";
    settings.filePattern = presetFilePattern;
    settings.startFolder = userFolder;
    settings.initialFile = userFolder;

    // Without canSelectFiles JUCE's own dialog lists no files in save mode. No overwrite warning
    // from the dialog: saveNamedPreset asks about the file that is really written, and asks
    // again when that changed while the question was open.
    settings.flags = juce::FileBrowserComponent::canSelectFiles
                   | (forSaving ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode);

    if (forSaving)
    {
        // The dialog opens where the file would be written, named as it would be: given a file,
        // a native dialog fills the name field with its name, given a folder, with the folder's.
        // A sub-folder that has gone since is not made again.
        const auto suggested = manager->getSuggestedFileToSave();

        if (suggested.getParentDirectory().isDirectory() || suggested.getParentDirectory() == userFolder)
        {
            settings.startFolder = suggested.getParentDirectory();
            settings.initialFile = suggested;
        }
        else
        {
            settings.initialFile = userFolder.getChildFile (suggested.getFileName());
        }
    }

    return settings;
}

void MenuComponent::openPresetChooser (bool forSaving)
{
    const auto settings = getPresetChooserSettings (forSaving);

    if (! settings.startFolder.exists())
        settings.startFolder.createDirectory();

    fileChooser = createPresetChooser (settings.title, settings.initialFile);

    // The chooser is a member, so its callback cannot outlive this bar.
    if (forSaving)
        desktop.launchChooser (*fileChooser, settings, [this] (const juce::FileChooser& c) { saveChooserClosed (c); });
    else
        desktop.launchChooser (*fileChooser, settings, [this] (const juce::FileChooser& c) { loadChooserClosed (c); });
}

void MenuComponent::loadChooserClosed (const juce::FileChooser& chooser)
{
    loadChosenFile (desktop.chosenFile (chooser));
}

void MenuComponent::loadChosenFile (const juce::File& chosen)
{
    if (chosen.exists() && manager->loadPresetFile (chosen))
        updatePresetDisplay (true);
}

void MenuComponent::saveChooserClosed (const juce::FileChooser& chooser)
{
    saveChosenFile (desktop.chosenFile (chooser));
}

void MenuComponent::saveChosenFile (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    // Only the preset extension comes off; any other dot belongs to the name.
    saveNamedPreset (chosen.hasFileExtension ("preset") ? chosen.getFileNameWithoutExtension()
                                                        : chosen.getFileName(),
                     chosen.getParentDirectory(), {});
}

void MenuComponent::saveNamedPreset (const juce::String& name, const juce::File& folder, const juce::File& confirmedTarget)
{
    manager->prepareNewPreset (name, folder);
    const auto target = manager->getFileToSave();

    // The question is about the file the store would really overwrite, and is asked again when
    // that changed while the box was open: no other file is replaced than the one confirmed.
    if (target.existsAsFile() && target != confirmedTarget)
    {
        auto answered = juce::ModalCallbackFunction::create (
            [safeThis = juce::Component::SafePointer<MenuComponent> (this), name, folder, target] (int result)
            {
                if (safeThis != nullptr && result != 0)
                    safeThis->saveNamedPreset (name, folder, target);
            });

        desktop.showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Save preset",
                                 "\"" + target.getFileName() + "\" already exists in "
                                   + target.getParentDirectory().getFullPathName() + ". Replace it?",
                                 answered);
        return;
    }

    const bool written = manager->savePreset();
    updatePresetDisplay (true);

    if (! written)
        desktop.showMessageBox (juce::MessageBoxIconType::WarningIcon, "Save preset",
                                "The preset could not be saved.", nullptr);
}

//==============================================================================
void MenuComponent::stepPreset (int offset)
{
    // A preset that cannot be loaded is stepped over, so that one broken file does not end
    // the way through its folder.
    for (auto neighbour = manager->findNeighbourPreset (offset); neighbour.isValid();
         neighbour = manager->findNeighbourPreset (offset, neighbour))
        if (manager->selectPreset (neighbour))
            break;

    updatePresetDisplay (true);
}

void MenuComponent::askToDeleteCurrentPreset()
{
    const auto file = manager->getFileToDelete();

    if (file == juce::File())
        return;

    // The framework owns the callback and may call it after this bar is gone. It carries the
    // file that the question names: only that file may be deleted by the answer.
    auto closed = juce::ModalCallbackFunction::create (
        [safeThis = juce::Component::SafePointer<MenuComponent> (this), file] (int result)
        {
            if (safeThis != nullptr)
                safeThis->deleteConfirmationClosed (result, file);
        });

    desktop.showYesNoBox (juce::MessageBoxIconType::NoIcon, "Delete preset",
                          "Are you sure you want to delete the current preset?\n\n\""
                            + file.getFileName() + "\" in " + file.getParentDirectory().getFullPathName()
                            + " will be deleted.",
                          closed);
}

void MenuComponent::deleteConfirmationClosed (int result, const juce::File& confirmed)
{
    if (result == 0)
        return;

    // The current preset changed while the box was open (a host restore, a preset chosen): the
    // answer was about another file, so the question is put again about this one.
    if (manager->getFileToDelete() != confirmed)
    {
        askToDeleteCurrentPreset();
        return;
    }

    manager->deleteCurrentPreset();
    updatePresetDisplay (true);
}

//==============================================================================
void MenuComponent::compareClicked (MenuButton clicked, MenuButton other, int slot)
{
    // Exactly one slot is always active, so a click can only switch a button on.
    if (! button (clicked).getToggleState())
    {
        button (clicked).setToggleState (true, juce::dontSendNotification);
        return;
    }

    button (other).setToggleState (false, juce::dontSendNotification);

    if (manager->activeSlot == slot)
        return;

    auto& leaving = slot == 0 ? manager->slotB : manager->slotA;
    auto& entering = slot == 0 ? manager->slotA : manager->slotB;

    leaving.reset();
    manager->processor->getStateInformation (leaving);
    manager->processor->setStateInformation (entering.getData(), (int) entering.getSize());
    manager->activeSlot = slot;
}

void MenuComponent::copyClicked()
{
    manager->copyStateToBothSlots();

    // Posted, so the switch runs as an ordinary click once this one has finished.
    if (button (compareAButton).getToggleState())
        button (compareBButton).triggerClick();
    else
        button (compareAButton).triggerClick();
}

} // namespace morvessa
