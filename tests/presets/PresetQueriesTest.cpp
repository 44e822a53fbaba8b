/*
 * Tests the preset manager's queries on a fixed tree that SetUp writes to disk and indexes. The
 * queries cover the file a node maps to, the category a node belongs to, and the search for a node
 * by its path. On POSIX, a further test checks that backslashes in names stay part of the file
 * name through lookup, selecting and deleting. The helper methods walk from the category roots to
 * known nodes, and addToUserRoot appends new nodes to the live index so queries treat them as
 * inside it.
 */
#include "tests/presets/PresetStoreTest.h"

#include <functional>

namespace
{
    class PresetQueries : public PresetStoreTest
    {
    protected:
        // Writes five presets across all three categories plus an empty User folder before
        // building the manager, so every helper below finds its node.
        void SetUp() override
        {
            for (const auto& file : { factoryFolder.getChildFile (defaultFileName),
                                      factoryFolder.getChildFile ("Alpha.preset"),
                                      artistsFolder.getChildFile ("Guest/Pulse.preset"),
                                      artistsFolder.getChildFile ("A/B/C/Deep.preset"),
                                      userFolder.getChildFile ("Mine.preset") })
                ASSERT_TRUE (writePreset (file));

            ASSERT_TRUE (userFolder.getChildFile ("Empty").createDirectory().wasOk());
            manager = makeManager();
        }

        juce::ValueTree root (int category) const { return manager->getCategoryRoot (category); }
        juce::ValueTree guest() const      { return root (1).getChildWithProperty ("name", "Guest"); }
        juce::ValueTree pulse() const      { return guest().getChild (0); }
        // Walks by first children, relying on folder "A" sorting before "Guest" in the Artists
        // root and on A, B and C each holding one child.
        juce::ValueTree deep() const       { return root (1).getChild (0).getChild (0).getChild (0).getChild (0); }
        juce::ValueTree mine() const       { return root (2).getChildWithProperty ("name", "Mine.preset"); }

        // The node goes into the live index, so queries see it as a User preset even though no
        // file exists for it.
        juce::ValueTree addToUserRoot (const juce::String& name)
        {
            auto node = presetNode (name);
            root (2).appendChild (node, nullptr);
            return node;
        }

        std::unique_ptr<PresetManager> manager;
    };

    TEST_F (PresetQueries, TheFileOfANodeFollowsItsPlaceInTheTree)
    {
        struct Case
        {
            const char* description;
            std::function<juce::ValueTree()> node;
            juce::File expected;
        };

        // The file is derived from the node's place in the tree, not from a "path" property, since
        // added nodes have none. ".preset" is appended unless the name already ends with it in any
        // case, so "Lead 1.2" becomes "Lead 1.2.preset". Separators are removed, so "a/b" gives
        // "ab.preset" and "../../x.preset" gives "....x.preset". A folder node maps to a file
        // beside the folder. A copy outside the index and a category root map to an empty File.
        const Case cases[] = {
            { "preset in an Artists sub-folder", [&] { return pulse(); }, artistsFolder.getChildFile ("Guest/Pulse.preset") },
            { "preset three folders deep", [&] { return deep(); }, artistsFolder.getChildFile ("A/B/C/Deep.preset") },
            { "a folder node gives a file beside the folder", [&] { return guest(); }, artistsFolder.getChildFile ("Guest.preset") },
            { "the default preset", [&] { return manager->findDefaultPreset(); }, factoryFolder.getChildFile (defaultFileName) },
            { "a new preset without extension", [&] { return addToUserRoot ("Slow Swell"); }, userFolder.getChildFile ("Slow Swell.preset") },
            { "a dot in a name is kept: the extension is appended", [&] { return addToUserRoot ("Lead 1.2"); }, userFolder.getChildFile ("Lead 1.2.preset") },
            { "a capital extension is kept", [&] { return addToUserRoot ("Loud.PRESET"); }, userFolder.getChildFile ("Loud.PRESET") },
            { "the placeholder", [&] { return addToUserRoot ("Unnamed.preset"); }, userFolder.getChildFile ("Unnamed.preset") },
            { "a node outside the index has no file", [&] { return mine().createCopy(); }, juce::File() },
            { "a category root has no file", [&] { return root (2); }, juce::File() },
            { "separators in a name stay inside the folder", [&] { return addToUserRoot ("a/b"); }, userFolder.getChildFile ("ab.preset") },
            { "a climbing name stays inside the folder", [&] { return addToUserRoot ("../../x.preset"); }, userFolder.getChildFile ("....x.preset") },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.description);
            const auto file = manager->getFileForPreset (c.node());
            EXPECT_EQ (file.getFullPathName(), c.expected.getFullPathName());
        }
    }

    // Deleting the Artists folder does not stop the lookup; getFileForPreset creates the folder
    // again.
    TEST_F (PresetQueries, GetFileForPresetRecreatesAMissingCategoryFolder)
    {
        artistsFolder.deleteRecursively();
        EXPECT_EQ (manager->getFileForPreset (pulse()), artistsFolder.getChildFile ("Guest/Pulse.preset"));
        EXPECT_TRUE (artistsFolder.isDirectory());
    }

    // The category comes from a node's ancestry in the live index, so copies and fresh nodes with
    // the same content belong to none. Category roots, category elements and the index root do not
    // count as inside a category either.
    TEST_F (PresetQueries, TheCategoryOfANodeIsItsOwnAncestry)
    {
        struct Case
        {
            const char* description;
            std::function<juce::ValueTree()> node;
            int expected;
        };

        const Case cases[] = {
            { "the default preset", [&] { return manager->findDefaultPreset(); }, 0 },
            { "a preset three folders deep in Artists", [&] { return deep(); }, 1 },
            { "a sub-folder node", [&] { return guest(); }, 1 },
            { "a user preset", [&] { return mine(); }, 2 },
            { "an empty user sub-folder", [&] { return root (2).getChildWithProperty ("name", "Empty"); }, 2 },
            { "the Artists root itself", [&] { return root (1); }, PresetManager::noCategory },
            { "a category element", [&] { return manager->presetIndex.getChildWithName ("User"); }, PresetManager::noCategory },
            { "the index root", [&] { return manager->presetIndex; }, PresetManager::noCategory },
            { "a deep copy of a user preset", [&] { return mine().createCopy(); }, PresetManager::noCategory },
            { "a new node with the same content", [&] { auto n = presetNode ("Mine.preset"); n.setProperty ("path", mine()["path"], nullptr); return n; }, PresetManager::noCategory },
            { "an invalid node", [] { return juce::ValueTree(); }, PresetManager::noCategory },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.description);
            EXPECT_EQ (manager->getCategoryOf (c.node()), c.expected);
        }

        manager->currentPreset = mine();
        EXPECT_EQ (manager->getCurrentCategory(), 2);

        // A rebuild replaces every node: the old ones belong nowhere.
        manager->loadIndex();
        EXPECT_EQ (manager->getCurrentCategory(), PresetManager::noCategory);
        manager->currentPreset = {};
        EXPECT_EQ (manager->getCurrentCategory(), PresetManager::noCategory);
    }

    // The search matches the path exactly and with letter case respected, and it descends into
    // each folder before moving to later siblings.
    TEST_F (PresetQueries, FindPresetByPathSearchesDepthFirstForTheExactPath)
    {
        const auto minePath = mine()["path"].toString();
        const auto pulsePath = pulse()["path"].toString();

        // Two nodes carrying the same path: the one in the sub-folder is met first.
        auto duplicateInGuest = presetNode ("Dup.preset");
        duplicateInGuest.setProperty ("path", pulsePath + ".dup", nullptr);
        // Dup.preset sits inside Guest and Zed.preset comes after Guest in the Artists root, so a
        // depth-first search meets Dup first.
        guest().appendChild (duplicateInGuest, nullptr);
        auto duplicateAfterGuest = presetNode ("Zed.preset");
        duplicateAfterGuest.setProperty ("path", pulsePath + ".dup", nullptr);
        root (1).appendChild (duplicateAfterGuest, nullptr);
        // A placeholder without a path is added, so the empty-path case has a pathless node that
        // must not match.
        addToUserRoot ("Unnamed.preset");

        struct Case
        {
            const char* description;
            juce::String path;
            juce::ValueTree expected;
        };

        const Case cases[] = {
            { "a user preset", minePath, mine() },
            { "a preset in a sub-folder", pulsePath, pulse() },
            { "the first of two equal paths, depth first", pulsePath + ".dup", duplicateInGuest },
            { "the path in other letter case", minePath.toUpperCase(), {} },
            { "an empty path never meets a node without path", {}, {} },
            { "a path the index does not hold", minePath + "x", {} },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.description);
            const auto found = PresetManager::findPresetByPath (manager->presetIndex, c.path);
            EXPECT_EQ (found, c.expected);   // identity, not equal content
        }
    }

   #if ! JUCE_WINDOWS
    using PresetFileNames = PresetStoreTest;

    // On POSIX a backslash is an ordinary character of a file or folder name. A file whose name
    // holds one is indexed, and selecting or deleting its node must reach that very file, not the
    // one named without the backslash that lies beside it.
    TEST_F (PresetFileNames, ABackslashInANameIsPartOfTheFileName)
    {
        // Each case pairs a file whose name holds backslashes with a decoy named without them,
        // giving different rate1 values so the test can tell which file was loaded.
        struct Case
        {
            const char* description;
            const char* file;    // relative to the User folder
            const char* decoy;   // the same without backslashes
        };

        const Case cases[] = {
            { "in a preset's name", "a\\b.preset", "ab.preset" },
            { "in a sub-folder's name", "x\\y/c.preset", "xy/c.preset" },
            { "in both", "p\\q/r\\s.preset", "pq/rs.preset" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.description);
            root.getFolder().deleteRecursively();
            root.getFolder().createDirectory();

            const auto file = userFolder.getChildFile (c.file);
            const auto decoy = userFolder.getChildFile (c.decoy);
            ASSERT_TRUE (file.getFullPathName().containsChar ('\\'));
            ASSERT_TRUE (writePreset (file, { { ParameterIDs::rate1, 100.0 } }));
            ASSERT_TRUE (writePreset (decoy, { { ParameterIDs::rate1, 50.0 } }));

            const auto manager = makeManager();
            const auto node = PresetManager::findPresetByPath (manager->presetIndex, file.getFullPathName());
            ASSERT_TRUE (node.isValid());

            EXPECT_EQ (manager->getFileForPreset (node).getFullPathName(), file.getFullPathName());

            // rate1 is moved away from 100 first, so reading 100 after selecting proves that the
            // selected file was loaded.
            processor.parameters.getParameter (ParameterIDs::rate1)->setValueNotifyingHost (0.0f);
            ASSERT_NE (valueOf (ParameterIDs::rate1), 100.0f);

            manager->selectPreset (node);
            EXPECT_FLOAT_EQ (valueOf (ParameterIDs::rate1), 100.0f);
            EXPECT_EQ (loadedPath(), file.getFullPathName());

            // Deleting must remove the file with the backslash and leave the decoy beside it
            // untouched.
            manager->deleteCurrentPreset();
            EXPECT_FALSE (file.existsAsFile());
            EXPECT_TRUE (decoy.existsAsFile());
        }
    }
   #endif
}
