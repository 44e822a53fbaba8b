/*
 * Checks three pieces of preset-folder handling: which folders the preset manager's getFolder
 * creates for each folder id, how PresetComparator orders preset nodes, and how
 * ShellFolder::lookUp maps shell ids to XDG directories taken from the environment. The two
 * getFolder tests use the PresetStoreTest fixture's manager and folder members; the others build
 * their inputs directly.
 */
#include "presets/PresetComparator.h"
#include "processor/ShellFolder.h"
#include "tests/presets/PresetStoreTest.h"

#include <cstdlib>
#include <optional>

namespace
{
    using PresetFolders = PresetStoreTest;

    TEST_F (PresetFolders, GetFolderCreatesExactlyTheFolderAsked)
    {
        const auto manager = makeManager();

        struct Case
        {
            int folderId;
            juce::File expected;
            bool common, factory, artists, user;   // which folders exist afterwards
        };

        // Ids 0 to 3 name the common, factory, artists and user folders, and asking for factory or
        // artists also creates common; any other id returns an empty File and creates nothing.
        const Case cases[] = {
            { 0, commonFolder, true, false, false, false },
            { 1, factoryFolder, true, true, false, false },
            { 2, artistsFolder, true, false, true, false },
            { 3, userFolder, false, false, false, true },
            { 4, juce::File(), false, false, false, false },
            { -1, juce::File(), false, false, false, false },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.folderId);
            // Only common and user are deleted between cases, so these expectations hold only
            // while factory and artists lie inside common; otherwise a folder made in one case
            // would still exist in the next.
            commonFolder.deleteRecursively();
            userFolder.deleteRecursively();

            EXPECT_EQ (manager->getFolder (c.folderId), c.expected);
            EXPECT_EQ (commonFolder.isDirectory(), c.common);
            EXPECT_EQ (factoryFolder.isDirectory(), c.factory);
            EXPECT_EQ (artistsFolder.isDirectory(), c.artists);
            EXPECT_EQ (userFolder.isDirectory(), c.user);
        }
    }

    TEST_F (PresetFolders, GetFolderLeavesAFileInTheWayAlone)
    {
        const auto manager = makeManager();
        factoryFolder.deleteRecursively();
        // A plain file now takes the factory folder's path.
        ASSERT_TRUE (factoryFolder.replaceWithText ("not a folder"));

        // getFolder still returns the path, but must neither delete nor overwrite the file in the
        // way.
        EXPECT_EQ (manager->getFolder (1), factoryFolder);
        EXPECT_TRUE (factoryFolder.existsAsFile());
        EXPECT_EQ (factoryFolder.loadFileAsString(), "not a folder");
    }

    TEST (PresetComparatorTest, OrdersByNameWithoutSpacesCaseOrDigitRuns)
    {
        // A name of nullopt leaves the property absent, which is not the same as an empty name.
        const auto node = [] (const char* type, std::optional<const char*> name)
        {
            juce::ValueTree tree (type);

            if (name)
                tree.setProperty ("name", juce::String (*name), nullptr);

            return tree;
        };

        struct Case
        {
            juce::ValueTree first, second;
            int expectedSign;
        };

        // Spaces and letter case are ignored and digit runs compare by value, so "Pulse 9" comes
        // before "Pulse 10"; a node of type "presets" sorts before a "preset" of the same name,
        // and a node without a name before any named one.
        const Case cases[] = {
            { node ("preset", "Warm Pad.preset"), node ("preset", "WarmPad.preset"), 0 },
            { node ("preset", "Pulse 9.preset"), node ("preset", "Pulse 10.preset"), -1 },
            { node ("preset", "bright.preset"), node ("preset", "Bright.preset"), 0 },
            { node ("presets", "Keys"), node ("preset", "Keys.preset"), -1 },
            { node ("preset", std::nullopt), node ("preset", "A.preset"), -1 },
            { node ("preset", std::nullopt), node ("preset", "1.preset"), -1 },
            { node ("preset", "Alpha.preset"), node ("preset", "Zeta.preset"), -1 },
            { node ("preset", "Tab\tPad"), node ("preset", "TabPad"), -1 },   // only spaces are ignored
        };

        const PresetComparator comparator;
        // Only the sign of compareElements is checked, and each pair is compared both ways, so the
        // order must also be antisymmetric.
        const auto sign = [] (int value) { return (value > 0) - (value < 0); };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.first.getProperty ("name").toString() + " / " + c.second.getProperty ("name").toString());
            EXPECT_EQ (sign (comparator.compareElements (c.first, c.second)), c.expectedSign);
            EXPECT_EQ (sign (comparator.compareElements (c.second, c.first)), -c.expectedSign);
        }
    }

    TEST (ShellFolderTest, MapsTheShellIdsToXdgFoldersWithoutCreatingThem)
    {
        const ScopedPresetFolders saveEnvironment;   // restores HOME and the XDG variables
        const TemporaryFolder root;
        const auto home = root.getChildFile ("home");
        const auto config = root.getChildFile ("config");
        const auto data = root.getChildFile ("data");

        struct Case
        {
            const char* description;
            int folderId;
            std::optional<juce::String> xdgConfig, xdgData, homeVariable;
            bool found;
            juce::File expected;
        };

        // Id 26 maps to the config home and 35 to the data home; an empty or relative XDG variable
        // falls back to HOME, and with no usable home or an unknown id the lookup fails.
        const Case cases[] = {
            { "user folder from XDG_CONFIG_HOME", 26, config.getFullPathName(), data.getFullPathName(), home.getFullPathName(), true, config },
            { "common folder from XDG_DATA_HOME", 35, config.getFullPathName(), data.getFullPathName(), home.getFullPathName(), true, data },
            { "user folder falls back to ~/.config", 26, std::nullopt, std::nullopt, home.getFullPathName(), true, home.getChildFile (".config") },
            { "common folder falls back to ~/.local/share", 35, std::nullopt, std::nullopt, home.getFullPathName(), true, home.getChildFile (".local/share") },
            { "an empty XDG variable is ignored", 26, juce::String(), juce::String(), home.getFullPathName(), true, home.getChildFile (".config") },
            { "a relative XDG variable is ignored", 35, "relative/data", "relative/data", home.getFullPathName(), true, home.getChildFile (".local/share") },
            { "no XDG variable and no home", 26, std::nullopt, std::nullopt, std::nullopt, false, juce::File() },
            { "no XDG variable and a relative home", 35, std::nullopt, std::nullopt, "relative/home", false, juce::File() },
            { "an id the shell layer does not know", 5, config.getFullPathName(), data.getFullPathName(), home.getFullPathName(), false, juce::File() },
        };

        // nullopt unsets the variable while an empty string sets it empty, so those two cases stay
        // distinct.
        const auto set = [] (const char* name, const std::optional<juce::String>& value)
        {
            if (value)
                ::setenv (name, value->toRawUTF8(), 1);
            else
                ::unsetenv (name);
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.description);
            set ("XDG_CONFIG_HOME", c.xdgConfig);
            set ("XDG_DATA_HOME", c.xdgData);
            set ("HOME", c.homeVariable);

            // Starts non-empty so the check shows that lookUp overwrites the result even when it
            // fails.
            juce::File result ("/should/be/replaced");
            EXPECT_EQ (ShellFolder::lookUp (c.folderId, result), c.found);
            EXPECT_EQ (result, c.expected);
        }

        // The lookups only name these folders; none of them may create one.
        EXPECT_FALSE (home.exists());
        EXPECT_FALSE (config.exists());
        EXPECT_FALSE (data.exists());
    }
}
