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
                                                                      const juce::File& startFolder)
{
    return std::make_unique<juce::FileChooser> (title, startFolder, presetFilePattern);
}

void MenuComponent::openPresetChooser (bool forSaving)
{
    ChooserSettings settings;
    settings.startFolder = manager->userPresetFolder;

    if (! settings.startFolder.exists())
        settings.startFolder.createDirectory();

    settings.title = forSaving ? "Save preset file" : "Load preset file";
    settings.filePattern = presetFilePattern;
    // No overwrite warning from the save chooser: it would ask about the file it shows, while
    // the store decides where the preset goes. saveNamedPreset asks about that file instead.
    settings.flags = forSaving ? juce::FileBrowserComponent::saveMode
                               : (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    fileChooser = createPresetChooser (settings.title, settings.startFolder);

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
    // The label follows on the next timer tick, which finds the loaded file in the index.
    if (chosen.exists())
        manager->loadPresetFile (chosen);
}

void MenuComponent::saveChooserClosed (const juce::FileChooser& chooser)
{
    saveChosenFile (desktop.chosenFile (chooser));
}

void MenuComponent::saveChosenFile (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    // Only the name counts: where the file goes is the store's decision. Only the preset
    // extension comes off; any other dot belongs to the name.
    saveNamedPreset (chosen.hasFileExtension ("preset") ? chosen.getFileNameWithoutExtension()
                                                        : chosen.getFileName(),
                     {});
}

void MenuComponent::saveNamedPreset (const juce::String& name, const juce::File& confirmedTarget)
{
    manager->prepareNewPreset (name);
    const auto target = manager->getFileToSave();

    // The question is about the file the store would really overwrite, and is asked again when
    // that changed while the box was open: no other file is replaced than the one confirmed.
    if (target.existsAsFile() && target != confirmedTarget)
    {
        auto answered = juce::ModalCallbackFunction::create (
            [safeThis = juce::Component::SafePointer<MenuComponent> (this), name, target] (int result)
            {
                if (safeThis != nullptr && result != 0)
                    safeThis->saveNamedPreset (name, target);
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
    auto sibling = manager->currentPreset.getSibling (offset);

    if (sibling.isValid())
        manager->selectPreset (sibling);

    updatePresetDisplay (true);
}

void MenuComponent::askToDeleteCurrentPreset()
{
    if (manager->getCurrentCategory() != PresetManager::userCategory)
        return;

    // The framework owns the callback and may call it after this bar is gone.
    auto closed = juce::ModalCallbackFunction::create (
        [safeThis = juce::Component::SafePointer<MenuComponent> (this)] (int result)
        {
            if (safeThis != nullptr)
                safeThis->deleteConfirmationClosed (result);
        });

    desktop.showYesNoBox (juce::MessageBoxIconType::NoIcon, "Delete preset",
                          "Are you sure you want to delete the current preset?", closed);
}

void MenuComponent::deleteConfirmationClosed (int result)
{
    if (result == 0)
        return;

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
