#include "tests/editor/PresetFoldersFixture.h"

#include "processor/ParameterIDs.h"

#include <functional>

using morvessa::MenuComponent;

namespace
{
    // Top-level entries and their sub-menus, by title.
    const juce::PopupMenu::Item* findEntry (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();

        return nullptr;
    }

    juce::StringArray itemTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().text);

        return texts;
    }

    const juce::PopupMenu& subMenu (const juce::PopupMenu& menu, std::initializer_list<const char*> path)
    {
        const auto* current = &menu;

        for (auto* title : path)
        {
            const auto* entry = findEntry (*current, title);
            if (entry == nullptr || entry->subMenu == nullptr)
            {
                ADD_FAILURE() << "no sub-menu " << title;
                static const juce::PopupMenu empty;
                return empty;
            }
            current = entry->subMenu.get();
        }

        return *current;
    }
}

class PresetDisplayTest : public PresetFoldersFixture
{
protected:
    juce::String labelNumber() const
    {
        return morvessa::formatPresetNumber (menuBar->presetLabel->number, menuBar->presetLabel->isFactory);
    }

    std::unique_ptr<MenuComponent> menuBar;
};

TEST_F (PresetDisplayTest, LabelNumbersAndNamesTheCurrentPreset)
{
    menuBar = makeMenuBar();

    struct Case
    {
        juce::ValueTree preset;
        const char* number;
        const char* name;
    };

    // A file outside the index, as a load from elsewhere makes it current.
    juce::ValueTree outside ("preset");
    outside.setProperty ("name", "Shared.preset", nullptr).setProperty ("path", folder.getChildFile ("Shared.preset").getFullPathName(), nullptr);
    juce::ValueTree placeholder ("preset");
    placeholder.setProperty ("name", "Unnamed.preset", nullptr);

    const Case cases[] {
        { store().findDefaultPreset(),                 "00.", "Undalor By Morvessa" },
        { factoryChild ("Alpha.preset"),               "01.", "Alpha" },
        { factoryChild ("Zeta.preset"),                "02.", "Zeta" },   // the folder "Keys" between is not counted
        { factoryChild ("Keys").getChild (2),          "03.", "K3" },     // third in a Factory sub-folder, as the menu numbers it
        { userChild ("Other.preset"),                  "02.", "Other" },  // second in the User folder
        { artistsChild ("Warm Pulse.preset"),          "01.", "Warm Pulse" },
        { outside,                                     "01.", "Shared" },
        // Nothing of the index and no file: no file's name is shown for it.
        { placeholder,                                 "01.", "Unnamed" },
        { {},                                          "01.", "Unnamed" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        store().currentPreset = c.preset;

        menuBar->updatePresetDisplay (true);

        EXPECT_EQ (labelNumber(), c.number);
        EXPECT_EQ (menuBar->presetLabel->text, c.name);
        EXPECT_EQ (menuBar->presetLabel->label.getText(), c.name);
    }
}

TEST_F (PresetDisplayTest, DefaultPresetIsCurrentWhenTheWindowOpens)
{
    menuBar = makeMenuBar();

    EXPECT_EQ (store().currentPreset, store().findDefaultPreset());
    EXPECT_EQ (labelNumber(), "00.");
    EXPECT_EQ (menuBar->presetLabel->label.getText(), "Undalor By Morvessa");
}

TEST_F (PresetDisplayTest, MenuListsSubFoldersFirstAndNumbersByPosition)
{
    writePreset (artistsFolder().getChildFile ("Loop.preset.preset"));
    writePreset (artistsFolder().getChildFile ("Caps.PRESET"));
    menuBar = makeMenuBar();

    ASSERT_NE (menuBar->presetMenu, nullptr);
    EXPECT_EQ (itemTexts (*menuBar->presetMenu), juce::StringArray ("Factory", "Artists", "User"));

    struct Case
    {
        std::initializer_list<const char*> path;
        juce::StringArray items;
    };

    const Case cases[] {
        // The Factory root numbers from 0; its sub-folder comes first.
        { { "Factory" },         { "Keys", "00.Undalor By Morvessa", "01.Alpha", "02.Zeta" } },
        // Any other folder numbers from 1, also inside the Factory category.
        { { "Factory", "Keys" }, { "01.K1", "02.K2", "03.K3" } },
        // Every ".preset" goes, a capitalised extension stays.
        { { "Artists" },         { "01.Caps.PRESET", "02.Loop", "03.Warm Pulse" } },
        { { "User" },            { "01.Mine", "02.Other" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (*c.path.begin());
        EXPECT_EQ (itemTexts (subMenu (*menuBar->presetMenu, c.path)), c.items);
    }

    for (juce::PopupMenu::MenuItemIterator it (*menuBar->presetMenu, true); it.next();)
        EXPECT_FALSE (it.getItem().isTicked) << it.getItem().text;
}

TEST_F (PresetDisplayTest, EmptyCategoryGivesADisabledEntry)
{
    ASSERT_TRUE (userFolder().getChildFile ("Mine.preset").deleteFile());
    ASSERT_TRUE (userFolder().getChildFile ("Other.preset").deleteFile());
    menuBar = makeMenuBar();

    const auto* user = findEntry (*menuBar->presetMenu, "User");
    const auto* factory = findEntry (*menuBar->presetMenu, "Factory");
    ASSERT_NE (user, nullptr);
    ASSERT_NE (factory, nullptr);

    EXPECT_FALSE (user->isEnabled);
    EXPECT_TRUE (factory->isEnabled);
}

TEST_F (PresetDisplayTest, MenuIsBuiltFromTheIndexWhenItOpens)
{
    menuBar = makeMenuBar();
    DesktopRecorder recorder;
    recorder.attachTo (*menuBar);

    store().currentPreset = userChild ("Mine.preset");
    menuBar->saveChosenFile (userFolder().getChildFile ("Newer"));

    menuBar->presetLabel->label.setText ("untouched", juce::dontSendNotification);
    menuBar->presetMenu.reset();

    menuBar->buttonClicked (menuBar->buttons[MenuComponent::presetMenuButton].get());

    ASSERT_NE (menuBar->presetMenu, nullptr);
    EXPECT_EQ (itemTexts (subMenu (*menuBar->presetMenu, { "User" })), juce::StringArray ("01.Mine", "02.Newer", "03.Other"));
    EXPECT_EQ (menuBar->presetLabel->label.getText(), "untouched") << "opening the menu leaves the label alone";

    juce::PopupMenu::dismissAllActiveMenus();
}

TEST_F (PresetDisplayTest, ChoosingAnItemSelectsAndLoadsItsPreset)
{
    menuBar = makeMenuBar();
    const auto& items = subMenu (*menuBar->presetMenu, { "User" });
    const auto* other = findEntry (items, "02.Other");
    ASSERT_NE (other, nullptr);
    ASSERT_TRUE (other->action != nullptr);

    other->action();

    EXPECT_EQ (store().currentPreset, userChild ("Other.preset"));
    EXPECT_NEAR (parameterValue (*processor, ParameterIDs::rate1), 140.0f, 0.01f);
    EXPECT_EQ (menuBar->presetLabel->text, "Other");
}

// A preset numbered with three digits or more moves the name field aside, where a label laid out
// for that number puts it; the next two-digit number puts it back.
TEST_F (PresetDisplayTest, NameFieldStandsClearOfANumberOfAnyLength)
{
    for (int i = 1; i <= 99; ++i)
        writePreset (userFolder().getChildFile ("P" + juce::String (i).paddedLeft ('0', 3) + ".preset"));
    menuBar = makeMenuBar();

    auto fieldXFor = [] (int number)
    {
        morvessa::Label reference;
        reference.number = number;
        reference.setBounds (0, 0, 608, 40);
        return reference.label.getX();
    };

    ASSERT_GT (fieldXFor (99), fieldXFor (1));

    const std::pair<const char*, int> chosen[] { { "100.P098", 99 }, { "02.Other", 1 }, { "101.P099", 100 } };

    for (const auto& [item, number] : chosen)
    {
        SCOPED_TRACE (item);
        // Each choice rebuilds the menu.
        const auto* entry = findEntry (subMenu (*menuBar->presetMenu, { "User" }), item);
        ASSERT_NE (entry, nullptr);
        entry->action();

        ASSERT_EQ (labelNumber() + menuBar->presetLabel->text, item);
        EXPECT_EQ (menuBar->presetLabel->label.getX(), fieldXFor (number));
    }
}

TEST_F (PresetDisplayTest, ItemChosenAfterTheWindowClosedDoesNothing)
{
    menuBar = makeMenuBar();
    const auto current = store().currentPreset;

    // The menu on screen, and a choice of it whose action is already on its way.
    menuBar->buttonClicked (menuBar->buttons[MenuComponent::presetMenuButton].get());
    const juce::Component::SafePointer<juce::Component> menuOnScreen (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (menuOnScreen.getComponent(), nullptr) << "the menu is open";
    const void* const menuLook = &menuBar->labelLookAndFeel;
    ASSERT_EQ (&menuOnScreen->getLookAndFeel(), menuLook);

    const auto* other = findEntry (subMenu (*menuBar->presetMenu, { "User" }), "02.Other");
    ASSERT_NE (other, nullptr);
    const auto chosen = other->action;

    menuBar.reset();

    // Closing the window closes its menu, which lets go of the look-and-feel that went with it.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    if (menuOnScreen != nullptr)
    {
        EXPECT_NE (&menuOnScreen->getLookAndFeel(), menuLook);
    }

    chosen();

    EXPECT_EQ (store().currentPreset, current);
    EXPECT_NEAR (parameterValue (*processor, ParameterIDs::rate1), 100.0f, 0.01f);

    juce::PopupMenu::dismissAllActiveMenus();
    pump (50); // the closed menu's windows are deleted by posted messages
}

// After a host restore the display follows the restored "path": the index's preset of that
// file, else the file by its own name, else (no path) the placeholder; never what it showed before.
TEST_F (PresetDisplayTest, TimerResynchronisesFromTheRestoredPath)
{
    menuBar = makeMenuBar();
    pump (250); // serves the restore of the initial preset

    struct Case
    {
        juce::String path;
        juce::ValueTree indexNode; // invalid: no preset of the index
        juce::String expectedName;
    };

    const auto zetaPath = factoryFolder().getChildFile ("Zeta.preset").getFullPathName();
    const auto startingPoint = userChild ("Mine.preset");

    const Case cases[] {
        { zetaPath,                        factoryChild ("Zeta.preset"), "Zeta" },
        { {},                              {},                           "Unnamed" },
        { zetaPath.toUpperCase(),          {},                           "ZETA" },
        { folder.getFullPathName() + "/x", {},                           "x" },
        { "relative/Mine.preset",          {},                           "Unnamed" },
        // The file the index lists, by a way round.
        { userFolder().getFullPathName() + "/../User/./Other.preset", userChild ("Other.preset"), "Other" },
        // A folder is no preset of the index: shown by its name, offered for nothing.
        { userFolder().getFullPathName(),  {},                           "User" },
        { folder.getFullPathName() + "/" + juce::String::repeatedString ("x", 5000), {}, juce::String::repeatedString ("x", 5000) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path.substring (0, 200));
        store().currentPreset = startingPoint;
        menuBar->updatePresetDisplay (true);
        ASSERT_EQ (menuBar->presetLabel->text, "Mine");

        // A host restore: the saved state carries the path of the preset loaded at the time.
        auto state = processor->parameters.copyState();
        state.setProperty ("path", c.path, nullptr);
        juce::MemoryOutputStream bytes;
        state.writeToStream (bytes);
        processor->setStateInformation (bytes.getData(), (int) bytes.getDataSize());
        ASSERT_TRUE (store().stateRestored.load());

        pump (250);

        EXPECT_FALSE (store().stateRestored.load()) << "the flag is served in every case";
        EXPECT_EQ (menuBar->presetLabel->text, c.expectedName);
        EXPECT_EQ (menuBar->presetLabel->label.getText(), c.expectedName);

        if (c.indexNode.isValid())
        {
            EXPECT_EQ (store().currentPreset, c.indexNode);
        }
        else
        {
            EXPECT_EQ (store().getCurrentCategory(), PresetManager::noCategory);
            EXPECT_EQ (store().getFileToDelete(), juce::File()) << "nothing is offered for delete";
            EXPECT_EQ (PresetManager::isPlaceholder (store().currentPreset), c.expectedName == "Unnamed");
        }
    }
}

// What ships: no Factory preset at all, so nothing is loaded when an instance starts. The
// display shows the placeholder until a preset is loaded, never a preset whose values the
// knobs do not hold, and a save from there stores nothing under another preset's name.
class PresetDisplayWithoutFactoryPresetsTest : public PresetDisplayTest
{
protected:
    void SetUp() override
    {
        PresetDisplayTest::SetUp();
        ASSERT_TRUE (factoryFolder().deleteRecursively());
        menuBar = makeMenuBar();
        recorder.attachTo (*menuBar);
        pump (250);
    }

    juce::String shown() const { return labelNumber() + menuBar->presetLabel->text; }
    float rate1() const { return parameterValue (*processor, ParameterIDs::rate1); }

    DesktopRecorder recorder;
};

TEST_F (PresetDisplayWithoutFactoryPresetsTest, TheDisplayShowsAPresetOnlyWhenItsValuesAreLoaded)
{
    struct Case
    {
        const char* description;
        std::function<void()> action;
        const char* shown;
        float rate1;
    };

    const auto answerTheQuestion = [this]
    {
        ASSERT_EQ (recorder.boxes.size(), 1u);
        recorder.boxes[0].callback->modalStateFinished (1);
        recorder.boxes.clear();
    };

    // In order: each case starts where the one before left off.
    const Case cases[] {
        { "a new instance", [] {}, "01.Unnamed", 120.0f },
        { "a user preset chosen from the menu", [this] { menuBar->presetItemChosen (userChild ("Mine.preset")); }, "01.Mine", 130.0f },
        { "that preset deleted", [this, answerTheQuestion]
          {
              menuBar->buttonClicked (menuBar->buttons[MenuComponent::deleteButton].get());
              answerTheQuestion();
          }, "01.Unnamed", 130.0f },
        { "next: nowhere to step from", [this] { menuBar->buttonClicked (menuBar->buttons[MenuComponent::nextButton].get()); },
          "01.Unnamed", 130.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        c.action();
        pump (250);

        EXPECT_EQ (shown(), c.shown);
        EXPECT_EQ (menuBar->presetLabel->label.getText(), menuBar->presetLabel->text);
        EXPECT_NEAR (rate1(), c.rate1, 0.01f);
    }

    EXPECT_FALSE (userChild ("Unnamed.preset").isValid()) << "the placeholder is not listed beside the user's presets";

    // Saving as the dialog offers it, without typing: the values go under the name shown.
    const auto other = userFolder().getChildFile ("Other.preset");
    const auto otherBefore = other.loadFileAsString();
    menuBar->buttonClicked (menuBar->buttons[MenuComponent::saveButton].get());
    ASSERT_EQ (recorder.choosers.size(), 1u);
    recorder.chosenFile = recorder.choosers[0].settings.initialFile;
    recorder.choosers[0].onClosed (*recorder.choosers[0].chooser);

    EXPECT_EQ (recorder.chosenFile, userFolder().getChildFile ("Unnamed.preset"));
    EXPECT_TRUE (recorder.boxes.empty()) << "nothing there to overwrite";
    EXPECT_EQ (other.loadFileAsString(), otherBefore);
    EXPECT_EQ (menuBar->presetLabel->text, "Unnamed");
    EXPECT_EQ (store().currentPreset, userChild ("Unnamed"));

    juce::MemoryBlock saved, live;
    ASSERT_TRUE (recorder.chosenFile.loadFileAsData (saved));
    processor->getStateInformation (live);
    EXPECT_EQ (saved, live);
}
