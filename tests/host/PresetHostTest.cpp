/*
 * Checks that a plug-in loaded through the VST3 test host creates its preset folders and its
 * "files.xml" index under the scoped folders, and what it starts on. Each test prepares the
 * folders before constructing the host, because the plug-in does this work while it loads. The
 * helpers turn the saved processor state back into a ValueTree and read one parameter from it by
 * its id.
 */
#include "tests/support/PresetFileWriter.h"
#include "tests/support/ScopedPresetFolders.h"
#include "tests/support/Vst3TestHost.h"

#include <gtest/gtest.h>

namespace
{
    juce::ValueTree processorTreeOf (Vst3TestHost& host)
    {
        // The host's state wraps the processor's own bytes; only those bytes hold the binary
        // ValueTree stream.
        const auto bytes = Vst3TestHost::processorStateFrom (host.getState());
        return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    }

    double valueIn (const juce::ValueTree& state, const char* parameterID)
    {
        return state.getChildWithProperty ("id", parameterID).getProperty ("value");
    }

    TEST (PresetHost, TheLoadedPlugInKeepsItsPresetsUnderTheXdgFoldersAndStartsOnTheDefaultPreset)
    {
        const ScopedPresetFolders folders;
        // The plug-in should start on this file, so its values and path must appear in the state
        // read below.
        const auto defaultPreset = folders.getFactoryFolder().getChildFile ("Undalor By Morvessa.preset");
        ASSERT_TRUE (PresetFileWriter::write (defaultPreset, { { "rate1", 100.0 }, { "depth1", 0.25 }, { "pan2", 3.0 } }));
        ASSERT_TRUE (PresetFileWriter::write (folders.getUserPresetFolder().getChildFile ("Mine.preset"), { { "rate1", 90.0 } }));

        Vst3TestHost host;
        ASSERT_TRUE (host.isLoaded()) << host.getLoadError();

        EXPECT_TRUE (folders.getArtistsFolder().isDirectory());
        const auto index = juce::XmlDocument::parse (folders.getCommonDataFolder().getChildFile ("files.xml"));
        ASSERT_NE (index, nullptr);
        const auto tree = juce::ValueTree::fromXml (*index);
        // In the index, each group's first child's first child is taken as the first preset entry,
        // holding "path" and "name".
        EXPECT_EQ (tree.getChildWithName ("Factory").getChild (0).getChild (0)["path"], defaultPreset.getFullPathName());
        EXPECT_EQ (tree.getChildWithName ("User").getChild (0).getChild (0)["name"], "Mine.preset");

        const auto state = processorTreeOf (host);
        EXPECT_DOUBLE_EQ (valueIn (state, "rate1"), 100.0);
        EXPECT_DOUBLE_EQ (valueIn (state, "depth1"), 0.25);
        EXPECT_DOUBLE_EQ (valueIn (state, "pan2"), 3.0);
        EXPECT_EQ (state["path"], defaultPreset.getFullPathName());
    }

    TEST (PresetHost, OnAFreshMachineThePlugInCreatesItsFoldersAndIndexAndKeepsItsDefaults)
    {
        const ScopedPresetFolders folders;

        Vst3TestHost host;
        ASSERT_TRUE (host.isLoaded()) << host.getLoadError();

        for (const auto& folder : { folders.getFactoryFolder(), folders.getArtistsFolder(), folders.getUserPresetFolder() })
            EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();

        const auto index = juce::XmlDocument::parse (folders.getCommonDataFolder().getChildFile ("files.xml"));
        ASSERT_NE (index, nullptr);
        EXPECT_EQ (index->getTagName(), "Files");
        EXPECT_EQ (index->getNumChildElements(), 3);

        const auto state = processorTreeOf (host);
        // With no default preset on disk, "rate1" keeps its built-in 120 and the state saves no
        // "path".
        EXPECT_DOUBLE_EQ (valueIn (state, "rate1"), 120.0);
        EXPECT_FALSE (state.hasProperty ("path"));
    }
}
