/*
 * Drives a plugin's preset menu bar the way a user would and checks what it then reports. SetUp
 * adds to the fixture's folders an empty file, a noise file, a file deleted later and a preset
 * outside the preset folders. The helpers press the bar's buttons, read the display and ask the
 * DesktopRecorder which file a delete question or a save chooser named, since the recorder
 * captures these boxes and choosers instead of showing them. startMenuBar must run before any
 * helper that touches menuBar. Each test then compares the shown name, rate1 and the offered
 * files.
 */
#include "tests/editor/PresetFoldersFixture.h"

#include "processor/ParameterIDs.h"

#include <functional>

using morvessa::MenuComponent;

// Every way a preset becomes current, driven through the menu bar as a user drives it: the
// display shows the preset whose values are loaded, Delete offers only that preset's own file,
// and Save offers and writes exactly the file it names.
class PresetTruthTest : public PresetFoldersFixture
{
protected:
    void SetUp() override
    {
        // The fixture's folders are used below, so its own setup comes first.
        PresetFoldersFixture::SetUp();

        juce::MemoryBlock noise (300);
        // A fixed seed gives the same 300 bytes every run: a file that is neither empty nor a
        // readable preset.
        juce::Random random (21);
        for (size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = (char) random.nextInt (256);

        ASSERT_TRUE (userFolder().getChildFile ("Broken Empty.preset").create().wasOk());
        ASSERT_TRUE (userFolder().getChildFile ("Broken Noise.preset").replaceWithData (noise.getData(), noise.getSize()));
        // Gone is written so that the menu built later lists it; the first test deletes it after
        // the menu exists.
        writePreset (userFolder().getChildFile ("Gone.preset"));
        // Shared lies outside the preset folders with rate1 at 77, so loading it can be told apart
        // by value alone.
        writePreset (folder.getChildFile ("Shared.preset"), { { "rate1", 77.0 } });
    }

    void startMenuBar()
    {
        menuBar = makeMenuBar();
        recorder.attachTo (*menuBar);
        // Lets queued messages run, so the bar has finished building before a test acts on it.
        pump (250);
    }

    void click (MenuComponent::MenuButton index)
    {
        // Calls the bar's own click handler with the button at that index, the path a real click
        // takes.
        menuBar->buttonClicked (menuBar->buttons[(size_t) index].get());
    }

    juce::String shown() const
    {
        const auto& label = *menuBar->presetLabel;
        // The editable label and the stored name must agree; a mismatch is reported but the
        // composed text is still returned.
        EXPECT_EQ (label.label.getText(), label.text) << "the name field shows the label's name";
        // Number prefix plus name: a User preset numbered 4 and named Mine yields "04.Mine", as
        // the cases below expect.
        return morvessa::formatPresetNumber (label.number, label.isFactory) + label.text;
    }

    float rate1() const { return parameterValue (*processor, ParameterIDs::rate1); }

    // The file the delete button asks about, or an empty File when it asks nothing.
    juce::File offeredForDelete()
    {
        // Cleared first, so a box from an earlier step is not taken for this click's question.
        recorder.boxes.clear();
        click (MenuComponent::deleteButton);

        if (recorder.boxes.empty())
            return {};

        const auto message = recorder.boxes.back().message;
        recorder.boxes.clear();
        // The name is taken from between the first pair of quotes.
        const auto name = message.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        // The folder lies between `" in ` and ` will be deleted`. For example, `"Mine.preset" in
        // /p/User will be deleted` gives /p/User/Mine.preset.
        const auto where = message.fromFirstOccurrenceOf ("\" in ", false, false).upToLastOccurrenceOf (" will be deleted", false, false);
        return juce::File (where).getChildFile (name);
    }

    // The file the save dialog opens on.
    juce::File offeredForSave()
    {
        recorder.choosers.clear();
        click (MenuComponent::saveButton);
        // An empty File means no chooser opened.
        return recorder.choosers.empty() ? juce::File() : recorder.choosers.back().settings.initialFile;
    }

    // Saves through the dialog as the given file, answering a question about overwriting with OK.
    void saveThroughTheDialogAs (const juce::File& chosen, bool expectQuestion)
    {
        recorder.choosers.clear();
        recorder.boxes.clear();
        click (MenuComponent::saveButton);
        // Exactly one chooser must open, or the steps below would act on the wrong one.
        ASSERT_EQ (recorder.choosers.size(), 1u);
        // chosenFile is set before the chooser's closing callback runs, standing for the file the
        // user picked.
        recorder.chosenFile = chosen;
        recorder.choosers[0].onClosed (*recorder.choosers[0].chooser);

        // An overwrite question is expected only when the file already exists. Result 1 answers it
        // with OK.
        ASSERT_EQ (recorder.boxes.size(), expectQuestion ? 1u : 0u);
        if (expectQuestion)
            recorder.boxes[0].callback->modalStateFinished (1);
    }

    void restoreSession (const juce::String& path, float rate)
    {
        // rate1 is set before copying the state, so the restored session carries that value.
        setParameter (*processor, ParameterIDs::rate1, rate);
        auto state = processor->parameters.copyState();
        state.setProperty ("path", path, nullptr);
        juce::MemoryOutputStream bytes;
        state.writeToStream (bytes);
        // Fed back through setStateInformation as a host restore would be. An empty path stands
        // for a session that names no file.
        processor->setStateInformation (bytes.getData(), (int) bytes.getDataSize());
    }

    void choose (const juce::ValueTree& preset)
    {
        // An invalid tree means the menu has no such item, so the case stops here.
        ASSERT_TRUE (preset.isValid());
        menuBar->presetItemChosen (preset);
    }

    std::unique_ptr<MenuComponent> menuBar;
    DesktopRecorder recorder;
};

// The User folder reads 01.Broken Empty, 02.Broken Noise, 03.Gone, 04.Mine, 05.Other; every case
// starts with Mine loaded from the menu.
TEST_F (PresetTruthTest, EveryLoadRestoreAndFailureShowsWhatIsLoaded)
{
    startMenuBar();
    // Removed after the menu was built, so the menu still lists a file that no longer exists.
    ASSERT_TRUE (userFolder().getChildFile ("Gone.preset").deleteFile()) << "removed after the menu was built";

    const auto user = [this] (const char* name) { return userFolder().getChildFile (name); };
    const juce::File none;

    struct Case
    {
        const char* description;
        std::function<void()> action;
        const char* shown;
        float rate1;
        juce::File deleteOffers, saveOffers;
    };

    // Each case gives the expected display, rate1 and the files offered to Delete and Save. Failed
    // loads keep Mine at 130, and a preset outside the User folder offers nothing to delete.
    const Case cases[] {
        { "menu: another user preset", [&] { choose (userChild ("Other.preset")); },
          "05.Other", 140.0f, user ("Other.preset"), user ("Other.preset") },
        { "menu: an empty file", [&] { choose (userChild ("Broken Empty.preset")); },
          "04.Mine", 130.0f, user ("Mine.preset"), user ("Mine.preset") },
        { "menu: 300 random bytes", [&] { choose (userChild ("Broken Noise.preset")); },
          "04.Mine", 130.0f, user ("Mine.preset"), user ("Mine.preset") },
        { "menu: a file removed since", [&] { choose (userChild ("Gone.preset")); },
          "04.Mine", 130.0f, user ("Mine.preset"), user ("Mine.preset") },
        { "previous: over the broken and the removed", [&] { click (MenuComponent::previousButton); },
          "04.Mine", 130.0f, user ("Mine.preset"), user ("Mine.preset") },
        { "next: a preset that loads", [&] { click (MenuComponent::nextButton); },
          "05.Other", 140.0f, user ("Other.preset"), user ("Other.preset") },
        { "load dialog: a file outside the preset folders", [&] { menuBar->loadChosenFile (folder.getChildFile ("Shared.preset")); },
          "01.Shared", 77.0f, none, user ("Shared.preset") },
        { "load dialog: a Factory preset", [&] { menuBar->loadChosenFile (factoryFolder().getChildFile ("Zeta.preset")); },
          "02.Zeta", 150.0f, none, user ("Zeta.preset") },
        { "load dialog: a broken file", [&] { menuBar->loadChosenFile (user ("Broken Noise.preset")); },
          "04.Mine", 130.0f, user ("Mine.preset"), user ("Mine.preset") },
        { "host restore without a path", [&] { restoreSession ({}, 77.0f); },
          "01.Unnamed", 77.0f, none, user ("Unnamed.preset") },
        { "host restore naming a file elsewhere", [&] { restoreSession (folder.getChildFile ("Old Take.preset").getFullPathName(), 78.0f); },
          "01.Old Take", 78.0f, none, user ("Old Take.preset") },
        { "host restore naming a user preset", [&] { restoreSession (user ("Other.preset").getFullPathName(), 79.0f); },
          "05.Other", 79.0f, user ("Other.preset"), user ("Other.preset") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Every case starts from Mine, so a failure can be checked against the display and values
        // staying on Mine.
        choose (userChild ("Mine.preset"));
        pump (150);
        ASSERT_EQ (shown(), "04.Mine");

        c.action();
        pump (250);

        EXPECT_EQ (shown(), c.shown);
        EXPECT_NEAR (rate1(), c.rate1, 0.01f);
        // Delete is read before Save; each helper clears only its own recorder list.
        EXPECT_EQ (offeredForDelete(), c.deleteOffers);
        EXPECT_EQ (offeredForSave(), c.saveOffers);
    }
}

// With Factory presets on disk but not the default one, a delete loads nothing: the values stay,
// the placeholder is shown, and a save under the deleted preset's name writes that file again.
TEST_F (PresetTruthTest, SavingAfterADeleteWritesTheNamedFile)
{
    // With no default Factory preset left, a delete has nothing to fall back to, so the values
    // stay.
    ASSERT_TRUE (factoryFolder().getChildFile ("Undalor By Morvessa.preset").deleteFile());
    startMenuBar();
    choose (userChild ("Mine.preset"));
    setParameter (*processor, ParameterIDs::rate1, 133.0f);

    click (MenuComponent::deleteButton);
    ASSERT_EQ (recorder.boxes.size(), 1u);
    // Answers the delete question with OK.
    recorder.boxes[0].callback->modalStateFinished (1);
    pump (250);

    const auto mine = userFolder().getChildFile ("Mine.preset");
    // Guards against a save that writes a file named after the folder, next to it.
    const auto besideTheFolder = userFolder().getSiblingFile ("User.preset");
    ASSERT_FALSE (mine.exists());
    EXPECT_EQ (shown(), "01.Unnamed");
    EXPECT_NEAR (rate1(), 133.0f, 0.01f);
    EXPECT_EQ (offeredForDelete(), juce::File());

    // The first pass writes a missing file and so asks nothing. The second overwrites it, so the
    // overwrite question is expected.
    for (bool overwrites : { false, true })
    {
        SCOPED_TRACE (overwrites ? "saved again" : "saved");
        setParameter (*processor, ParameterIDs::rate1, overwrites ? 135.0f : 134.0f);

        saveThroughTheDialogAs (mine, overwrites);

        juce::MemoryBlock written, live;
        ASSERT_TRUE (mine.loadFileAsData (written));
        processor->getStateInformation (live);
        // The saved bytes must equal the processor's live state, so the file holds the values just
        // set.
        EXPECT_EQ (written, live);
        EXPECT_FALSE (besideTheFolder.exists());
        EXPECT_EQ (shown(), "04.Mine");
        EXPECT_EQ (store().currentPreset, userChild ("Mine"));
        EXPECT_EQ (offeredForDelete(), mine);
    }
}

// A name typed into the display prepares a new preset; whatever it is, the save goes to the
// User folder unless the user points the dialog elsewhere, and the shared file stays.
TEST_F (PresetTruthTest, ALabelEditNeverLeadsASaveIntoFactoryOrArtists)
{
    startMenuBar();

    struct Case
    {
        juce::ValueTree preset;
        juce::File sharedFile;
        const char* typed;
        const char* shownAfter;
    };

    const Case cases[] {
        { factoryChild ("Alpha.preset"), factoryFolder().getChildFile ("Alpha.preset"), "Alpha", "01.Alpha" },
        { factoryChild ("Alpha.preset"), factoryFolder().getChildFile ("Alpha.preset"), "Zeta", "07.Zeta" },
        { artistsChild ("Warm Pulse.preset"), artistsFolder().getChildFile ("Warm Pulse.preset"), "Warm Pulse", "07.Warm Pulse" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        choose (c.preset);
        pump (150);
        const auto sharedBefore = c.sharedFile.loadFileAsString();
        const auto zetaBefore = factoryFolder().getChildFile ("Zeta.preset").loadFileAsString();
        setParameter (*processor, ParameterIDs::rate1, 99.0f);

        // A synchronous notification makes the label's listeners run before the save is offered.
        menuBar->presetLabel->label.setText (c.typed, juce::sendNotificationSync);
        // Always in the User folder, even for "Zeta", which already exists in Factory.
        const auto target = userFolder().getChildFile (juce::String (c.typed) + ".preset");
        EXPECT_EQ (offeredForSave(), target);

        saveThroughTheDialogAs (target, false);

        // The shared preset and Factory's Zeta must be untouched by the save.
        EXPECT_EQ (c.sharedFile.loadFileAsString(), sharedBefore);
        EXPECT_EQ (factoryFolder().getChildFile ("Zeta.preset").loadFileAsString(), zetaBefore);
        EXPECT_TRUE (target.existsAsFile());
        EXPECT_EQ (shown(), c.shownAfter);
        EXPECT_EQ (offeredForDelete(), target);
    }
}

// Every item of the menu, chosen, shows in the display under the very text the menu gave it,
// in every category and at every folder depth.
TEST_F (PresetTruthTest, DisplayAndMenuNumberEveryPresetAlike)
{
    writePreset (factoryFolder().getChildFile ("Keys/Deep/D1.preset"));
    writePreset (factoryFolder().getChildFile ("Keys/Deep/D2.preset"));
    writePreset (artistsFolder().getChildFile ("Guest/Pulse.preset"));
    writePreset (userFolder().getChildFile ("Pads/Soft.preset"));
    startMenuBar();

    juce::StringArray checked;
    // A copy: each action rebuilds the bar's own menu, which would leave an iterator over it
    // invalid.
    const juce::PopupMenu menu (*menuBar->presetMenu); // each choice rebuilds the bar's own

    // true makes the iterator descend into submenus, reaching every folder depth.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();

        // Headers and submenu entries carry no action and are skipped.
        if (item.action == nullptr)
            continue;

        const auto text = item.text;
        // Text and action are copied before the call, since the call rebuilds the menu the item
        // belongs to.
        const auto action = item.action;
        SCOPED_TRACE (text);
        action();

        // Broken files fail to load and the display keeps the previous preset, so their text is
        // not compared.
        if (text.contains ("Broken"))
            continue;

        EXPECT_EQ (shown(), text);
        checked.add (text);
    }

    // At least one item from each category and depth must have been chosen and checked.
    for (const auto* expected : { "00.Undalor By Morvessa", "03.K3", "01.D1", "02.D2", "01.Pulse", "01.Soft", "05.Other" })
        EXPECT_TRUE (checked.contains (expected)) << expected;
}
