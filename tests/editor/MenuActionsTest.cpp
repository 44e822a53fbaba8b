/*
 * Drives the menu bar's button handlers against a processor and a preset store built by
 * PresetFoldersFixture. A DesktopRecorder catches message boxes, file choosers and opened links
 * instead of showing them. The tests cover stepping between presets, delete with confirmation, the
 * A/B compare slots, the load and save choosers, saving and the overwrite question, typed names,
 * the web links and the info window. Modal answers are given by calling a recorded callback's
 * modalStateFinished: 1 confirms and 0 cancels. Work the menu bar posts runs only when pump turns
 * the message loop.
 */
#include "tests/editor/PresetFoldersFixture.h"

#include "processor/ParameterIDs.h"

#include <cmath>
#include <functional>
#include <vector>

using morvessa::MenuComponent;

class MenuActionsTest : public PresetFoldersFixture
{
protected:
    // The order matters: the base folders come first, then the processor, then the menu bar, and
    // the recorder can attach only to a menu bar that exists. The session test rebuilds in the
    // same order.
    void SetUp() override
    {
        PresetFoldersFixture::SetUp();
        makeProcessor();
        menuBar = makeMenuBar();
        recorder.attachTo (*menuBar);
    }

    // Calls the handler directly with the button's pointer, so a toggle button's state is not
    // flipped first, unlike clickAsUser.
    void click (MenuComponent::MenuButton index)
    {
        menuBar->buttonClicked (menuBar->buttons[(size_t) index].get());
    }

    // A real click: a toggle button flips before the menu bar hears of it.
    void clickAsUser (MenuComponent::MenuButton index)
    {
        // triggerClick posts the click, so pump must turn the message loop before the handler and
        // anything it posts have run.
        menuBar->buttons[(size_t) index]->triggerClick();
        pump (30);
    }

    bool isOn (MenuComponent::MenuButton index) const
    {
        return menuBar->buttons[(size_t) index]->getToggleState();
    }

    // Tests set rate1 to a value no preset holds (77) and then read it back. If it is still 77,
    // nothing was loaded.
    float rate1() { return parameterValue (*processor, ParameterIDs::rate1); }

    std::unique_ptr<MenuComponent> menuBar;
    DesktopRecorder recorder;
};

//==============================================================================
TEST_F (MenuActionsTest, PreviousAndNextStepWithinTheFolderWithoutWrapping)
{
    struct Case
    {
        const char* start;
        MenuComponent::MenuButton button;
        const char* expected;
        float expectedRate1; // 0: nothing may be loaded
    };

    // The folder "Keys" lies between "Alpha" and "Zeta": a step passes over it.
    const Case cases[] {
        { "Undalor By Morvessa.preset", MenuComponent::previousButton, "Undalor By Morvessa.preset", 0.0f },
        { "Zeta.preset",                MenuComponent::nextButton,     "Zeta.preset",                0.0f },
        { "Alpha.preset",               MenuComponent::previousButton, "Undalor By Morvessa.preset", 100.0f },
        { "Alpha.preset",               MenuComponent::nextButton,     "Zeta.preset",                150.0f },
        { "Zeta.preset",                MenuComponent::previousButton, "Alpha.preset",               110.0f },
    };

    // Each case starts from the given preset, rate1 at 77 and a "stale" label, so a case that must
    // not move can still be checked for loading nothing and refreshing the label. At the first and
    // last preset the step stays put instead of wrapping.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + (c.button == MenuComponent::nextButton ? " next" : " previous"));

        store().currentPreset = factoryChild (c.start);
        ASSERT_TRUE (store().currentPreset.isValid());
        setParameter (*processor, ParameterIDs::rate1, 77.0f);
        menuBar->presetLabel->label.setText ("stale", juce::dontSendNotification);

        click (c.button);

        EXPECT_EQ (store().currentPreset, factoryChild (c.expected)) << "the index's own node";
        // A case with expectedRate1 0 must leave the 77 in place.
        EXPECT_NEAR (rate1(), c.expectedRate1 != 0.0f ? c.expectedRate1 : 77.0f, 0.01f);
        EXPECT_NE (menuBar->presetLabel->label.getText(), "stale") << "the display is refreshed in every case";
    }
}

// A saved preset is sorted in among the folders: {My Pad 2.1, Pads/, Quiet, Slow Wobble}, where
// Quiet's file has gone since the index was made. Stepping lands only on presets it can load,
// and the label numbers each as the menu does.
TEST_F (MenuActionsTest, StepsPassOverFoldersAndPresetsWithoutAFile)
{
    // Removes the fixture's two user presets, so the User category holds only the presets made
    // here.
    for (auto* name : { "Mine.preset", "Other.preset" })
        ASSERT_TRUE (userFolder().getChildFile (name).deleteFile());

    writePreset (userFolder().getChildFile ("Pads/Deep.preset"));
    writePreset (userFolder().getChildFile ("Quiet.preset"));
    writePreset (userFolder().getChildFile ("Slow Wobble.preset"), { { "rate1", 140.0 } });
    store().loadIndex();
    store().currentPreset = userChild ("Slow Wobble.preset");
    // saveChosenFile writes the live state (rate1 125) as "My Pad 2.1" and adds its node to the
    // index in place. Quiet's node therefore survives the deletion of its file on the next line,
    // because the index is not rebuilt.
    setParameter (*processor, ParameterIDs::rate1, 125.0f);
    menuBar->saveChosenFile (userFolder().getChildFile ("My Pad 2.1.preset"));
    ASSERT_TRUE (userFolder().getChildFile ("Quiet.preset").deleteFile());

    juce::StringArray order;
    for (const auto& child : store().getCategoryRoot (2))
        order.add (child.getProperty ("name").toString());
    // The saved preset's node name has no extension, while scanned files keep ".preset"; the
    // folder "Pads" sorts in among them.
    ASSERT_EQ (order, juce::StringArray ("My Pad 2.1", "Pads", "Quiet.preset", "Slow Wobble.preset"));

    struct Case
    {
        const char* start;
        MenuComponent::MenuButton button;
        const char* expected;
        const char* shown;
        float expectedRate1; // 0: nothing may be loaded
    };

    // Numbering counts presets but not folders, and Quiet keeps its number though it cannot be
    // loaded: My Pad 2.1 is 01, Quiet 02 and Slow Wobble 03. So "next" from 01 skips Pads and
    // Quiet and lands on 03.
    const Case cases[] {
        { "My Pad 2.1",         MenuComponent::nextButton,     "Slow Wobble.preset", "03.Slow Wobble", 140.0f },
        { "Slow Wobble.preset", MenuComponent::previousButton, "My Pad 2.1",         "01.My Pad 2.1",  125.0f },
        { "Slow Wobble.preset", MenuComponent::nextButton,     "Slow Wobble.preset", "03.Slow Wobble", 0.0f },
        { "My Pad 2.1",         MenuComponent::previousButton, "My Pad 2.1",         "01.My Pad 2.1",  0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + (c.button == MenuComponent::nextButton ? " next" : " previous"));
        store().currentPreset = userChild (c.start);
        ASSERT_TRUE (store().currentPreset.isValid());
        setParameter (*processor, ParameterIDs::rate1, 77.0f);

        click (c.button);

        EXPECT_EQ (store().currentPreset, userChild (c.expected));
        EXPECT_NEAR (rate1(), c.expectedRate1 != 0.0f ? c.expectedRate1 : 77.0f, 0.01f);

        // The label's text is the formatted number plus the name, for example "03." + "Slow
        // Wobble".
        const auto shown = morvessa::formatPresetNumber (menuBar->presetLabel->number, menuBar->presetLabel->isFactory)
                         + menuBar->presetLabel->text;
        EXPECT_EQ (shown, c.shown);

        // The menu's item for the same preset carries the same number.
        bool listed = false;
        // The true argument makes the iterator search sub-menus too, so presets inside folder
        // sub-menus are compared as well.
        for (juce::PopupMenu::MenuItemIterator it (*menuBar->presetMenu, true); it.next();)
            listed = listed || it.getItem().text == c.shown;
        EXPECT_TRUE (listed);
    }
}

//==============================================================================
TEST_F (MenuActionsTest, DeleteIsOfferedForUserPresetsWithAFileOnly)
{
    // A user preset whose file has gone since the index was made, and the placeholder, have
    // nothing to delete.
    writePreset (userFolder().getChildFile ("Gone.preset"));
    // The index is built while Gone.preset exists, and the file is removed afterwards, so its node
    // outlives its file.
    store().loadIndex();
    ASSERT_TRUE (userFolder().getChildFile ("Gone.preset").deleteFile());
    // A node with a name but no file, added to the User root (category 2).
    juce::ValueTree placeholder ("preset");
    placeholder.setProperty ("name", "Unnamed.preset", nullptr);
    store().getCategoryRoot (2).appendChild (placeholder, nullptr);

    // A Factory preset, one inside a Factory folder, an Artists preset, the fileless user preset
    // and the placeholder: none of them may open a question.
    for (auto current : { factoryChild ("Alpha.preset"), factoryChild ("Keys").getChild (0), artistsChild ("Warm Pulse.preset"),
                          userChild ("Gone.preset"), placeholder })
    {
        SCOPED_TRACE (current.getProperty ("name").toString());
        ASSERT_TRUE (current.isValid());
        store().currentPreset = current;
        click (MenuComponent::deleteButton);
        EXPECT_TRUE (recorder.boxes.empty());
    }

    // Only a user preset with a file is asked about, and the question names the file and its
    // folder.
    store().currentPreset = userChild ("Mine.preset");
    click (MenuComponent::deleteButton);

    ASSERT_EQ (recorder.boxes.size(), 1u);
    EXPECT_EQ (recorder.boxes[0].icon, juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (recorder.boxes[0].title, "Delete preset");
    EXPECT_TRUE (recorder.boxes[0].message.startsWith ("Are you sure you want to delete the current preset?"));
    EXPECT_TRUE (recorder.boxes[0].message.contains ("\"Mine.preset\" in " + userFolder().getFullPathName()))
        << "the question names the file: " << recorder.boxes[0].message;
}

TEST_F (MenuActionsTest, DeleteConfirmationYesDeletesAndNoKeeps)
{
    const auto mine = userFolder().getChildFile ("Mine.preset");

    // Answer 0 comes first and keeps the file, so it still exists for the answer 1 pass, which
    // deletes it.
    for (int answer : { 0, 1 })
    {
        SCOPED_TRACE (answer);
        recorder.boxes.clear();
        store().currentPreset = userChild ("Mine.preset");
        ASSERT_TRUE (store().currentPreset.isValid());

        click (MenuComponent::deleteButton);
        ASSERT_EQ (recorder.boxes.size(), 1u);
        // Calling the recorded callback stands in for the user closing the box.
        recorder.boxes[0].callback->modalStateFinished (answer);

        EXPECT_EQ (mine.existsAsFile(), answer == 0);
        EXPECT_EQ (userChild ("Mine.preset").isValid(), answer == 0);
    }

    // The loop's last answer deleted the current preset, so the store falls back to the default
    // preset and the label follows it.
    EXPECT_EQ (store().currentPreset, store().findDefaultPreset()) << "after a delete the initial preset is chosen";
    EXPECT_EQ (menuBar->presetLabel->text, "Undalor By Morvessa");
}

TEST_F (MenuActionsTest, DeleteAnsweredAfterTheWindowClosedDoesNothing)
{
    store().currentPreset = userChild ("Mine.preset");
    click (MenuComponent::deleteButton);
    ASSERT_EQ (recorder.boxes.size(), 1u);

    // The menu bar is destroyed while the question is open; the later answer must then delete
    // nothing.
    menuBar.reset();
    recorder.boxes[0].callback->modalStateFinished (1);

    EXPECT_TRUE (userFolder().getChildFile ("Mine.preset").existsAsFile());
    EXPECT_TRUE (userChild ("Mine.preset").isValid());
}

// The answer deletes the file the question named, and only while it is still the current
// preset's: a name typed into the display is not a preset, and a preset made current while the
// box was open (a host restore, a preset chosen) is asked about anew, if at all.
TEST_F (MenuActionsTest, TheDeleteAnswerDeletesOnlyTheFileTheQuestionNamed)
{
    struct Case
    {
        const char* description;
        std::function<void()> whileOpen;
        bool deletesMine;
        const char* askedAgainAbout; // nullptr: no second question
    };

    // Copies the live parameter state, points its "path" at another user preset, restores it as a
    // host would, and pumps so the store follows the new path.
    const auto restoreSessionOf = [this] (const char* preset)
    {
        auto state = processor->parameters.copyState();
        state.setProperty ("path", userFolder().getChildFile (preset).getFullPathName(), nullptr);
        juce::MemoryOutputStream bytes;
        state.writeToStream (bytes);
        processor->setStateInformation (bytes.getData(), (int) bytes.getDataSize());
        pump (250);
    };

    // Unchanged, the answer deletes Mine. After a restore on Other, Mine is kept and Other is
    // asked about in a second box. After a Factory preset is chosen, nothing is asked, since
    // Factory presets are not offered for delete.
    const Case cases[] {
        { "nothing changes", [] {}, true, nullptr },
        { "a host restores a session on Other", [&] { restoreSessionOf ("Other.preset"); }, false, "Other.preset" },
        { "a Factory preset is chosen", [&] { store().selectPreset (factoryChild ("Alpha.preset")); }, false, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Mine is rewritten and reindexed on each pass because the first case deletes it.
        writePreset (userFolder().getChildFile ("Mine.preset"), { { "rate1", 130.0 } });
        store().loadIndex();
        store().selectPreset (userChild ("Mine.preset"));
        pump (250);
        recorder.boxes.clear();

        // Only prepares a name; the label shows it, but it is no file.
        menuBar->presetLabel->label.setText ("Typed", juce::dontSendNotification);
        menuBar->labelTextEdited (menuBar->presetLabel->number, "Typed");

        click (MenuComponent::deleteButton);
        ASSERT_EQ (recorder.boxes.size(), 1u);
        EXPECT_TRUE (recorder.boxes[0].message.contains ("\"Mine.preset\""));
        EXPECT_FALSE (recorder.boxes[0].message.contains ("Typed"));

        // Runs between the question and its answer, then the answer is OK.
        c.whileOpen();
        recorder.boxes[0].callback->modalStateFinished (1);

        EXPECT_EQ (userFolder().getChildFile ("Mine.preset").existsAsFile(), ! c.deletesMine);
        // No other preset file may be touched in any case.
        EXPECT_TRUE (userFolder().getChildFile ("Other.preset").existsAsFile());
        EXPECT_TRUE (factoryFolder().getChildFile ("Alpha.preset").existsAsFile());

        if (c.askedAgainAbout != nullptr)
        {
            ASSERT_EQ (recorder.boxes.size(), 2u);
            EXPECT_TRUE (recorder.boxes[1].message.contains ("\"" + juce::String (c.askedAgainAbout) + "\""));
        }
        else
        {
            EXPECT_EQ (recorder.boxes.size(), 1u);
        }
    }
}

//==============================================================================
TEST_F (MenuActionsTest, CompareButtonsSwapTheSlots)
{
    // At the start, slot A is active and its toggle is on.
    ASSERT_EQ (store().activeSlot, 0);
    ASSERT_TRUE (isOn (MenuComponent::compareAButton));

    // Slot B holds one state, the live processor another.
    setParameter (*processor, ParameterIDs::rate1, 80.0f);
    // Slot B is filled with rate1 at 80, and the live state then moves to 90. This tells which
    // slot was restored.
    processor->getStateInformation (store().slotB);
    setParameter (*processor, ParameterIDs::rate1, 90.0f);

    // Clicking the active slot's button flips its toggle off before the handler runs; the handler
    // must turn it back on and restore nothing.
    clickAsUser (MenuComponent::compareAButton);
    EXPECT_TRUE (isOn (MenuComponent::compareAButton)) << "the active slot's button stays on";
    EXPECT_FALSE (isOn (MenuComponent::compareBButton));
    EXPECT_EQ (store().activeSlot, 0);
    EXPECT_NEAR (rate1(), 90.0f, 0.01f);

    clickAsUser (MenuComponent::compareBButton);
    EXPECT_EQ (store().activeSlot, 1);
    EXPECT_FALSE (isOn (MenuComponent::compareAButton));
    EXPECT_TRUE (isOn (MenuComponent::compareBButton));
    EXPECT_NEAR (rate1(), 80.0f, 0.01f) << "slot B restored";

    // Leaving A stored the live state (90) in slot A, so coming back restores it.
    clickAsUser (MenuComponent::compareAButton);
    EXPECT_EQ (store().activeSlot, 0);
    EXPECT_TRUE (isOn (MenuComponent::compareAButton));
    EXPECT_FALSE (isOn (MenuComponent::compareBButton));
    EXPECT_NEAR (rate1(), 90.0f, 0.01f) << "slot A kept the state it was left with";
}

TEST_F (MenuActionsTest, CopyFillsBothSlotsThenSwitchesToTheOtherSlot)
{
    setParameter (*processor, ParameterIDs::rate1, 85.0f);
    juce::MemoryBlock now;
    processor->getStateInformation (now);

    // Copy stores the live state in both slots at once, but the switch to B is posted, so it shows
    // only after the pump.
    click (MenuComponent::copyButton);

    EXPECT_EQ (store().slotA, now);
    EXPECT_EQ (store().slotB, now);
    EXPECT_EQ (store().activeSlot, 0) << "the switch is posted, not immediate";

    pump (50);

    EXPECT_EQ (store().activeSlot, 1);
    EXPECT_TRUE (isOn (MenuComponent::compareBButton));
    EXPECT_FALSE (isOn (MenuComponent::compareAButton));
    EXPECT_NEAR (rate1(), 85.0f, 0.01f);
}

//==============================================================================
// The chooser starts in the folder the preset would be written to, with the name it would be
// saved under, and lists the presets there (JUCE's own dialog shows no files in save mode
// without canSelectFiles).
TEST_F (MenuActionsTest, ChoosersOpenWhereTheFileWouldGoWithItsName)
{
    // Pads/Deep.preset gives the sub-folder cases a preset to select.
    writePreset (userFolder().getChildFile ("Pads/Deep.preset"));
    store().loadIndex();
    const auto pads = userFolder().getChildFile ("Pads");

    struct Case
    {
        const char* description;
        MenuComponent::MenuButton button;
        std::function<void()> before;
        juce::File startFolder, initialFile;
    };

    // Returns a closure that makes the given preset current when the case runs.
    const auto current = [this] (juce::ValueTree preset) { return [this, preset] { store().selectPreset (preset); }; };

    // Loading starts in the User folder, with the folder itself as the initial file. Saving offers
    // the current preset's folder and name. A Factory preset is offered in the User folder. A
    // typed name goes in the current preset's folder. No loaded preset gives "Unnamed.preset". A
    // deleted sub-folder falls back to the User folder.
    const Case cases[] {
        { "load", MenuComponent::loadButton, current (userChild ("Mine.preset")), userFolder(), userFolder() },
        { "save a user preset", MenuComponent::saveButton, current (userChild ("Mine.preset")),
          userFolder(), userFolder().getChildFile ("Mine.preset") },
        { "save a preset of a user sub-folder", MenuComponent::saveButton, current (userChild ("Pads").getChild (0)),
          pads, pads.getChildFile ("Deep.preset") },
        { "save a Factory preset", MenuComponent::saveButton, current (factoryChild ("Alpha.preset")),
          userFolder(), userFolder().getChildFile ("Alpha.preset") },
        { "save a typed name", MenuComponent::saveButton,
          [this] { store().selectPreset (userChild ("Pads").getChild (0)); menuBar->labelTextEdited (1, "Typed"); },
          pads, pads.getChildFile ("Typed.preset") },
        { "save with no preset loaded", MenuComponent::saveButton,
          [this] { processor->parameters.state.removeProperty ("path", nullptr); store().followLiveState(); },
          userFolder(), userFolder().getChildFile ("Unnamed.preset") },
        { "save a preset of a sub-folder that has gone", MenuComponent::saveButton,
          [this, pads] { store().selectPreset (userChild ("Pads").getChild (0)); pads.deleteRecursively(); },
          userFolder(), userFolder().getChildFile ("Deep.preset") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        recorder.choosers.clear();
        c.before();

        click (c.button);

        ASSERT_EQ (recorder.choosers.size(), 1u);
        const auto& launched = recorder.choosers[0];
        const bool saving = c.button == MenuComponent::saveButton;
        EXPECT_EQ (launched.chooser, menuBar->fileChooser.get()) << "the chooser launched is the one held";
        EXPECT_EQ (launched.settings.title, saving ? "Save preset file" : "Load preset file");
        EXPECT_EQ (launched.settings.filePattern, "*.preset");
        // In JUCE's FileBrowserComponent flags, 6 is saveMode | canSelectFiles and 5 is openMode |
        // canSelectFiles.
        EXPECT_EQ (launched.settings.flags, saving ? 6 : 5) << "save or open mode, selecting files";
        EXPECT_EQ (launched.settings.startFolder, c.startFolder);
        EXPECT_EQ (launched.settings.initialFile, c.initialFile);
        // The start folder must exist when the chooser opens, even when the current preset's
        // folder has gone.
        EXPECT_TRUE (launched.settings.startFolder.isDirectory());
        ASSERT_TRUE (launched.onClosed != nullptr);

        // JUCE's own dialog (no desktop chooser installed), built as juce::FileChooser builds it
        // from these settings: it opens in the start folder, lists its presets and, for saving,
        // holds the offered file's name.
        const auto& settings = launched.settings;
        const bool selectsFiles = (settings.flags & juce::FileBrowserComponent::canSelectFiles) != 0;
        const bool selectsFolders = (settings.flags & juce::FileBrowserComponent::canSelectDirectories) != 0;
        // Built as juce::FileChooser builds it: the file pattern applies only when files can be
        // chosen, and "*" applies to folders only when folders can be chosen.
        juce::WildcardFileFilter filter (selectsFiles ? settings.filePattern : juce::String(),
                                         selectsFolders ? "*" : juce::String(), {});
        juce::FileBrowserComponent dialog (settings.flags, settings.initialFile, &filter, nullptr);

        EXPECT_EQ (dialog.getRoot(), c.startFolder);
        const auto presetsThere = c.startFolder.findChildFiles (juce::File::findFiles, false, "*.preset");
        ASSERT_FALSE (presetsThere.isEmpty());
        EXPECT_TRUE (dialog.isFileSuitable (presetsThere.getFirst())) << "the presets there are listed";

        if (saving)
        {
            // In save mode, getSelectedFile (0) reads the name field, so this checks the offered
            // file name.
            EXPECT_EQ (dialog.getSelectedFile (0), c.initialFile) << "the name field holds the offered name";
        }
    }
}

TEST_F (MenuActionsTest, ChooserCallbacksLoadOrSaveTheChosenFile)
{
    struct Case
    {
        MenuComponent::MenuButton button;
        bool loads, saves;
    };

    // Both choosers are handed the same file, which does not exist yet in the User folder when
    // the save chooser closes: the load chooser applies a file, the save chooser writes one.
    const auto zeta = factoryFolder().getChildFile ("Zeta.preset");
    const auto savedAs = userFolder().getChildFile ("Zeta.preset");

    for (const auto& c : { Case { MenuComponent::loadButton, true, false }, Case { MenuComponent::saveButton, false, true } })
    {
        SCOPED_TRACE (c.loads ? "load" : "save");
        // The whole User folder is removed each pass, so pressing the button must create it again.
        ASSERT_TRUE (userFolder().deleteRecursively());
        recorder.choosers.clear();
        setParameter (*processor, ParameterIDs::rate1, 77.0f);

        click (c.button);

        EXPECT_TRUE (userFolder().isDirectory()) << "a missing start folder is created";
        ASSERT_EQ (recorder.choosers.size(), 1u);
        // The recorder hands chosenFile to the callback, so it is set before onClosed runs.
        recorder.chosenFile = c.loads ? zeta : savedAs;
        recorder.choosers[0].onClosed (*recorder.choosers[0].chooser);

        EXPECT_EQ (std::abs (rate1() - 150.0f) < 0.01f, c.loads) << "the chosen file is applied";
        EXPECT_EQ (savedAs.existsAsFile(), c.saves) << "a preset is saved as the chosen file";
    }
}

TEST_F (MenuActionsTest, LoadingAChosenFileAppliesItAndTheTimerFindsItsNode)
{
    const auto zeta = factoryFolder().getChildFile ("Zeta.preset");

    // A default File stands for a cancelled chooser. Neither it nor a missing file may change the
    // state.
    menuBar->loadChosenFile (juce::File());
    menuBar->loadChosenFile (folder.getChildFile ("missing.preset"));
    EXPECT_NE (rate1(), 150.0f) << "cancelled or missing: nothing loaded";

    menuBar->loadChosenFile (zeta);
    EXPECT_NEAR (rate1(), 150.0f, 0.01f);
    EXPECT_EQ (processor->parameters.state.getProperty ("path").toString(), zeta.getFullPathName());

    // Loading only sets the state's "path"; after the pump, the store matches that path to the
    // index's Zeta node and the label shows its name.
    pump (250);
    EXPECT_EQ (store().currentPreset, factoryChild ("Zeta.preset"));
    EXPECT_EQ (menuBar->presetLabel->text, "Zeta");
}

// The preset lands where the dialog showed it when the user confirmed. Inside a category folder
// it joins the index there at once, in folder nodes made for it when the user made the folder in
// the dialog. Outside them the file is written where chosen, as any file dialog would: the index
// lists the preset folders only, and the file is current as itself, shown by its own name.
TEST_F (MenuActionsTest, SavingWritesWhereTheChooserPointedUnderTheNameTypedThere)
{
    writePreset (userFolder().getChildFile ("Pads/Deep.preset"));
    store().loadIndex();

    struct Case
    {
        juce::File chosen;
        juce::File written;
        juce::StringArray folderNodes; // below the category root; empty for the root itself
        int category;                  // where it joins the index; none: it does not
        const char* shown;
        bool replacesAFile = false;    // asks first, and is answered with OK
    };

    // none is the category reported for a file outside the preset folders.
    constexpr int factory = PresetManager::factoryCategory, artists = PresetManager::artistsCategory,
                  user = PresetManager::userCategory, none = PresetManager::noCategory;

    // Only the preset extension comes off; any other dot belongs to the name, and the file takes
    // ".preset" after it.
    const Case cases[] {
        { userFolder().getChildFile ("Warm Pad.preset"), userFolder().getChildFile ("Warm Pad.preset"), {}, user, "Warm Pad" },
        { userFolder().getChildFile ("Warm.Pad.final"), userFolder().getChildFile ("Warm.Pad.final.preset"), {}, user, "Warm.Pad.final" },
        { userFolder().getChildFile ("Pads/Pad 2.1"), userFolder().getChildFile ("Pads/Pad 2.1.preset"), { "Pads" }, user, "Pad 2.1" },
        { userFolder().getChildFile ("New/Deeper/Deep Pad.preset"), userFolder().getChildFile ("New/Deeper/Deep Pad.preset"),
          { "New", "Deeper" }, user, "Deep Pad" },
        { folder.getChildFile ("Elsewhere/Warm Pad.preset"), folder.getChildFile ("Elsewhere/Warm Pad.preset"), {}, none, "Warm Pad" },
        { factoryFolder().getChildFile ("Keys/K4"), factoryFolder().getChildFile ("Keys/K4.preset"), { "Keys" }, factory, "K4" },
        { factoryFolder().getChildFile ("Shared.preset"), factoryFolder().getChildFile ("Shared.preset"), {}, factory, "Shared" },
        // Sorts before the default preset, which still comes first; so does the default's own file.
        { factoryFolder().getChildFile ("Aardvark.preset"), factoryFolder().getChildFile ("Aardvark.preset"), {}, factory, "Aardvark" },
        { factoryFolder().getChildFile ("Undalor By Morvessa"), factoryFolder().getChildFile ("Undalor By Morvessa.preset"), {},
          factory, "Undalor By Morvessa", true },
        { artistsFolder().getChildFile ("Guest/Take.preset"), artistsFolder().getChildFile ("Guest/Take.preset"), { "Guest" }, artists, "Take" },
        // A path that climbs lands where it leads, and makes no folder node of its dots.
        { juce::File (userFolder().getFullPathName() + "/Pads/../Sneaky.preset"), userFolder().getChildFile ("Sneaky.preset"),
          {}, user, "Sneaky" },
    };

    // Each pass starts from Mine with rate1 at 99. The copied index and Mine's text show what the
    // save changed and that Mine's file was left alone.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen.getFullPathName());
        store().selectPreset (userChild ("Mine.preset"));
        setParameter (*processor, ParameterIDs::rate1, 99.0f);
        const auto indexBefore = store().presetIndex.createCopy();
        const auto mineBefore = userFolder().getChildFile ("Mine.preset").loadFileAsString();

        menuBar->saveChosenFile (c.chosen);

        // Only a save over an existing file asks first, and 1 answers it with OK.
        ASSERT_EQ (recorder.boxes.size(), c.replacesAFile ? 1u : 0u);
        if (c.replacesAFile)
            recorder.boxes[0].callback->modalStateFinished (1);
        recorder.boxes.clear();

        juce::MemoryBlock written, live;
        ASSERT_TRUE (c.written.loadFileAsData (written));
        processor->getStateInformation (live);
        // The file written must hold exactly the live processor state.
        EXPECT_EQ (written, live);
        EXPECT_EQ (userFolder().getChildFile ("Mine.preset").loadFileAsString(), mineBefore);
        EXPECT_EQ (menuBar->presetLabel->text, c.shown);

        EXPECT_EQ (store().getCurrentCategory(), c.category);
        // A save clears any pending typed preset.
        EXPECT_FALSE (store().pendingPreset.isValid());

        // A file outside the folders leaves the index as it was and is not offered for delete.
        if (c.category == none)
        {
            EXPECT_TRUE (store().presetIndex.isEquivalentTo (indexBefore));
            EXPECT_EQ (store().getFileToDelete(), juce::File()) << "a file outside the index is not offered for delete";
            continue;
        }

        const auto current = store().currentPreset;
        EXPECT_EQ (store().getFileForPreset (current), c.written) << "the node stands for the file written";
        EXPECT_EQ (store().findPresetByPath (store().presetIndex, c.written.getFullPathName()), current);

        // Listed at once, as a new instance's scan of the folders lists it.
        bool listed = false;
        // Menu items carry a number before the name, so only the ending "." + name is compared.
        for (juce::PopupMenu::MenuItemIterator it (*menuBar->presetMenu, true); it.next();)
            listed = listed || it.getItem().text.endsWith ("." + juce::String (c.shown));
        EXPECT_TRUE (listed);

        juce::StringArray folderNodes;
        // Walks up from the node, adding each folder name to the front, so the list reads from the
        // top down. Every step must be a "presets" folder node, and the walk must reach the
        // category root.
        for (auto parent = current.getParent(); parent != store().getCategoryRoot (c.category); parent = parent.getParent())
        {
            ASSERT_TRUE (parent.isValid()) << "the node is inside its category root";
            EXPECT_TRUE (parent.hasType ("presets"));
            folderNodes.insert (0, parent.getProperty ("name").toString());
        }
        EXPECT_EQ (folderNodes, c.folderNodes);

        const auto factoryRoot = store().getCategoryRoot (factory);
        // A save that sorts before the default preset, such as Aardvark, must not take first place
        // from it.
        EXPECT_EQ (factoryRoot.getChild (0).getProperty ("name").toString(), "Undalor By Morvessa.preset") << "the default preset comes first";
        EXPECT_EQ (factoryRoot.getChild (0), store().findDefaultPreset());

        // The display gives every preset the number the menu gives it, and both read as a new
        // instance's index, rebuilt from the folders, reads.
        const auto menuTexts = [this]
        {
            juce::StringArray texts;
            for (juce::PopupMenu::MenuItemIterator it (*menuBar->presetMenu, true); it.next();)
                texts.add (it.getItem().text);
            return ", " + texts.joinIntoString (", ") + ",";
        };

        const auto shown = [this]
        {
            return morvessa::formatPresetNumber (menuBar->presetLabel->number, menuBar->presetLabel->isFactory)
                     + menuBar->presetLabel->text;
        };

        const auto inPlace = menuTexts();
        EXPECT_TRUE (inPlace.contains (", " + shown() + ",")) << shown();

        // Selecting each Factory preset in turn must give the label a number the menu also lists.
        for (const auto& preset : factoryRoot)
        {
            if (! preset.hasType ("preset"))
                continue;

            menuBar->presetItemChosen (preset);
            EXPECT_TRUE (inPlace.contains (", " + shown() + ",")) << shown() << " is not in the menu: " << inPlace;
        }

        // Rebuilding the index from disk must give the same menu as the in-place insertion did.
        store().loadIndex();
        menuBar->updatePresetDisplay (false);
        EXPECT_EQ (menuTexts(), inPlace);
    }

    EXPECT_TRUE (recorder.boxes.empty());
    // Pads now holds Deep and Pad 2.1, so saving into it reused the existing folder node.
    EXPECT_EQ (userChild ("Pads").getNumChildren(), 2) << "the existing folder node is used, not a second one";
}

// The chooser only knows where the user looked; the question is about the file the store
// would overwrite, and nothing is written until it is answered with OK.
TEST_F (MenuActionsTest, TheOverwriteQuestionIsAboutTheFileThatWouldBeWritten)
{
    struct Case
    {
        juce::File chosen;
        bool asks;
        std::vector<int> answers;
    };

    // A plain text file outside the store; overwriting it must also be asked about.
    const auto elsewhere = folder.getChildFile ("Elsewhere.preset");
    ASSERT_TRUE (elsewhere.replaceWithText ("not a preset of the store"));

    // Fresh.preset does not exist, so it gets no question and a single pass; after that pass it
    // exists, and a second pass would ask.
    const Case cases[] {
        { userFolder().getChildFile ("Other.preset"), true, { 0, 1 } },
        { elsewhere, true, { 0, 1 } },
        { userFolder().getChildFile ("Fresh.preset"), false, { 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen.getFullPathName());
        const auto target = c.chosen;

        for (int answer : c.answers)
        {
            SCOPED_TRACE (answer);
            recorder.boxes.clear();
            store().selectPreset (userChild ("Mine.preset"));
            // 88 + answer makes each pass's live state differ from the file, so written and
            // not-written can be told apart.
            setParameter (*processor, ParameterIDs::rate1, 88.0f + (float) answer);
            juce::MemoryBlock before;
            // When the target does not exist yet, the read fails and before stays empty.
            target.loadFileAsData (before);

            menuBar->saveChosenFile (c.chosen);

            ASSERT_EQ (recorder.boxes.size(), c.asks ? 1u : 0u);

            if (c.asks)
            {
                EXPECT_TRUE (recorder.boxes[0].message.contains (target.getFileName()));
                EXPECT_TRUE (recorder.boxes[0].message.contains (target.getParentDirectory().getFullPathName()));
                juce::MemoryBlock unanswered;
                target.loadFileAsData (unanswered);
                EXPECT_EQ (unanswered, before) << "nothing is written before the answer";
                recorder.boxes[0].callback->modalStateFinished (answer);
            }

            juce::MemoryBlock after, live;
            target.loadFileAsData (after);
            processor->getStateInformation (live);
            // The file is written unless a question was asked and cancelled (answer 0).
            const bool written = ! c.asks || answer != 0;
            EXPECT_EQ (after == live, written);
            EXPECT_EQ (after == before, ! written);
        }
    }
}

// A save makes the saved file the state's "path": a session restored later, and the compare
// slot left and come back to, show the saved preset and not the one loaded before.
TEST_F (MenuActionsTest, ARestoredSessionAndTheCompareSlotsShowTheSavedPreset)
{
    store().selectPreset (factoryChild ("Alpha.preset"));
    pump (250);
    setParameter (*processor, ParameterIDs::rate1, 95.0f);

    // The save makes My Take the state's "path", replacing Alpha's.
    menuBar->saveChosenFile (userFolder().getChildFile ("My Take.preset"));
    const auto saved = userFolder().getChildFile ("My Take.preset");
    ASSERT_TRUE (saved.existsAsFile());

    // Leaving for B and coming back restores slot A, which must carry the new path.
    clickAsUser (MenuComponent::compareBButton);
    clickAsUser (MenuComponent::compareAButton);
    pump (250);
    EXPECT_EQ (store().currentPreset.getProperty ("path").toString(), saved.getFullPathName());
    EXPECT_EQ (menuBar->presetLabel->text, "My Take");

    // Rebuilds as a new session: state saved, menu bar then processor destroyed, and both made
    // again from that state.
    juce::MemoryBlock session;
    processor->getStateInformation (session);
    menuBar.reset();
    processor.reset();
    makeProcessor();
    processor->setStateInformation (session.getData(), (int) session.getSize());
    menuBar = makeMenuBar();
    recorder.attachTo (*menuBar);
    pump (250);

    EXPECT_EQ (store().currentPreset.getProperty ("path").toString(), saved.getFullPathName());
    EXPECT_EQ (menuBar->presetLabel->text, "My Take");
    EXPECT_NEAR (rate1(), 95.0f, 0.01f);
}

TEST_F (MenuActionsTest, CancelledSaveDoesNothing)
{
    const auto before = store().presetIndex.createCopy();
    const auto current = store().currentPreset;

    // A default File means the chooser was cancelled.
    menuBar->saveChosenFile (juce::File());

    EXPECT_TRUE (store().presetIndex.isEquivalentTo (before));
    EXPECT_EQ (store().currentPreset, current);
    EXPECT_FALSE (store().pendingPreset.isValid());
}

TEST_F (MenuActionsTest, FailedSaveIsReportedAndLeavesTheIndex)
{
    // A folder where the preset file would go: nothing can be written there.
    ASSERT_TRUE (userFolder().getChildFile ("Blocked.preset").createDirectory().wasOk());
    store().loadIndex();
    store().currentPreset = userChild ("Mine.preset");
    const auto before = store().presetIndex.createCopy();

    // Writing fails because a directory stands at the file's path; the index and current preset
    // stay, and a warning box reports the failure.
    menuBar->saveChosenFile (userFolder().getChildFile ("Blocked.preset"));

    EXPECT_TRUE (store().presetIndex.isEquivalentTo (before));
    EXPECT_EQ (store().currentPreset, userChild ("Mine.preset"));
    ASSERT_EQ (recorder.boxes.size(), 1u);
    EXPECT_EQ (recorder.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (recorder.boxes[0].message.containsIgnoreCase ("could not be saved"));
}

TEST_F (MenuActionsTest, EditingTheLabelOnlyPreparesAPreset)
{
    const auto before = store().presetIndex.createCopy();
    const auto filesBefore = userFolder().findChildFiles (juce::File::findFiles, true).size();

    // Only records a pending preset named "Fresh". No file is written and the index is unchanged
    // until a save.
    menuBar->labelTextEdited (3, "Fresh");

    ASSERT_TRUE (store().pendingPreset.isValid());
    EXPECT_EQ (store().pendingPreset.getProperty ("name").toString(), "Fresh");
    EXPECT_TRUE (store().presetIndex.isEquivalentTo (before));
    EXPECT_EQ (userFolder().findChildFiles (juce::File::findFiles, true).size(), filesBefore);
}

//==============================================================================
TEST_F (MenuActionsTest, WebButtonsOpenTheSitesPages)
{
    click (MenuComponent::homePageButton);
    click (MenuComponent::manualsButton);

    ASSERT_EQ (recorder.openedUrls.size(), 2u);
    // toString (false) leaves out URL parameters, so the plain address is compared.
    EXPECT_EQ (recorder.openedUrls[0].toString (false), juce::String (UNDALOR_WEBSITE_URL));
    EXPECT_EQ (recorder.openedUrls[1].toString (false), juce::String (UNDALOR_WEBSITE_URL) + "pages/plug-in-manuals");
    EXPECT_TRUE (recorder.openedUrls[1].toString (false).startsWith ("https://"));
}

TEST_F (MenuActionsTest, InfoOpensOneAboutWindowAtATime)
{
    // The window opens visible and always on top, with the version box at (357, 62).
    click (MenuComponent::infoButton);
    juce::Component::SafePointer<InfoWindow> first (menuBar->infoWindow.get());
    ASSERT_NE (first.getComponent(), nullptr);
    EXPECT_TRUE (first->isVisible());
    EXPECT_TRUE (first->isAlwaysOnTop());
    EXPECT_EQ (first->getName(), "Info");
    EXPECT_EQ (first->versionTextPosition, juce::Point<int> (357, 62));

    // A second click deletes the first window, which the SafePointer detects, and opens a new one.
    click (MenuComponent::infoButton);
    EXPECT_EQ (first.getComponent(), nullptr) << "the first window is replaced";
    ASSERT_NE (menuBar->infoWindow, nullptr);

    // Closing runs onClose, which releases the menu bar's window.
    menuBar->infoWindow->closeButtonPressed();
    EXPECT_EQ (menuBar->infoWindow, nullptr);
}
