/*
 * Tests how the preset manager saves, names and deletes presets, working against real folders on
 * disk. Each test writes preset files, builds a manager over them and drives it:
 * `prepareNewPreset` records a pending node and target, and `savePreset` writes the live processor
 * state and updates the in-memory index. The results are then compared three ways: against the
 * file bytes, against the index, and against the index that `loadIndex` rebuilds from disk. The
 * helpers in the fixture turn nodes, files and state into values that can be compared this way,
 * and many tests wipe the whole preset root between cases so that each case sees only its own
 * files.
 */
#include "tests/presets/PresetStoreTest.h"

#include <filesystem>
#include <functional>
#include <thread>

#if JUCE_LINUX
 #include <sys/fsuid.h>
 #include <unistd.h>
#endif

namespace
{
    class PresetSaving : public PresetStoreTest
    {
    protected:
        // Returns the child nodes themselves rather than their names. Because `juce::ValueTree`
        // equality compares the shared object, a later comparison of these lists shows that the
        // very same nodes are still in place, not just nodes with the same names.
        juce::Array<juce::ValueTree> childrenOf (const juce::ValueTree& folder) const
        {
            juce::Array<juce::ValueTree> children;

            for (const auto& child : folder)
                children.add (child);

            return children;
        }

        // Serialises the whole index into XML text, so that any change to any node or property
        // shows up as a difference between two strings.
        juce::String indexText (const PresetManager& manager) const
        {
            return manager.presetIndex.createXml()->toString();
        }

        // The processor's current state, as `getStateInformation` produces it. A saved file must
        // match it byte for byte.
        juce::MemoryBlock liveState()
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            return state;
        }

        juce::MemoryBlock contentOf (const juce::File& file) const
        {
            juce::MemoryBlock block;
            file.loadFileAsData (block);
            return block;
        }

        // Lists the files below `folder` at every depth, with folders left out, and sorts them so
        // that two snapshots compare equal whenever they hold the same files. The iterator's own
        // order is not relied on.
        juce::StringArray allFilesUnder (const juce::File& folder) const
        {
            juce::StringArray files;

            for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
                files.add (entry.getFile().getFullPathName());

            files.sort (false);
            return files;
        }

        // Sorted by the names' own letters: the index's order leaves names equal but for
        // letter case in any order.
        static juce::StringArray sorted (juce::StringArray list)
        {
            list.sort (false);
            return list;
        }

        // The bytes are read as UTF-8, so `times` counts characters, not bytes. For example,
        // `repeated ("\xc3\xa9", 200)` is 200 characters long and 400 bytes long.
        static juce::String repeated (const char* utf8, int times)
        {
            return juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 (utf8)), times);
        }

        // Converts a plain rate into the parameter's 0 to 1 range and notifies the host, so that
        // the live state differs from what is on disk. A file that later equals `liveState()` was
        // therefore written by the save under test.
        void setRate (float rate)
        {
            auto* parameter = processor.parameters.getParameter (ParameterIDs::rate1);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (rate));
        }
    };

    TEST_F (PresetSaving, SavingOverThePlaceholderPutsTheNewPresetInItsPlace)
    {
        // The only file lies beside the User folder, not inside it, so the User category holds
        // just the placeholder.
        ASSERT_TRUE (writePreset (userFolder.getChildFile ("../Other/ignored.preset")));
        const auto manager = makeManager();
        manager->selectInitialPreset();
        ASSERT_EQ (manager->currentPreset["name"], "Unnamed.preset");
        setRate (111.0f);

        // The pending node already names the target file, in the User folder because the
        // placeholder has no folder of its own.
        manager->prepareNewPreset ("Fresh Start");
        const auto pending = manager->pendingPreset;
        EXPECT_EQ (pending["name"], "Fresh Start");
        EXPECT_EQ (pending["path"], userFolder.getChildFile ("Fresh Start.preset").getFullPathName());
        EXPECT_FALSE (userFolder.getChildFile ("Fresh Start.preset").exists());   // preparing writes nothing

        EXPECT_TRUE (manager->savePreset());

        // Category 2 is the User root here. The placeholder's node is gone, and the saved node is
        // named without its extension.
        const auto userRoot = manager->getCategoryRoot (2);
        EXPECT_EQ (childNames (userRoot), juce::StringArray ({ "Fresh Start" }));
        // The pending node itself becomes current, and is not copied, as the identity comparison
        // shows.
        EXPECT_EQ (manager->currentPreset, pending);
        EXPECT_FALSE (manager->pendingPreset.isValid());
        EXPECT_EQ (contentOf (userFolder.getChildFile ("Fresh Start.preset")), liveState());
        EXPECT_EQ (manager->slotA, liveState());
    }

    // A preset saved where the user chose, inside the User folder, is listed as the folders on
    // disk will list it, and takes the placeholder's place wherever the placeholder was.
    TEST_F (PresetSaving, APresetSavedIntoAChosenUserFolderIsListedWhereItsFileIs)
    {
        // `rootAfter` is the User root straight after the save, and `rootAfterRebuild` is the same
        // root after `loadIndex` scans the disk. They differ only where the saved node, named
        // "New", sits directly in the root, because a scan names it "New.preset".
        struct Case
        {
            const char* description;
            juce::StringArray userFiles;
            const char* chosenFolder;   // below the User folder
            juce::StringArray rootAfter, rootAfterRebuild;
        };

        const Case cases[] = {
            { "the placeholder of an empty User folder, saved into a new sub-folder", {}, "Bank/Inner",
              { "Bank" }, { "Bank" } },
            { "the placeholder beside user presets, saved into the root", { "Mine.preset" }, "",
              { "Mine.preset", "New" }, { "Mine.preset", "New.preset" } },
            { "the placeholder beside user presets, saved into an existing sub-folder", { "Mine.preset", "Bank/a.preset" }, "Bank",
              { "Bank", "Mine.preset" }, { "Bank", "Mine.preset" } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.description);
            // Each case starts from a fresh preset root, so the files written by an earlier case
            // cannot change the listing.
            root.getFolder().deleteRecursively();
            ASSERT_TRUE (userFolder.createDirectory().wasOk());

            for (const auto& name : c.userFiles)
                ASSERT_TRUE (writePreset (userFolder.getChildFile (name)));

            const auto manager = makeManager();
            manager->selectInitialPreset();
            ASSERT_TRUE (PresetManager::isPlaceholder (manager->currentPreset));
            // An empty `chosenFolder` means the User folder itself.
            const auto folder = juce::String (c.chosenFolder).isEmpty() ? userFolder : userFolder.getChildFile (c.chosenFolder);
            const auto written = folder.getChildFile ("New.preset");

            manager->prepareNewPreset ("New", folder);
            // The target is known before anything is written.
            EXPECT_EQ (manager->getFileToSave(), written);
            EXPECT_TRUE (manager->savePreset());

            EXPECT_EQ (contentOf (written), liveState());
            EXPECT_EQ (manager->getFileForPreset (manager->currentPreset), written);
            EXPECT_EQ (manager->currentPreset["path"], written.getFullPathName());
            EXPECT_EQ (sorted (childNames (manager->getCategoryRoot (2))), sorted (c.rootAfter));

            // Rebuilding from disk must find the written file under its full path.
            manager->loadIndex();
            EXPECT_TRUE (PresetManager::findPresetByPath (manager->presetIndex, written.getFullPathName()).isValid());
            EXPECT_EQ (sorted (childNames (manager->getCategoryRoot (2))), sorted (c.rootAfterRebuild));
        }
    }

    // A saved preset takes the place among its neighbours that a rebuild of the index gives it, so
    // its number does not change when the next instance scans the folders. (The saved node is
    // named without the extension, the scanned one with it.)
    TEST_F (PresetSaving, APresetSavedSitsWhereTheRebuildPutsIt)
    {
        // Each neighbour shares the name "Pad" up to one character, which makes it sort just
        // before or just after "Pad.preset". The saved node, named "Pad", has to land exactly
        // where a scan would put "Pad.preset".
        for (const char* neighbour : { "Pad-2.preset", "Pad!.preset", "Pad2.preset", "Pad 2.preset", "Pada.preset" })
        {
            SCOPED_TRACE (neighbour);
            root.getFolder().deleteRecursively();
            ASSERT_TRUE (writePreset (userFolder.getChildFile ("Mine.preset")));
            ASSERT_TRUE (writePreset (userFolder.getChildFile (neighbour)));

            const auto manager = makeManager();
            // `getPresetName` shows the saved "Pad" and the scanned "Pad.preset" alike, so the two
            // listings can be compared. Joining the names with "|" gives one string that the
            // failure message can print.
            const auto shownInOrder = [&manager]
            {
                juce::StringArray names;
                for (const auto& child : manager->getCategoryRoot (2))
                    names.add (manager->getPresetName (child));
                return names.joinIntoString ("|");
            };

            manager->selectInitialPreset();
            manager->prepareNewPreset ("Pad", userFolder);
            ASSERT_TRUE (manager->savePreset());
            const auto inPlace = shownInOrder();
            // "Mine" sorts before every "Pad" variant, so the saved preset must not have been
            // pushed to the front.
            EXPECT_TRUE (inPlace.startsWith ("Mine|")) << inPlace;

            manager->loadIndex();
            EXPECT_EQ (inPlace, shownInOrder());
        }
    }

    // A typed name that is the current preset's own overwrites it in place only in the User
    // folder: a Factory or Artists preset is never retargeted, the save makes a User preset.
    TEST_F (PresetSaving, TheCurrentPresetsOwnNameOverwritesItOnlyInTheUserFolder)
    {
        // `written` is where the save must go. It equals `file` only when the current preset
        // already lies in the User folder.
        struct Case
        {
            juce::File file;
            const char* typed;
            juce::File written;
        };

        const Case cases[] = {
            { factoryFolder.getChildFile ("lead.preset"), "lead", userFolder.getChildFile ("lead.preset") },
            { artistsFolder.getChildFile ("Guest/Pulse.preset"), "Pulse", userFolder.getChildFile ("Pulse.preset") },
            { userFolder.getChildFile ("Bank/pad.preset"), "pad", userFolder.getChildFile ("Bank/pad.preset") },
        };

        // Every preset holds a rate of 100. The rate is set to 130 before each save, so the bytes
        // show which file received the live state.
        for (const auto& c : cases)
            ASSERT_TRUE (writePreset (c.file, { { ParameterIDs::rate1, 100.0 } }));

        const auto manager = makeManager();

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.file.getFullPathName());
            const auto node = PresetManager::findPresetByPath (manager->presetIndex, c.file.getFullPathName());
            ASSERT_TRUE (node.isValid());
            manager->selectPreset (node);
            setRate (130.0f);
            const auto before = contentOf (c.file);
            const auto indexBefore = indexText (*manager);
            // Only the third case, the User preset in "Bank", is overwritten in place.
            const bool inPlace = c.written == c.file;

            manager->prepareNewPreset (c.typed);
            EXPECT_EQ (manager->getFileToSave(), c.written);
            EXPECT_TRUE (manager->savePreset());

            EXPECT_EQ (contentOf (c.written), liveState());
            EXPECT_EQ (manager->getFileForPreset (manager->currentPreset), c.written);
            // An in-place save keeps the current node. A save that leaves the Factory or Artists
            // folder selects a new node instead.
            EXPECT_EQ (manager->currentPreset == node, inPlace);
            // In-place saving leaves the index text unchanged. A new User preset adds a node, so
            // the text changes.
            EXPECT_EQ (indexText (*manager) == indexBefore, inPlace);

            if (! inPlace)
            {
                EXPECT_EQ (contentOf (c.file), before) << "the shared file is untouched";
                // The new preset goes directly into the User root, not into a folder that mirrors
                // "Guest".
                EXPECT_EQ (manager->currentPreset.getParent(), manager->getCategoryRoot (2));
            }
        }
    }

    TEST_F (PresetSaving, SavingUnderAnotherUserPresetsFileNameReplacesItsNode)
    {
        ASSERT_TRUE (writePreset (userFolder.getChildFile ("Bank/a.preset")));
        ASSERT_TRUE (writePreset (userFolder.getChildFile ("Bank/b.preset"), { { ParameterIDs::rate1, 80.0 } }));
        const auto manager = makeManager();
        // The User folder holds only "Bank", so its first child is that sub-folder, and its two
        // files are listed with their extensions.
        const auto bank = manager->getCategoryRoot (2).getChild (0);
        manager->selectPreset (bank.getChildWithProperty ("name", "a.preset"));
        setRate (140.0f);

        // The current preset lies in "Bank", so typing "b" targets "Bank/b.preset", the other
        // preset's file.
        manager->prepareNewPreset ("b");
        EXPECT_TRUE (manager->savePreset());

        // The scanned node "b.preset" is replaced at its position by the saved node "b", so the
        // folder still holds two nodes.
        EXPECT_EQ (childNames (bank), juce::StringArray ({ "a.preset", "b" }));
        EXPECT_EQ (manager->currentPreset, bank.getChild (1));
        EXPECT_EQ (contentOf (userFolder.getChildFile ("Bank/b.preset")), liveState());
        // Exactly the two preset files remain: no extra or temporary file is left beside them.
        EXPECT_EQ (allFilesUnder (userFolder).size(), 2);
    }

    // A typed name maps to a file of its own: neither a dot in it nor a character that a file
    // name can hold may lead the save onto another preset's file.
    TEST_F (PresetSaving, ATypedNameSavesToItsOwnFileAndLeavesOthersAlone)
    {
        struct Case
        {
            const char* existing;
            const char* typed;
            const char* expectedFile;
        };

        // Each typed name is close to the existing file's name but must get ".preset" appended
        // whole. For example, "Pad 2.1" becomes "Pad 2.1.preset", and no part of it is taken as an
        // extension to replace.
        const Case cases[] = {
            { "Pad 2.preset", "Pad 2.1", "Pad 2.1.preset" },
            { "Lead 2.preset", "Lead #2", "Lead #2.preset" },
            { "Rock Roll.preset", "Rock, Roll", "Rock, Roll.preset" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.typed);
            root.getFolder().deleteRecursively();
            const auto existing = userFolder.getChildFile (c.existing);
            const auto expected = userFolder.getChildFile (c.expectedFile);
            ASSERT_TRUE (writePreset (existing, { { ParameterIDs::rate1, 80.0 } }));
            const auto existingBytes = contentOf (existing);
            const auto manager = makeManager();
            // The existing preset is the only file, so it is the first child of the User root.
            const auto existingNode = manager->getCategoryRoot (2).getChild (0);
            manager->selectPreset (existingNode);
            setRate (75.0f);

            manager->prepareNewPreset (c.typed);
            EXPECT_EQ (manager->getFileToSave(), expected);
            EXPECT_TRUE (manager->savePreset());

            EXPECT_EQ (contentOf (existing), existingBytes) << "the other preset is untouched";
            EXPECT_EQ (contentOf (expected), liveState());
            EXPECT_EQ (manager->currentPreset["name"], c.typed);
            EXPECT_EQ (manager->currentPreset["path"], expected.getFullPathName());
            // The node of the other preset stays where it was, beside the new one.
            EXPECT_EQ (existingNode.getParent(), manager->getCategoryRoot (2));
            EXPECT_EQ (manager->getCategoryRoot (2).getNumChildren(), 2);

            manager->loadIndex();
            // After a rebuild both files are listed under their file names.
            EXPECT_EQ (sorted (childNames (manager->getCategoryRoot (2))), sorted (names ({ c.existing, c.expectedFile })));
        }
    }

    // Where letter case makes names different, a name that differs from an existing file in
    // case only is a file of its own: neither the other file nor its node may go.
    TEST_F (PresetSaving, NamesDifferingInLetterCaseOnlyAreFilesOfTheirOwn)
    {
        // On a file system that ignores letter case, "Pad.preset" and "pad.preset" would be the
        // same file, so the test cannot run there.
        if (! juce::File::areFileNamesCaseSensitive())
            GTEST_SKIP() << "names that differ in letter case only are one file here";

        // The second pass saves while "pad.preset" is current, so the typed name "Pad" matches the
        // current preset's name except for letter case.
        for (const auto* current : { "Other.preset", "pad.preset" })
        {
            SCOPED_TRACE (juce::String ("saved while current: ") + current);
            root.getFolder().deleteRecursively();
            const auto lowerCase = userFolder.getChildFile ("pad.preset");
            ASSERT_TRUE (writePreset (lowerCase, { { ParameterIDs::rate1, 80.0 } }));
            ASSERT_TRUE (writePreset (userFolder.getChildFile ("Other.preset")));
            const auto lowerCaseBytes = contentOf (lowerCase);
            const auto manager = makeManager();
            manager->selectPreset (manager->getCategoryRoot (2).getChildWithProperty ("name", juce::String (current)));
            setRate (75.0f);

            manager->prepareNewPreset ("Pad");
            EXPECT_TRUE (manager->savePreset());

            // "Pad" sorts as the file it names, equal to "pad.preset" but for letter case: the two
            // come after "Other" in either order, as a rebuild leaves them.
            EXPECT_EQ (childNames (manager->getCategoryRoot (2))[0], "Other.preset");
            // In a case-sensitive sort, "O" comes before "P", which comes before "p", so this
            // fixed list covers either order that the index may hold.
            EXPECT_EQ (sorted (childNames (manager->getCategoryRoot (2))), names ({ "Other.preset", "Pad", "pad.preset" }));
            EXPECT_EQ (contentOf (lowerCase), lowerCaseBytes);
            EXPECT_EQ (contentOf (userFolder.getChildFile ("Pad.preset")), liveState());

            manager->loadIndex();
            EXPECT_EQ (sorted (childNames (manager->getCategoryRoot (2))), names ({ "Other.preset", "Pad.preset", "pad.preset" }));
        }
    }

    TEST_F (PresetSaving, SavingOverAFactoryOrArtistsPresetGoesToTheUserFolder)
    {
        ASSERT_TRUE (writePreset (factoryFolder.getChildFile ("Lead.preset")));
        ASSERT_TRUE (writePreset (artistsFolder.getChildFile ("Guest/Pulse.preset")));
        ASSERT_TRUE (writePreset (userFolder.getChildFile ("Zed.preset")));
        const auto manager = makeManager();

        // Each source is paired with its folder, which serves only to label the trace. Category 0
        // holds Factory presets, and category 1 holds the "Guest" sub-folder of the Artists
        // presets.
        const std::pair<juce::ValueTree, juce::File> sources[] = {
            { manager->getCategoryRoot (0).getChild (0), factoryFolder },
            { manager->getCategoryRoot (1).getChild (0).getChild (0), artistsFolder.getChildFile ("Guest") },
        };

        for (const auto& [source, sourceFolder] : sources)
        {
            SCOPED_TRACE (sourceFolder.getFullPathName());
            // A snapshot of the shared Presets folder, used to show afterwards that the save added
            // or changed nothing there.
            const auto factoryBefore = allFilesUnder (commonFolder.getChildFile ("Presets"));
            manager->selectPreset (source);
            manager->prepareNewPreset ("My Take");
            const auto pending = manager->pendingPreset;

            EXPECT_TRUE (manager->savePreset());

            auto userRoot = manager->getCategoryRoot (2);
            EXPECT_EQ (manager->currentPreset, pending);
            EXPECT_EQ (manager->currentPreset.getParent(), userRoot);
            EXPECT_EQ (pending["path"], userFolder.getChildFile ("My Take.preset").getFullPathName()) << "the file it was written to";
            EXPECT_EQ (contentOf (userFolder.getChildFile ("My Take.preset")), liveState());
            EXPECT_EQ (allFilesUnder (commonFolder.getChildFile ("Presets")), factoryBefore);

            // Removing the node means the second pass does not find the first pass's "My Take"
            // node in the User root. The file stays on disk and is written again.
            userRoot.removeChild (pending, nullptr);
        }
    }

    // With nothing pending, the save overwrites the current preset's own file.
    TEST_F (PresetSaving, SavingWithoutAPendingPresetWritesTheCurrentOneAndOnlyTheActiveSlot)
    {
        const auto file = userFolder.getChildFile ("Mine.preset");
        ASSERT_TRUE (writePreset (file));
        const auto manager = makeManager();
        manager->selectPreset (manager->getCategoryRoot (2).getChild (0));
        // Both slots start equal. With slot 1 active, only `slotB` may take the new state, and
        // `slotA` must keep its old bytes.
        manager->copyStateToBothSlots();
        const auto slotABefore = manager->slotA;
        manager->activeSlot = 1;
        setRate (155.0f);
        const auto indexBefore = indexText (*manager);

        EXPECT_TRUE (manager->savePreset());

        EXPECT_EQ (indexText (*manager), indexBefore);
        EXPECT_EQ (contentOf (file), liveState());
        EXPECT_EQ (manager->slotB, liveState());
        EXPECT_EQ (manager->slotA, slotABefore);
    }

    TEST_F (PresetSaving, NamesAreMadeIntoFileNamesInsideTheFolder)
    {
        // All cases share one manager, which starts from the placeholder. Each accepted save adds
        // to the same index, so the snapshots are taken anew for every case.
        const auto manager = makeManager();
        manager->selectInitialPreset();

        struct Case
        {
            juce::String typed;
            juce::String expectedName;   // empty: nothing is saved
        };

        // Path separators and control characters are dropped, and leading dots and outer spaces
        // are trimmed, so no name can leave the User folder or make a hidden file. For example,
        // "../../x" keeps only "x". A name with nothing left afterwards is refused.
        const Case cases[] = {
            { "../../x", "x" },
            { "a/b", "ab" },
           #if JUCE_WINDOWS
            { "c\\d", "cd" },
           #else
            { "c\\d", "c\\d" },   // no separator here
           #endif
            { "x\ty\n", "xy" },
            { " .hidden ", "hidden" },
            { "..", {} },
            { ".", {} },
            { "", {} },
            { "  ", {} },
            { "/", {} },
            // Up to the file system's limit with ".preset" after it, although the hidden
            // temporary file beside it would need a longer name; beyond it, cut between characters.
            { repeated ("a", 240), repeated ("a", 240) },
            { repeated ("b", 248), repeated ("b", 248) },
            { repeated ("c", 300), repeated ("c", 248) },
            { repeated ("\xc3\xa9", 200), repeated ("\xc3\xa9", 124) },          // 2 bytes each
            { repeated ("\xe2\x82\xac", 100), repeated ("\xe2\x82\xac", 82) },     // 3 bytes each: 246 of 248
            { repeated ("\xf0\x9f\x8e\xb9", 70), repeated ("\xf0\x9f\x8e\xb9", 62) }, // 4 bytes each
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE ("typed: \"" + c.typed + "\"");
            const auto filesBefore = allFilesUnder (root.getFolder());
            const auto indexBefore = indexText (*manager);
            const auto currentBefore = manager->currentPreset;

            manager->prepareNewPreset (c.typed);
            const bool saved = manager->savePreset();

            // A refused name makes `savePreset` return false. Any other name must save.
            EXPECT_EQ (saved, c.expectedName.isNotEmpty());

            if (c.expectedName.isEmpty())
            {
                // A refused name leaves the files, the index and the current preset exactly as
                // they were.
                EXPECT_EQ (allFilesUnder (root.getFolder()), filesBefore);
                EXPECT_EQ (indexText (*manager), indexBefore);
                EXPECT_EQ (manager->currentPreset, currentBefore);
                continue;
            }

            const auto expectedFile = userFolder.getChildFile (c.expectedName + ".preset");
            EXPECT_EQ (manager->currentPreset["name"], c.expectedName);
            EXPECT_EQ (manager->currentPreset["path"], expectedFile.getFullPathName());
            EXPECT_TRUE (expectedFile.existsAsFile());

            // Apart from the expected file, nothing on disk changed: no temporary file or other
            // preset file was added or removed.
            auto filesAfter = allFilesUnder (root.getFolder());
            filesAfter.removeString (expectedFile.getFullPathName());
            EXPECT_EQ (filesAfter, filesBefore);
        }
    }

    // Every platform's rule is checked here, whichever platform runs the test.
    TEST_F (PresetSaving, LegalNamesFollowEachPlatformsRules)
    {
        struct Case
        {
            juce::String typed, posix, windows;
        };

        // The POSIX rules drop only "/" here. The Windows rules also drop `< > : " | ? * \`.
        const Case cases[] = {
            { "Warm Pad", "Warm Pad", "Warm Pad" },
            { "a<b>c:d\"e|f?g*h", "a<b>c:d\"e|f?g*h", "abcdefgh" },
            { "c\\d", "c\\d", "cd" },
            { "a/b", "ab", "ab" },
            // Device names, with any extension and in any letter case, get a mark after the word.
            { "CON", "CON", "CON_" },
            { "con", "con", "con_" },
            { "Prn.old", "Prn.old", "Prn_.old" },
            { "AUX ", "AUX", "AUX_" },
            { "nul .x", "nul .x", "nul_ .x" },
            { "COM1", "COM1", "COM1_" },
            { "lpt9.preset", "lpt9.preset", "lpt9_.preset" },
            { "LPT1.a.b", "LPT1.a.b", "LPT1_.a.b" },
            // Not device names.
            { "COM0", "COM0", "COM0" },
            { "COM10", "COM10", "COM10" },
            { "CONSOLE", "CONSOLE", "CONSOLE" },
            { "My CON", "My CON", "My CON" },
            { "_CON", "_CON", "_CON" },
            // What the cut leaves is checked: only a device name remains of this one.
            { "CON" + repeated (" ", 300) + "x", "CON", "CON_" },
            // The mark does not make a name too long.
            { "CON." + repeated ("x", 300), "CON." + repeated ("x", 244), "CON_." + repeated ("x", 243) },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE ("typed: \"" + c.typed + "\"");
            const auto posix = PresetManager::makeLegalPresetName (c.typed, PresetManager::FileNameRules::posix);
            const auto windows = PresetManager::makeLegalPresetName (c.typed, PresetManager::FileNameRules::windows);

            EXPECT_EQ (posix, c.posix);
            EXPECT_EQ (windows, c.windows);
            // Whatever the rules produce, the name plus the 7 bytes of ".preset" fits within a
            // 255-byte file name.
            EXPECT_LE (windows.getNumBytesAsUTF8() + 7, 255u);
        }

        EXPECT_EQ (PresetManager::makeLegalPresetName ("CON"),
                   PresetManager::makeLegalPresetName ("CON", PresetManager::nativeFileNameRules))
            << "the native rule is the default";
    }

    // Runs the body on a thread that the file system treats as an ordinary user, so that folder
    // permissions hold even when the tests run as root.
    void runWithoutFileSystemPrivileges (const std::function<void()>& body)
    {
        // The body runs on its own thread because the file-system id set below belongs to that
        // thread alone. Once the thread ends, the rest of the test keeps its rights.
        std::thread thread ([&]
        {
           #if JUCE_LINUX
            // Only root bypasses folder permissions, so the id is changed only when running as
            // root. On other platforms the body runs unchanged.
            if (::geteuid() == 0)
                ::setfsuid (65534);
           #endif
            body();
        });
        // The body and the lambda capture by reference, so the thread is joined before this
        // function returns.
        thread.join();
    }

    TEST_F (PresetSaving, AFileThatCannotBeWrittenLeavesTheIndexAsItWasAndReportsFailure)
    {
        struct Case
        {
            const char* description;
            std::function<void()> blockWriting;
            std::function<void()> unblock;
            bool unprivileged;
        };

        const auto target = userFolder.getChildFile ("blocked.preset");
        // A folder in the file's place blocks writing even for root. A read-only folder blocks
        // writing only for an ordinary user, which is why that case runs unprivileged.
        const Case cases[] = {
            { "a folder stands where the file should be",
              [&] { target.createDirectory(); }, [&] { target.deleteRecursively(); }, false },
            { "the user folder is read-only",
              [&] { userFolder.setReadOnly (true); }, [&] { userFolder.setReadOnly (false); }, true },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.description);
            root.getFolder().deleteRecursively();
            ASSERT_TRUE (writePreset (userFolder.getChildFile ("Mine.preset")));
            ASSERT_TRUE (writePreset (userFolder.getChildFile ("Zed.preset")));
            const auto manager = makeManager();
            manager->selectPreset (manager->getCategoryRoot (2).getChild (0));
            c.blockWriting();

            const auto indexBefore = indexText (*manager);
            const auto childrenBefore = childrenOf (manager->getCategoryRoot (2));
            const auto currentBefore = manager->currentPreset;
            const auto filesBefore = allFilesUnder (root.getFolder());

            // The probe shows whether the unprivileged thread really cannot write to the folder. A
            // probe that succeeds ends the case at the assertion below.
            bool saved = true, probeWritten = false;
            const auto saveBlocked = [&]
            {
                if (c.unprivileged)
                    probeWritten = userFolder.getChildFile ("probe").create().wasOk();

                manager->prepareNewPreset ("blocked");
                saved = manager->savePreset();
            };

            if (c.unprivileged)
                runWithoutFileSystemPrivileges (saveBlocked);
            else
                saveBlocked();

            // Writing is unblocked before any assertion can end the case, so a failure does not
            // leave a read-only folder or a stray directory behind.
            c.unblock();

            if (c.unprivileged)
            {
                ASSERT_FALSE (probeWritten) << "the folder was writable after all";
            }

            EXPECT_FALSE (saved);
            EXPECT_EQ (indexText (*manager), indexBefore);
            EXPECT_EQ (childrenOf (manager->getCategoryRoot (2)), childrenBefore);
            EXPECT_EQ (manager->currentPreset, currentBefore);
            // A failed save keeps the pending preset, so calling `savePreset` again retries the
            // same target.
            EXPECT_EQ (manager->pendingPreset["name"], "blocked");   // still there to try again
            EXPECT_EQ (allFilesUnder (root.getFolder()), filesBefore);
            EXPECT_FALSE (target.existsAsFile());

            // Once the way is clear the same save goes through.
            EXPECT_TRUE (manager->savePreset());
            EXPECT_TRUE (target.existsAsFile());
        }
    }

    // A common data folder that an installer left read-only before any instance ran: no
    // "files.xml" can be made there, yet the presets on disk are listed and saving goes on.
    TEST_F (PresetSaving, AnUnwritableCommonFolderKeepsTheScannedIndexAndSavesInTheUserFolder)
    {
        ASSERT_TRUE (writePreset (factoryFolder.getChildFile ("Alpha.preset")));
        // The default preset among the Factory files.
        ASSERT_TRUE (writePreset (factoryFolder.getChildFile (defaultFileName)));
        ASSERT_TRUE (artistsFolder.createDirectory().wasOk());
        ASSERT_TRUE (userFolder.createDirectory().wasOk());
        // The unprivileged thread must still be able to write into the User folder while the
        // common folder stays read-only.
        std::filesystem::permissions (userFolder.getFullPathName().toStdString(), std::filesystem::perms::all);
        ASSERT_TRUE (commonFolder.setReadOnly (true));
        const auto commonFilesBefore = allFilesUnder (commonFolder);

        // The manager is created on the unprivileged thread, so its first scan and its attempt to
        // store the index both meet the read-only folder.
        std::unique_ptr<PresetManager> manager;
        bool probeWritten = false, saved = false;

        runWithoutFileSystemPrivileges ([&]
        {
            probeWritten = commonFolder.getChildFile ("probe").create().wasOk();
            manager = makeManager();
            manager->selectInitialPreset();
            manager->prepareNewPreset ("Mine");
            saved = manager->savePreset();
        });

        // Write access is restored before the assertion, so a failing probe does not leave the
        // folder read-only.
        commonFolder.setReadOnly (false);
        ASSERT_FALSE (probeWritten) << "the folder was writable after all";

        // The scan still lists the Factory presets, even though the index could not be stored.
        EXPECT_EQ (childNames (manager->getCategoryRoot (0)), names ({ defaultFileName, "Alpha.preset" }));
        EXPECT_TRUE (saved);
        EXPECT_EQ (manager->currentPreset.getParent(), manager->getCategoryRoot (2));
        EXPECT_EQ (contentOf (userFolder.getChildFile ("Mine.preset")), liveState());
        // Nothing was written under the common folder, including any stored index.
        EXPECT_EQ (allFilesUnder (commonFolder), commonFilesBefore);
        // No file named "User.preset" was made beside the User folder.
        EXPECT_FALSE (userFolder.getSiblingFile ("User.preset").exists());
    }

    TEST_F (PresetSaving, OnlyUserPresetsAreDeleted)
    {
        ASSERT_TRUE (writePreset (factoryFolder.getChildFile ("Lead.preset")));
        ASSERT_TRUE (writePreset (artistsFolder.getChildFile ("Pulse.preset")));
        const auto manager = makeManager();

        // Categories 0 and 1 are Factory and Artists. Deleting there changes neither the file, the
        // index nor the selection.
        for (int category : { 0, 1 })
        {
            SCOPED_TRACE (category);
            const auto node = manager->getCategoryRoot (category).getChild (0);
            manager->selectPreset (node);
            const auto indexBefore = indexText (*manager);

            manager->deleteCurrentPreset();

            EXPECT_TRUE (manager->getFileForPreset (node).existsAsFile());
            EXPECT_EQ (indexText (*manager), indexBefore);
            EXPECT_EQ (manager->currentPreset, node);
        }

        // Neither is the User root itself.
        manager->currentPreset = manager->getCategoryRoot (2);
        manager->deleteCurrentPreset();
        EXPECT_TRUE (userFolder.isDirectory());
    }

    TEST_F (PresetSaving, DeletingAUserPresetRebuildsTheIndexAndSelectsAgain)
    {
        struct Case
        {
            const char* description;
            juce::StringArray factoryFiles;
            // Each case checks what is selected once the only User preset is gone. It receives the
            // deleted node so the case can make sure that node is not selected again.
            std::function<void (PresetManager&, const juce::ValueTree& deleted)> check;
        };

        const Case cases[] = {
            { "the last preset leaves the placeholder", {},
              [this] (PresetManager& m, const juce::ValueTree&)
              {
                  EXPECT_EQ (childNames (m.getCategoryRoot (2)), juce::StringArray ({ "Unnamed.preset" }));
                  EXPECT_EQ (m.currentPreset, m.getCategoryRoot (2).getChild (0));
              } },
            // The values stay, but no file holds them: the placeholder, not the deleted node.
            { "factory presets without a default leave the placeholder", { "Alpha.preset" },
              [this] (PresetManager& m, const juce::ValueTree& deleted)
              {
                  EXPECT_NE (m.currentPreset, deleted);
                  EXPECT_TRUE (PresetManager::isPlaceholder (m.currentPreset));
                  EXPECT_EQ (m.getPresetName (m.currentPreset), "Unnamed");
                  EXPECT_EQ (m.getFileToDelete(), juce::File());
                  // The placeholder loads nothing, so the deleted preset's rate of 70 stays live
                  // and no file is recorded as loaded.
                  EXPECT_FLOAT_EQ (valueOf (ParameterIDs::rate1), 70.0f);
                  EXPECT_EQ (loadedPath(), juce::String());
              } },
            { "the default preset is selected and loaded", { "Alpha.preset", defaultFileName },
              [this] (PresetManager& m, const juce::ValueTree&)
              {
                  EXPECT_EQ (m.currentPreset, m.findDefaultPreset());
                  // The default preset is loaded, so its rate of 150 replaces the deleted preset's
                  // rate of 70.
                  EXPECT_FLOAT_EQ (valueOf (ParameterIDs::rate1), 150.0f);
              } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.description);
            root.getFolder().deleteRecursively();

            for (const auto& name : c.factoryFiles)
                ASSERT_TRUE (writePreset (factoryFolder.getChildFile (name), { { ParameterIDs::rate1, 150.0 } }));

            const auto file = userFolder.getChildFile ("Doomed.preset");
            ASSERT_TRUE (writePreset (file, { { ParameterIDs::rate1, 70.0 } }));
            const auto manager = makeManager();
            const auto doomed = manager->getCategoryRoot (2).getChild (0);
            manager->selectPreset (doomed);
            // A pending preset is set so the test can show that deleting discards it.
            manager->pendingPreset = presetNode ("Pending");

            manager->deleteCurrentPreset();

            EXPECT_FALSE (file.exists());
            // The stored index file is written again after the rebuild, and no longer names the
            // deleted preset.
            EXPECT_FALSE (indexFile.loadFileAsString().contains ("Doomed"));
            EXPECT_FALSE (manager->pendingPreset.isValid());
            c.check (*manager, doomed);
        }
    }
}
