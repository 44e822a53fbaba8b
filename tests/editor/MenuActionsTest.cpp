#include "tests/editor/PresetFoldersFixture.h"

#include "processor/ParameterIDs.h"

#include <cmath>
#include <vector>

using morvessa::MenuComponent;

class MenuActionsTest : public PresetFoldersFixture
{
protected:
    void SetUp() override
    {
        PresetFoldersFixture::SetUp();
        makeProcessor();
        menuBar = makeMenuBar();
        recorder.attachTo (*menuBar);
    }

    void click (MenuComponent::MenuButton index)
    {
        menuBar->buttonClicked (menuBar->buttons[(size_t) index].get());
    }

    // A real click: a toggle button flips before the menu bar hears of it.
    void clickAsUser (MenuComponent::MenuButton index)
    {
        menuBar->buttons[(size_t) index]->triggerClick();
        pump (30);
    }

    bool isOn (MenuComponent::MenuButton index) const
    {
        return menuBar->buttons[(size_t) index]->getToggleState();
    }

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

    const Case cases[] {
        { "Undalor By Morvessa.preset", MenuComponent::previousButton, "Undalor By Morvessa.preset", 0.0f },
        { "Zeta.preset",                MenuComponent::nextButton,     "Zeta.preset",                0.0f },
        { "Alpha.preset",               MenuComponent::previousButton, "Undalor By Morvessa.preset", 100.0f },
        { "Alpha.preset",               MenuComponent::nextButton,     "Keys",                       0.0f },
        { "Zeta.preset",                MenuComponent::previousButton, "Keys",                       0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + (c.button == MenuComponent::nextButton ? " next" : " previous"));

        store().currentPreset = factoryChild (c.start);
        ASSERT_TRUE (store().currentPreset.isValid());
        setParameter (*processor, ParameterIDs::rate1, 77.0f);
        menuBar->presetLabel->label.setText ("stale", juce::dontSendNotification);

        click (c.button);

        EXPECT_EQ (store().currentPreset, factoryChild (c.expected)) << "the index's own node";
        EXPECT_NEAR (rate1(), c.expectedRate1 != 0.0f ? c.expectedRate1 : 77.0f, 0.01f);
        EXPECT_NE (menuBar->presetLabel->label.getText(), "stale") << "the display is refreshed in every case";
    }
}

//==============================================================================
TEST_F (MenuActionsTest, DeleteIsOfferedForUserPresetsOnly)
{
    for (auto current : { factoryChild ("Alpha.preset"), factoryChild ("Keys").getChild (0), artistsChild ("Warm Pulse.preset") })
    {
        SCOPED_TRACE (current.getProperty ("name").toString());
        store().currentPreset = current;
        click (MenuComponent::deleteButton);
        EXPECT_TRUE (recorder.boxes.empty());
    }

    store().currentPreset = userChild ("Mine.preset");
    click (MenuComponent::deleteButton);

    ASSERT_EQ (recorder.boxes.size(), 1u);
    EXPECT_EQ (recorder.boxes[0].icon, juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (recorder.boxes[0].title, "Delete preset");
    EXPECT_EQ (recorder.boxes[0].message, "Are you sure you want to delete the current preset?");
}

TEST_F (MenuActionsTest, DeleteConfirmationYesDeletesAndNoKeeps)
{
    const auto mine = userFolder().getChildFile ("Mine.preset");

    for (int answer : { 0, 1 })
    {
        SCOPED_TRACE (answer);
        recorder.boxes.clear();
        store().currentPreset = userChild ("Mine.preset");
        ASSERT_TRUE (store().currentPreset.isValid());

        click (MenuComponent::deleteButton);
        ASSERT_EQ (recorder.boxes.size(), 1u);
        recorder.boxes[0].callback->modalStateFinished (answer);

        EXPECT_EQ (mine.existsAsFile(), answer == 0);
        EXPECT_EQ (userChild ("Mine.preset").isValid(), answer == 0);
    }

    EXPECT_EQ (store().currentPreset, store().findDefaultPreset()) << "after a delete the initial preset is chosen";
    EXPECT_EQ (menuBar->presetLabel->text, "Undalor By Morvessa");
}

TEST_F (MenuActionsTest, DeleteAnsweredAfterTheWindowClosedDoesNothing)
{
    store().currentPreset = userChild ("Mine.preset");
    click (MenuComponent::deleteButton);
    ASSERT_EQ (recorder.boxes.size(), 1u);

    menuBar.reset();
    recorder.boxes[0].callback->modalStateFinished (1);

    EXPECT_TRUE (userFolder().getChildFile ("Mine.preset").existsAsFile());
    EXPECT_TRUE (userChild ("Mine.preset").isValid());
}

//==============================================================================
TEST_F (MenuActionsTest, CompareButtonsSwapTheSlots)
{
    ASSERT_EQ (store().activeSlot, 0);
    ASSERT_TRUE (isOn (MenuComponent::compareAButton));

    // Slot B holds one state, the live processor another.
    setParameter (*processor, ParameterIDs::rate1, 80.0f);
    processor->getStateInformation (store().slotB);
    setParameter (*processor, ParameterIDs::rate1, 90.0f);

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
TEST_F (MenuActionsTest, ChoosersOpenInTheUserFolderAndTheirCallbacksLoadOrSave)
{
    struct Case
    {
        MenuComponent::MenuButton button;
        const char* title;
        int flags;
        bool loads, saves;
    };

    // Open mode selecting files (5); save mode (2), without the chooser's own overwrite warning,
    // which would be about the file it shows. Both choosers are handed the same file: the load
    // chooser applies it, the save chooser only takes its name.
    const Case cases[] {
        { MenuComponent::loadButton, "Load preset file", 5, true,  false },
        { MenuComponent::saveButton, "Save preset file", 2, false, true },
    };

    const auto zeta = factoryFolder().getChildFile ("Zeta.preset");
    const auto savedAs = userFolder().getChildFile ("Zeta.preset");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        ASSERT_TRUE (userFolder().deleteRecursively());
        recorder.choosers.clear();
        setParameter (*processor, ParameterIDs::rate1, 77.0f);

        click (c.button);

        EXPECT_TRUE (userFolder().isDirectory()) << "a missing start folder is created";
        ASSERT_EQ (recorder.choosers.size(), 1u);
        const auto& launched = recorder.choosers[0];
        EXPECT_EQ (launched.chooser, menuBar->fileChooser.get()) << "the chooser launched is the one held";
        EXPECT_EQ (launched.settings.title, c.title);
        EXPECT_EQ (launched.settings.startFolder, userFolder());
        EXPECT_EQ (launched.settings.filePattern, "*.preset");
        EXPECT_EQ (launched.settings.flags, c.flags);
        ASSERT_TRUE (launched.onClosed != nullptr);

        recorder.chosenFile = zeta;
        launched.onClosed (*launched.chooser);

        EXPECT_EQ (std::abs (rate1() - 150.0f) < 0.01f, c.loads) << "the chosen file is applied";
        EXPECT_EQ (savedAs.existsAsFile(), c.saves) << "a preset is saved under the chosen name";
    }
}

TEST_F (MenuActionsTest, LoadingAChosenFileAppliesItAndTheTimerFindsItsNode)
{
    const auto zeta = factoryFolder().getChildFile ("Zeta.preset");

    menuBar->loadChosenFile (juce::File());
    menuBar->loadChosenFile (folder.getChildFile ("missing.preset"));
    EXPECT_NE (rate1(), 150.0f) << "cancelled or missing: nothing loaded";

    menuBar->loadChosenFile (zeta);
    EXPECT_NEAR (rate1(), 150.0f, 0.01f);
    EXPECT_EQ (processor->parameters.state.getProperty ("path").toString(), zeta.getFullPathName());

    pump (250);
    EXPECT_EQ (store().currentPreset, factoryChild ("Zeta.preset"));
    EXPECT_EQ (menuBar->presetLabel->text, "Zeta");
}

TEST_F (MenuActionsTest, SavingTakesOnlyTheNameFromTheChooser)
{
    struct Case { const char* chosen; const char* name; const char* file; const char* shown; };

    // Only the preset extension comes off; any other dot belongs to the name, and the file takes
    // ".preset" after it. The label names the preset by its file.
    for (const auto& c : { Case { "elsewhere/Warm Pad.preset", "Warm Pad", "Warm Pad.preset", "Warm Pad" },
                           Case { "Warm.Pad.final", "Warm.Pad.final", "Warm.Pad.final.preset", "Warm.Pad.final" },
                           Case { "Pad 2.1", "Pad 2.1", "Pad 2.1.preset", "Pad 2.1" } })
    {
        SCOPED_TRACE (c.chosen);
        store().currentPreset = userChild ("Mine.preset");

        menuBar->saveChosenFile (folder.getChildFile (c.chosen));

        EXPECT_EQ (store().currentPreset.getProperty ("name").toString(), c.name);
        EXPECT_TRUE (store().currentPreset.isAChildOf (store().getCategoryRoot (2)));
        EXPECT_TRUE (userFolder().getChildFile (c.file).existsAsFile());
        EXPECT_FALSE (folder.getChildFile (c.chosen).exists()) << "the chosen folder is not used";
        EXPECT_EQ (menuBar->presetLabel->text, c.shown);
    }

    EXPECT_TRUE (recorder.boxes.empty());
}

// The chooser only knows where the user looked; the question is about the file the store
// would overwrite, and nothing is written until it is answered with OK.
TEST_F (MenuActionsTest, TheOverwriteQuestionIsAboutTheFileThatWouldBeWritten)
{
    struct Case
    {
        const char* chosen;     // in the scratch folder, which holds "Elsewhere.preset"
        const char* target;     // in the User folder
        bool asks;
        std::vector<int> answers;
    };

    const auto elsewhere = folder.getChildFile ("Elsewhere.preset");
    ASSERT_TRUE (elsewhere.replaceWithText ("not a preset of the store"));

    const Case cases[] {
        { "Other.preset", "Other.preset", true, { 0, 1 } },       // the chosen folder lacks it, the User folder has it
        { "Elsewhere.preset", "Elsewhere.preset", false, { 1 } }, // the other way round
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        const auto target = userFolder().getChildFile (c.target);

        for (int answer : c.answers)
        {
            SCOPED_TRACE (answer);
            recorder.boxes.clear();
            store().selectPreset (userChild ("Mine.preset"));
            setParameter (*processor, ParameterIDs::rate1, 88.0f + (float) answer);
            juce::MemoryBlock before;
            target.loadFileAsData (before);

            menuBar->saveChosenFile (folder.getChildFile (c.chosen));

            ASSERT_EQ (recorder.boxes.size(), c.asks ? 1u : 0u);

            if (c.asks)
            {
                EXPECT_TRUE (recorder.boxes[0].message.contains (target.getFileName()));
                EXPECT_TRUE (recorder.boxes[0].message.contains (userFolder().getFullPathName()));
                juce::MemoryBlock unanswered;
                target.loadFileAsData (unanswered);
                EXPECT_EQ (unanswered, before) << "nothing is written before the answer";
                recorder.boxes[0].callback->modalStateFinished (answer);
            }

            juce::MemoryBlock after, live;
            target.loadFileAsData (after);
            processor->getStateInformation (live);
            const bool written = ! c.asks || answer != 0;
            EXPECT_EQ (after == live, written);
            EXPECT_EQ (after == before, ! written);
            EXPECT_EQ (elsewhere.loadFileAsString(), "not a preset of the store");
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

    menuBar->saveChosenFile (folder.getChildFile ("My Take.preset"));
    const auto saved = userFolder().getChildFile ("My Take.preset");
    ASSERT_TRUE (saved.existsAsFile());

    clickAsUser (MenuComponent::compareBButton);
    clickAsUser (MenuComponent::compareAButton);
    pump (250);
    EXPECT_EQ (store().currentPreset.getProperty ("path").toString(), saved.getFullPathName());
    EXPECT_EQ (menuBar->presetLabel->text, "My Take");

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

    menuBar->saveChosenFile (folder.getChildFile ("Blocked.preset"));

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
    EXPECT_EQ (recorder.openedUrls[0].toString (false), juce::String (UNDALOR_WEBSITE_URL));
    EXPECT_EQ (recorder.openedUrls[1].toString (false), juce::String (UNDALOR_WEBSITE_URL) + "pages/plug-in-manuals");
    EXPECT_TRUE (recorder.openedUrls[1].toString (false).startsWith ("https://"));
}

TEST_F (MenuActionsTest, InfoOpensOneAboutWindowAtATime)
{
    click (MenuComponent::infoButton);
    juce::Component::SafePointer<InfoWindow> first (menuBar->infoWindow.get());
    ASSERT_NE (first.getComponent(), nullptr);
    EXPECT_TRUE (first->isVisible());
    EXPECT_TRUE (first->isAlwaysOnTop());
    EXPECT_EQ (first->getName(), "Info");
    EXPECT_EQ (first->versionTextPosition, juce::Point<int> (357, 62));

    click (MenuComponent::infoButton);
    EXPECT_EQ (first.getComponent(), nullptr) << "the first window is replaced";
    ASSERT_NE (menuBar->infoWindow, nullptr);

    menuBar->infoWindow->closeButtonPressed();
    EXPECT_EQ (menuBar->infoWindow, nullptr);
}
