/*
 * Checks how PresetManager picks and loads presets. selectPreset and loadPresetFile must apply
 * only real preset state of this processor: they write the file's full path into the live state's
 * "path" property and set stateRestored. Anything else must leave the current preset, the pending
 * name and the values as they were. Each test writes files through the PresetStoreTest fixture
 * before makeManager, because the manager's index holds what the folders had when it was built.
 * SetUp takes a snapshot of the processor's default state, and restoreDefaults puts it back, so
 * cases in one loop start from the same values.
 */
#include "tests/presets/PresetStoreTest.h"

#include <chrono>
#include <functional>
#include <future>

#include <sys/stat.h>

namespace
{
    // Adds a snapshot of the processor's untouched state to PresetStoreTest, so tests can return
    // to the defaults between cases.
    class PresetSelection : public PresetStoreTest
    {
    protected:
        // Takes the state before any test changes a parameter and clears stateRestored, so a later
        // true can come only from a load made by the test.
        void SetUp() override
        {
            processor.getStateInformation (defaultState);
            processor.presetManager->stateRestored = false;
        }

        // The flag is cleared after the state is reapplied, not before. Otherwise the next case's
        // check on a file that must not load could see a value left by this restore.
        void restoreDefaults()
        {
            processor.setStateInformation (defaultState.getData(), (int) defaultState.getSize());
            processor.presetManager->stateRestored = false;
        }

        // Holds the defaults that tests which load nothing compare against, for example rate1 at
        // 120.
        juce::MemoryBlock defaultState;
    };

    // Nothing that holds no saved state is shown as loaded: the values, their "path" and the
    // current preset all stay, and so does a name typed but not yet saved.
    TEST_F (PresetSelection, APresetThatCannotBeLoadedChangesNothing)
    {
        // The fixed seed 21 makes the 300 noise bytes the same on every run, so a failure repeats.
        const auto randomBytes = []
        {
            juce::MemoryBlock bytes (300);
            juce::Random random (21);
            for (size_t i = 0; i < bytes.getSize(); ++i)
                bytes[i] = (char) random.nextInt (256);
            return bytes;
        }();

        // A tree of another type with a child that names a parameter: not this processor's state.
        juce::ValueTree otherTree ("OtherPlugin");
        // The child uses rate1's id and a plausible value, so only the root's type marks the tree
        // as foreign state that must be refused.
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", "rate1", nullptr).setProperty ("value", 90.0, nullptr);
        otherTree.appendChild (param, nullptr);
        juce::MemoryOutputStream otherState;
        otherTree.writeToStream (otherState);

        // Gone.preset is written so the manager indexes it, then deleted once the index is built,
        // which leaves a node with no file behind it.
        ASSERT_TRUE (writePreset (userFolder.getChildFile ("Gone.preset")));
        ASSERT_TRUE (writePreset (userFolder.getChildFile ("Folder/Inside.preset")));
        // An empty file and random bytes: neither parses as saved state.
        ASSERT_TRUE (userFolder.getChildFile ("Broken Empty.preset").create().wasOk());
        ASSERT_TRUE (userFolder.getChildFile ("Broken Noise.preset").replaceWithData (randomBytes.getData(), randomBytes.getSize()));
        ASSERT_TRUE (userFolder.getChildFile ("Other Plugin.preset").replaceWithData (otherState.getData(), otherState.getDataSize()));
        ASSERT_TRUE (writePreset (userFolder.getChildFile ("Mine.preset"), { { ParameterIDs::rate1, 100.0 } }));
        const auto manager = makeManager();
        const auto userRoot = manager->getCategoryRoot (2);
        ASSERT_TRUE (userFolder.getChildFile ("Gone.preset").deleteFile());

        const auto mine = userRoot.getChildWithProperty ("name", "Mine.preset");
        // Makes Mine current and applied first, so each failing case below has a known state to
        // leave alone.
        ASSERT_TRUE (manager->selectPreset (mine));
        // Cleared so a failing case that wrongly restored state would show up as true.
        processor.presetManager->stateRestored = false;

        for (const auto* name : { "Gone.preset", "Folder", "Broken Empty.preset", "Broken Noise.preset", "Other Plugin.preset" })
        {
            SCOPED_TRACE (name);
            const auto node = userRoot.getChildWithProperty ("name", juce::String (name));
            ASSERT_TRUE (node.isValid());
            // A fresh pending node each round, because a successful load clears pendingPreset;
            // here it must survive every refused load.
            manager->pendingPreset = presetNode ("Pending");

            EXPECT_FALSE (manager->selectPreset (node));
            // The same file also goes through loadPresetFile, via getFileForPreset, so both ways
            // in must refuse it.
            EXPECT_FALSE (manager->loadPresetFile (manager->getFileForPreset (node)));

            EXPECT_EQ (manager->currentPreset, mine);
            EXPECT_EQ (manager->pendingPreset["name"], "Pending");
            EXPECT_FLOAT_EQ (valueOf (ParameterIDs::rate1), 100.0f);
            // The path still names Mine's file, so a refused load does not touch the state's
            // "path" property either.
            EXPECT_EQ (loadedPath(), userFolder.getChildFile ("Mine.preset").getFullPathName());
            EXPECT_FALSE (processor.presetManager->stateRestored);
        }
    }

    // selectPreset applies every value the file holds and records the file's full path in the
    // state.
    TEST_F (PresetSelection, SelectingLoadsTheFileAndMarksItsPath)
    {
        const auto file = userFolder.getChildFile ("Mine.preset");
        ASSERT_TRUE (writePreset (file, { { ParameterIDs::rate1, 100.0 }, { ParameterIDs::depth2, 0.25 } }));
        const auto manager = makeManager();
        // Mine is the only file in the User folder (category 2), so its node is the root's first
        // child.
        const auto mine = manager->getCategoryRoot (2).getChild (0);

        manager->selectPreset (mine);

        EXPECT_EQ (manager->currentPreset, mine);
        EXPECT_FLOAT_EQ (valueOf (ParameterIDs::rate1), 100.0f);
        EXPECT_FLOAT_EQ (valueOf (ParameterIDs::depth2), 0.25f);
        EXPECT_EQ (loadedPath(), file.getFullPathName());
        EXPECT_TRUE (processor.presetManager->stateRestored);

        // Selecting the current preset again loads its file again.
        processor.parameters.getParameter (ParameterIDs::rate1)->setValueNotifyingHost (0.0f);
        // Normalised 0 is the bottom of rate1's range, 69, so the reselect below visibly moves the
        // value back to 100.
        ASSERT_FLOAT_EQ (valueOf (ParameterIDs::rate1), 69.0f);
        // The current node is passed in itself, and the check below shows this still reloads the
        // file rather than returning early.
        manager->selectPreset (manager->currentPreset);
        EXPECT_FLOAT_EQ (valueOf (ParameterIDs::rate1), 100.0f);
    }

    // A file outside the index becomes current as itself: shown by its own name, in no category,
    // so neither deleted nor overwritten in its place. A file of the index makes its node current.
    TEST_F (PresetSelection, LoadPresetFileAppliesAnyFileAndMakesItCurrent)
    {
        // Mine holds depth1 at 0.25; the outside file holds 0.75, so the value shows which file
        // was applied.
        ASSERT_TRUE (writePreset (userFolder.getChildFile ("Mine.preset"), { { ParameterIDs::depth1, 0.25 } }));
        const auto manager = makeManager();

        // A state saved after another preset was loaded carries that preset's path.
        processor.parameters.getParameter (ParameterIDs::depth1)->setValueNotifyingHost (0.75f);
        // Stamps a stale path into the state before saving it, so the file carries
        // /elsewhere/Old.preset. Loading must replace that with the file's own location.
        processor.parameters.state.setProperty ("path", "/elsewhere/Old.preset", nullptr);
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        // Lies under the temporary root but outside every preset folder, so no index node matches
        // it.
        const auto outside = root.getChildFile ("Downloads/Shared.preset");
        outside.getParentDirectory().createDirectory();
        ASSERT_TRUE (outside.replaceWithData (saved.getData(), saved.getSize()));
        // Back to the defaults, so a depth1 of 0.75 after loading can only have come from the
        // file.
        restoreDefaults();
        manager->pendingPreset = presetNode ("Pending");

        EXPECT_TRUE (manager->loadPresetFile (outside));

        EXPECT_FLOAT_EQ (valueOf (ParameterIDs::depth1), 0.75f);
        EXPECT_EQ (loadedPath(), outside.getFullPathName());
        EXPECT_TRUE (processor.presetManager->stateRestored);
        EXPECT_EQ (manager->getCurrentCategory(), PresetManager::noCategory);
        EXPECT_EQ (manager->getPresetName (manager->currentPreset), "Shared");
        EXPECT_EQ (manager->getFileForPreset (manager->currentPreset), juce::File());
        EXPECT_FALSE (manager->pendingPreset.isValid());

        // A file inside the indexed User folder is matched to its existing node instead of being
        // treated as outside the index.
        EXPECT_TRUE (manager->loadPresetFile (userFolder.getChildFile ("Mine.preset")));
        EXPECT_EQ (manager->currentPreset, manager->getCategoryRoot (2).getChild (0));
        EXPECT_FLOAT_EQ (valueOf (ParameterIDs::depth1), 0.25f);
    }

    // An empty File, a missing path and a directory are each passed in; none may restore state or
    // set a path.
    TEST_F (PresetSelection, LoadPresetFileIgnoresWhatIsNoFile)
    {
        const auto manager = makeManager();

        for (const auto& file : { juce::File(), root.getChildFile ("missing.preset"), userFolder })
        {
            SCOPED_TRACE (file.getFullPathName());
            manager->loadPresetFile (file);
            EXPECT_FALSE (processor.presetManager->stateRestored);
            EXPECT_EQ (loadedPath(), juce::String());
        }
    }

    // Loading runs on the message thread: a named pipe would block it until some writer came,
    // and a huge file would be read whole. Neither is loaded; a link to a preset file is.
    TEST_F (PresetSelection, OnlyRegularFilesOfAPresetsSizeAreLoaded)
    {
        // make creates the entry on disk and reports whether it managed to; loads says whether
        // selecting it must apply the preset.
        struct Case
        {
            const char* name;
            std::function<bool (const juce::File&)> make;
            bool loads;
        };

        // The link target lies outside the User folder, so only the link itself is indexed.
        const auto preset = root.getChildFile ("Elsewhere/Real.preset");
        ASSERT_TRUE (writePreset (preset, { { ParameterIDs::rate1, 100.0 } }));

        const Case cases[] = {
            { "Pipe.preset", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; }, false },
            { "Huge.preset", [] (const juce::File& f)
              {
                  // A zero-filled 2 MiB file, which the case expects to be refused for its size.
                  juce::MemoryBlock huge (2 * 1024 * 1024, true);
                  return f.replaceWithData (huge.getData(), huge.getSize());
              }, false },
            { "Linked.preset", [&] (const juce::File& f) { return preset.createSymbolicLink (f, false); }, true },
        };

        // mkfifo and the link do not create missing parent folders, so the folder is made first.
        ASSERT_TRUE (userFolder.createDirectory().wasOk());

        for (const auto& c : cases)
            ASSERT_TRUE (c.make (userFolder.getChildFile (c.name))) << c.name;

        // Built after all three entries exist, so each one has a node in the User root.
        const auto manager = makeManager();

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // Each case starts from the defaults, so a refused entry leaves rate1 at 120 and the
            // path empty.
            restoreDefaults();
            const auto file = userFolder.getChildFile (c.name);
            const auto node = manager->getCategoryRoot (2).getChildWithProperty ("name", juce::String (c.name));
            ASSERT_TRUE (node.isValid());

            // Selecting runs on another thread so that an open blocked on the pipe cannot hang the
            // test itself.
            auto selecting = std::async (std::launch::async, [&] { manager->selectPreset (node); });

            // A generous bound that only a blocked open misses; a writer then releases it.
            if (selecting.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
            {
                // Opening the pipe for writing releases a reader blocked in open. Without this,
                // the wait and the future's destructor would block forever.
                juce::FileOutputStream (file).flush();
                selecting.wait();
                FAIL() << "loading blocked";
            }

            // The pipe and the huge file leave the current preset as it was; only the link becomes
            // current.
            EXPECT_EQ (manager->currentPreset == node, c.loads);
            EXPECT_EQ (processor.presetManager->stateRestored.load(), c.loads);
            EXPECT_FLOAT_EQ (valueOf (ParameterIDs::rate1), c.loads ? 100.0f : 120.0f);
            EXPECT_EQ (loadedPath(), c.loads ? file.getFullPathName() : juce::String());
        }
    }

    // selectInitialPreset loads the factory default if there is one. Otherwise it loads nothing
    // and never disturbs the User folder's nodes.
    TEST_F (PresetSelection, TheInitialPresetDependsOnWhatTheFactoryAndUserFoldersHold)
    {
        struct Case
        {
            const char* description;
            juce::StringArray factoryFiles, userFiles;
            bool dropIndex;
            std::function<juce::ValueTree (PresetManager&)> expectedCurrent;   // invalid: no preset
            bool loads;
        };

        // Returns a lookup rather than a node, because the expected child can only be found once
        // the case's manager exists.
        const auto childOfUserRoot = [] (int index) { return [index] (PresetManager& m) { return m.getCategoryRoot (2).getChild (index); }; };

        // Where nothing is loaded, what is current is the placeholder (listed only in an empty
        // User folder), never a preset whose values the processor does not hold.
        const auto placeholderOutsideTheIndex = [] (PresetManager& m)
        {
            // Passes the current node through only when it is the placeholder and has no parent.
            // Otherwise it returns a tree that can never equal it, so the EXPECT_EQ below fails.
            return PresetManager::isPlaceholder (m.currentPreset) && ! m.currentPreset.getParent().isValid()
                     ? m.currentPreset : juce::ValueTree ("not the placeholder");
        };

        // In the second case factory presets exist but none has the default name, so currentPreset
        // must end up invalid and nothing loaded.
        const Case cases[] = {
            { "the default preset is selected and loaded", { "Alpha.preset", defaultFileName }, { "Mine.preset" }, false,
              [] (PresetManager& m) { return m.findDefaultPreset(); }, true },
            { "factory presets without a default select nothing", { "Alpha.preset" }, { "Mine.preset" }, false,
              [] (PresetManager&) { return juce::ValueTree(); }, false },
            { "no factory preset: the placeholder, not the first user node", {}, { "Zed.preset", "Bank/Inner.preset" }, false,
              placeholderOutsideTheIndex, false },
            { "no preset at all: the placeholder, last in the User root", {}, {}, false,
              childOfUserRoot (0), false },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.description);
            // Removes the previous case's folders and index file, so each manager sees only its
            // own case's files.
            root.getFolder().deleteRecursively();
            restoreDefaults();

            // Factory presets hold rate1 at 150 and user presets at 90, so the value afterwards
            // tells which folder, if any, was applied.
            for (const auto& name : c.factoryFiles)
                ASSERT_TRUE (writePreset (factoryFolder.getChildFile (name), { { ParameterIDs::rate1, 150.0 } }));
            for (const auto& name : c.userFiles)
                ASSERT_TRUE (writePreset (userFolder.getChildFile (name), { { ParameterIDs::rate1, 90.0 } }));

            const auto manager = makeManager();
            // A deep copy, so the comparison below catches any node selectInitialPreset adds to or
            // removes from the User root.
            const auto userRootBefore = manager->getCategoryRoot (2).createCopy();
            manager->pendingPreset = presetNode ("Pending");
            manager->selectInitialPreset();

            // Skipped for an empty User folder, where the placeholder is expected to be listed in
            // the User root.
            if (! c.userFiles.isEmpty())
            {
                EXPECT_TRUE (manager->getCategoryRoot (2).isEquivalentTo (userRootBefore)) << "the User folder's nodes are left as found";
            }

            const auto expected = c.expectedCurrent (*manager);
            EXPECT_EQ (manager->currentPreset, expected);
            EXPECT_EQ (manager->currentPreset.isValid(), expected.isValid());
            EXPECT_FALSE (manager->pendingPreset.isValid());
            EXPECT_EQ (processor.presetManager->stateRestored.load(), c.loads);
            // 150 means a factory preset was applied; 120 is the restored default, meaning nothing
            // was.
            EXPECT_FLOAT_EQ (valueOf (ParameterIDs::rate1), c.loads ? 150.0f : 120.0f);
            EXPECT_EQ (loadedPath().isNotEmpty(), c.loads);
        }

        // The placeholder: a preset node with a name and nothing else, and no file on disk.
        const auto manager = makeManager();
        // A fresh manager over the last case's empty folders, so the placeholder is what becomes
        // current.
        manager->selectInitialPreset();
        const auto placeholder = manager->currentPreset;
        EXPECT_TRUE (placeholder.hasType ("preset"));
        EXPECT_EQ (placeholder.getNumProperties(), 1);
        EXPECT_EQ (placeholder["name"], "Unnamed.preset");
        EXPECT_EQ (manager->getCategoryRoot (2).getNumChildren(), 1);
        EXPECT_FALSE (userFolder.getChildFile ("Unnamed.preset").exists());

        // Without an index the placeholder belongs to no folder.
        manager->presetIndex = juce::ValueTree();
        // With the index dropped, the placeholder is still made but has no root to be listed in.
        manager->selectInitialPreset();
        EXPECT_EQ (manager->currentPreset["name"], "Unnamed.preset");
        EXPECT_FALSE (manager->currentPreset.getParent().isValid());
    }

    TEST_F (PresetSelection, CopyStateToBothSlotsFillsBothWithTheLiveState)
    {
        const auto manager = makeManager();
        // Slot B is active and slot A holds stale bytes. Both slots must end up equal to the live
        // state, and the active slot must not move.
        manager->activeSlot = 1;
        manager->slotA.append ("stale", 5);
        // Normalised 0.5 is pan1's plain 0, the value checked after restoring slot B.
        processor.parameters.getParameter (ParameterIDs::pan1)->setValueNotifyingHost (0.5f);

        manager->copyStateToBothSlots();

        juce::MemoryBlock live;
        processor.getStateInformation (live);
        EXPECT_EQ (manager->slotA, live);
        EXPECT_EQ (manager->slotB, live);
        EXPECT_EQ (manager->activeSlot, 1);

        // Switching between equal slots restores the same state.
        processor.setStateInformation (manager->slotB.getData(), (int) manager->slotB.getSize());
        // Restoring slot B gives back pan1 as it was live, so the slot holds the full current
        // state.
        EXPECT_FLOAT_EQ (valueOf (ParameterIDs::pan1), 0.0f);
    }
}
