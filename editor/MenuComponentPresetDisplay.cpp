#include "editor/MenuComponent.h"

#include "presets/PresetIndexIDs.h"
#include "presets/PresetManager.h"

namespace morvessa
{

namespace
{
    namespace ids = PresetIndexIDs;

    // Position among the preset siblings; the default preset is always number 0.
    int numberOf (const juce::ValueTree& preset, const juce::ValueTree& defaultPreset)
    {
        if (preset == defaultPreset)
            return 0;

        int number = 0;

        for (const auto& sibling : preset.getParent())
        {
            if (sibling == preset)
                break;

            if (sibling.hasType (ids::preset))
                ++number;
        }

        return number;
    }
}

// Only the Factory root, which lists the default preset first, numbers from 0; every other
// folder, a Factory sub-folder too, from 1. The label and the menu both ask here.
bool MenuComponent::numbersFromZero (const juce::ValueTree& folder) const
{
    return folder.isValid() && folder == manager->getCategoryRoot (PresetManager::factoryCategory);
}

void MenuComponent::updatePresetDisplay (bool updateLabel)
{
    if (updateLabel)
    {
        const auto current = manager->currentPreset;

        presetLabel->number = numberOf (current, manager->findDefaultPreset());
        presetLabel->isFactory = numbersFromZero (current.getParent());
        presetLabel->text = manager->getPresetName (current);
        presetLabel->label.setText (presetLabel->text, juce::dontSendNotification);
        // The name field stands further right after a number of more than two digits.
        presetLabel->resized();
        presetLabel->repaint();
    }

    if (presetMenu != nullptr)
        presetMenu->setLookAndFeel (nullptr);

    presetMenu = std::make_unique<juce::PopupMenu>();
    presetMenu->setLookAndFeel (&labelLookAndFeel);
    presetMenu->clear();

    for (int category = PresetManager::factoryCategory; category <= PresetManager::userCategory; ++category)
        addPresetFolderToMenu (*presetMenu, manager->getCategoryRoot (category));
}

void MenuComponent::addPresetFolderToMenu (juce::PopupMenu& parent, juce::ValueTree folder)
{
    const auto title = folder.getProperty (ids::name).toString();
    juce::PopupMenu sub;
    const bool fromZero = numbersFromZero (folder);

    for (const auto& child : folder)
        if (child.hasType (ids::presets))
            addPresetFolderToMenu (sub, child);

    int k = 0;

    for (const auto& child : folder)
    {
        if (child.hasType (ids::presets))
            continue;

        const auto text = formatPresetNumber (k++, fromZero)
                        + child.getProperty (ids::name).toString().replace (ids::presetExtension, "");

        // The menu may be answered after the window has closed; then the choice is dropped.
        sub.addItem (text, [safeThis = juce::Component::SafePointer<MenuComponent> (this), node = child]
        {
            if (safeThis != nullptr)
                safeThis->presetItemChosen (node);
        });
    }

    parent.addSubMenu (title, sub);
}

void MenuComponent::showPresetMenu()
{
    updatePresetDisplay (false);

    // The deletion check drops a choice made after this bar has gone; the destructor closes the
    // menu before its look-and-feel goes.
    presetMenu->showMenuAsync (juce::PopupMenu::Options()
                                   .withDeletionCheck (*this)
                                   .withTargetComponent (presetLabel.get())
                                   .withMinimumWidth (presetLabel->getWidth())
                                   .withStandardItemHeight (50));
}

void MenuComponent::presetItemChosen (const juce::ValueTree& preset)
{
    manager->selectPreset (preset);
    updatePresetDisplay (true);
}

void MenuComponent::timerCallback()
{
    if (! manager->stateRestored)
        return;

    // A host restore, a compare slot or a preset load: what is current follows the state.
    manager->followLiveState();
    updatePresetDisplay (true);
    manager->stateRestored = false;
}

} // namespace morvessa
