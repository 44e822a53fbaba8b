#include "tests/presets/PresetStoreTest.h"

#include <chrono>
#include <functional>
#include <future>

#include <sys/stat.h>

namespace
{
    class PresetSelection : public PresetStoreTest
    {
    protected:
        void SetUp() override
        {
            processor.getStateInformation (defaultState);
            processor.presetManager->stateRestored = false;
        }

        void restoreDefaults()
        {
            processor.setStateInformation (defaultState.getData(), (int) defaultState.getSize());
            processor.presetManager->stateRestored = false;
        }

        juce::MemoryBlock defaultState;
    };

    TEST_F (PresetSelection, SelectingANodeWithoutAFileChangesOnlyTheSelection)
    {
        ASSERT_TRUE (writePreset (userFolder.getChildFile ("Gone.preset")));
        ASSERT_TRUE (writePreset (userFolder.getChildFile ("Folder/Inside.preset")));
        const auto manager = makeManager();
        const auto userRoot = manager->getCategoryRoot (2);
        ASSERT_TRUE (userFolder.getChildFile ("Gone.preset").deleteFile());

        const std::pair<const char*, juce::ValueTree> cases[] = {
            { "a preset whose file is gone", userRoot.getChildWithProperty ("name", "Gone.preset") },
            { "a folder node", userRoot.getChildWithProperty ("name", "Folder") },
        };

        for (const auto& [description, node] : cases)
        {
            SCOPED_TRACE (description);
            ASSERT_TRUE (node.isValid());
            manager->pendingPreset = presetNode ("Pending");

            manager->selectPreset (node);

            EXPECT_EQ (manager->currentPreset, node);
            EXPECT_FALSE (manager->pendingPreset.isValid());
            EXPECT_FLOAT_EQ (valueOf (ParameterIDs::rate1), 120.0f);
            EXPECT_EQ (loadedPath(), juce::String());
            EXPECT_FALSE (processor.presetManager->stateRestored);
        }
    }

    TEST_F (PresetSelection, SelectingLoadsTheFileAndMarksItsPath)
    {
        const auto file = userFolder.getChildFile ("Mine.preset");
        ASSERT_TRUE (writePreset (file, { { ParameterIDs::rate1, 100.0 }, { ParameterIDs::depth2, 0.25 } }));
        const auto manager = makeManager();
        const auto mine = manager->getCategoryRoot (2).getChild (0);

        manager->selectPreset (mine);

        EXPECT_EQ (manager->currentPreset, mine);
        EXPECT_FLOAT_EQ (valueOf (ParameterIDs::rate1), 100.0f);
        EXPECT_FLOAT_EQ (valueOf (ParameterIDs::depth2), 0.25f);
        EXPECT_EQ (loadedPath(), file.getFullPathName());
        EXPECT_TRUE (processor.presetManager->stateRestored);

        // Selecting the current preset again loads its file again.
        processor.parameters.getParameter (ParameterIDs::rate1)->setValueNotifyingHost (0.0f);
        ASSERT_FLOAT_EQ (valueOf (ParameterIDs::rate1), 69.0f);
        manager->selectPreset (manager->currentPreset);
        EXPECT_FLOAT_EQ (valueOf (ParameterIDs::rate1), 100.0f);
    }

    TEST_F (PresetSelection, LoadPresetFileAppliesAnyFileAndReplacesTheSavedPath)
    {
        const auto manager = makeManager();
        const auto current = manager->currentPreset;

        // A state saved after another preset was loaded carries that preset's path.
        processor.parameters.getParameter (ParameterIDs::depth1)->setValueNotifyingHost (0.75f);
        processor.parameters.state.setProperty ("path", "/elsewhere/Old.preset", nullptr);
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const auto outside = root.getChildFile ("Downloads/Shared.preset");
        outside.getParentDirectory().createDirectory();
        ASSERT_TRUE (outside.replaceWithData (saved.getData(), saved.getSize()));
        restoreDefaults();

        manager->loadPresetFile (outside);

        EXPECT_FLOAT_EQ (valueOf (ParameterIDs::depth1), 0.75f);
        EXPECT_EQ (loadedPath(), outside.getFullPathName());
        EXPECT_EQ (manager->currentPreset, current);
        EXPECT_TRUE (processor.presetManager->stateRestored);
    }

    TEST_F (PresetSelection, AZeroByteFileCountsAsReadWhole)
    {
        const auto manager = makeManager();
        const auto empty = userFolder.getChildFile ("Empty.preset");
        ASSERT_TRUE (empty.create().wasOk());
        ASSERT_EQ (empty.getSize(), 0);

        manager->loadPresetFile (empty);

        EXPECT_TRUE (processor.presetManager->stateRestored);
        EXPECT_EQ (loadedPath(), empty.getFullPathName());
        EXPECT_FLOAT_EQ (valueOf (ParameterIDs::rate1), 120.0f);   // no tree in it: the state stays
    }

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
        struct Case
        {
            const char* name;
            std::function<bool (const juce::File&)> make;
            bool loads;
        };

        const auto preset = root.getChildFile ("Elsewhere/Real.preset");
        ASSERT_TRUE (writePreset (preset, { { ParameterIDs::rate1, 100.0 } }));

        const Case cases[] = {
            { "Pipe.preset", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; }, false },
            { "Huge.preset", [] (const juce::File& f)
              {
                  juce::MemoryBlock huge (2 * 1024 * 1024, true);
                  return f.replaceWithData (huge.getData(), huge.getSize());
              }, false },
            { "Linked.preset", [&] (const juce::File& f) { return preset.createSymbolicLink (f, false); }, true },
        };

        ASSERT_TRUE (userFolder.createDirectory().wasOk());

        for (const auto& c : cases)
            ASSERT_TRUE (c.make (userFolder.getChildFile (c.name))) << c.name;

        const auto manager = makeManager();

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            restoreDefaults();
            const auto file = userFolder.getChildFile (c.name);
            const auto node = manager->getCategoryRoot (2).getChildWithProperty ("name", juce::String (c.name));
            ASSERT_TRUE (node.isValid());

            auto selecting = std::async (std::launch::async, [&] { manager->selectPreset (node); });

            // A generous bound that only a blocked open misses; a writer then releases it.
            if (selecting.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
            {
                juce::FileOutputStream (file).flush();
                selecting.wait();
                FAIL() << "loading blocked";
            }

            EXPECT_EQ (manager->currentPreset, node);
            EXPECT_EQ (processor.presetManager->stateRestored.load(), c.loads);
            EXPECT_FLOAT_EQ (valueOf (ParameterIDs::rate1), c.loads ? 100.0f : 120.0f);
            EXPECT_EQ (loadedPath(), c.loads ? file.getFullPathName() : juce::String());
        }
    }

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

        const auto childOfUserRoot = [] (int index) { return [index] (PresetManager& m) { return m.getCategoryRoot (2).getChild (index); }; };

        // Where nothing is loaded, what is current is the placeholder (listed only in an empty
        // User folder), never a preset whose values the processor does not hold.
        const auto placeholderOutsideTheIndex = [] (PresetManager& m)
        {
            return PresetManager::isPlaceholder (m.currentPreset) && ! m.currentPreset.getParent().isValid()
                     ? m.currentPreset : juce::ValueTree ("not the placeholder");
        };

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
            root.getFolder().deleteRecursively();
            restoreDefaults();

            for (const auto& name : c.factoryFiles)
                ASSERT_TRUE (writePreset (factoryFolder.getChildFile (name), { { ParameterIDs::rate1, 150.0 } }));
            for (const auto& name : c.userFiles)
                ASSERT_TRUE (writePreset (userFolder.getChildFile (name), { { ParameterIDs::rate1, 90.0 } }));

            const auto manager = makeManager();
            const auto userRootBefore = manager->getCategoryRoot (2).createCopy();
            manager->pendingPreset = presetNode ("Pending");
            manager->selectInitialPreset();

            if (! c.userFiles.isEmpty())
            {
                EXPECT_TRUE (manager->getCategoryRoot (2).isEquivalentTo (userRootBefore)) << "the User folder's nodes are left as found";
            }

            const auto expected = c.expectedCurrent (*manager);
            EXPECT_EQ (manager->currentPreset, expected);
            EXPECT_EQ (manager->currentPreset.isValid(), expected.isValid());
            EXPECT_FALSE (manager->pendingPreset.isValid());
            EXPECT_EQ (processor.presetManager->stateRestored.load(), c.loads);
            EXPECT_FLOAT_EQ (valueOf (ParameterIDs::rate1), c.loads ? 150.0f : 120.0f);
            EXPECT_EQ (loadedPath().isNotEmpty(), c.loads);
        }

        // The placeholder: a preset node with a name and nothing else, and no file on disk.
        const auto manager = makeManager();
        manager->selectInitialPreset();
        const auto placeholder = manager->currentPreset;
        EXPECT_TRUE (placeholder.hasType ("preset"));
        EXPECT_EQ (placeholder.getNumProperties(), 1);
        EXPECT_EQ (placeholder["name"], "Unnamed.preset");
        EXPECT_EQ (manager->getCategoryRoot (2).getNumChildren(), 1);
        EXPECT_FALSE (userFolder.getChildFile ("Unnamed.preset").exists());

        // Without an index the placeholder belongs to no folder.
        manager->presetIndex = juce::ValueTree();
        manager->selectInitialPreset();
        EXPECT_EQ (manager->currentPreset["name"], "Unnamed.preset");
        EXPECT_FALSE (manager->currentPreset.getParent().isValid());
    }

    TEST_F (PresetSelection, CopyStateToBothSlotsFillsBothWithTheLiveState)
    {
        const auto manager = makeManager();
        manager->activeSlot = 1;
        manager->slotA.append ("stale", 5);
        processor.parameters.getParameter (ParameterIDs::pan1)->setValueNotifyingHost (0.5f);

        manager->copyStateToBothSlots();

        juce::MemoryBlock live;
        processor.getStateInformation (live);
        EXPECT_EQ (manager->slotA, live);
        EXPECT_EQ (manager->slotB, live);
        EXPECT_EQ (manager->activeSlot, 1);

        // Switching between equal slots restores the same state.
        processor.setStateInformation (manager->slotB.getData(), (int) manager->slotB.getSize());
        EXPECT_FLOAT_EQ (valueOf (ParameterIDs::pan1), 0.0f);
    }
}
