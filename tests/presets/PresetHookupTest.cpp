/*
 * Checks how the processor wires up its preset manager: loading the default factory preset at
 * construction, keeping its defaults when there is none, raising stateRestored on every restore,
 * resolving folders from the environment, and leaving one consistent preset index when several
 * processors start at once. Each test sets up its own folders through ScopedPresetFolders and,
 * where needed, writes preset files with PresetFileWriter before constructing a processor.
 */
#include "presets/PresetManager.h"
#include "processor/ParameterIDs.h"
#include "processor/UndalorAudioProcessor.h"
#include "tests/support/PresetFileWriter.h"
#include "tests/support/ScopedPresetFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{
    // Converts the parameter's normalised value back into its real range, so tests compare plain
    // values such as 100.
    float valueOf (UndalorAudioProcessor& processor, const char* parameterID)
    {
        auto* parameter = processor.parameters.getParameter (parameterID);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    // Slot states are ValueTree binary data; this returns rate1's value from one.
    double rateIn (const juce::MemoryBlock& state)
    {
        const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
        return tree.getChildWithProperty ("id", ParameterIDs::rate1).getProperty ("value");
    }

    // The file the processor is expected to load at construction, inside the factory folder.
    juce::File defaultPresetFile (const ScopedPresetFolders& folders)
    {
        return folders.getFactoryFolder().getChildFile ("Undalor By Morvessa.preset");
    }

    TEST (PresetHookup, AFreshProcessorStartsOnTheDefaultFactoryPresetWithDefaultSlots)
    {
        const ScopedPresetFolders folders;
        // The default preset sets rate1 to 100 and depth1 to 0.25; Alpha, which sorts before it
        // and sets another rate, shows the default is picked by its name rather than by order.
        ASSERT_TRUE (PresetFileWriter::write (defaultPresetFile (folders),
                                              { { ParameterIDs::rate1, 100.0 }, { ParameterIDs::depth1, 0.25 } }));
        ASSERT_TRUE (PresetFileWriter::write (folders.getFactoryFolder().getChildFile ("Alpha.preset"),
                                              { { ParameterIDs::rate1, 140.0 } }));

        UndalorAudioProcessor processor;
        auto& store = *processor.presetManager;

        EXPECT_FLOAT_EQ (valueOf (processor, ParameterIDs::rate1), 100.0f);
        EXPECT_FLOAT_EQ (valueOf (processor, ParameterIDs::depth1), 0.25f);
        EXPECT_EQ (processor.parameters.state["path"], defaultPresetFile (folders).getFullPathName());
        EXPECT_EQ (store.currentPreset, store.findDefaultPreset());
        EXPECT_TRUE (store.stateRestored);

        // Both A/B slots hold the same state with rate1 at 120, the plain default, not the 100 the
        // loaded preset set.
        EXPECT_EQ (store.slotA, store.slotB);
        EXPECT_DOUBLE_EQ (rateIn (store.slotA), 120.0);
        EXPECT_EQ (store.activeSlot, 0);

        EXPECT_EQ (store.bypassParameterID, "bypass");
        EXPECT_EQ (store.versionTextPosition, juce::Point<int> (357, 62));
        EXPECT_EQ (store.productCode, "undalor");
        EXPECT_EQ (store.defaultPresetName, "Undalor By Morvessa");
        EXPECT_EQ (store.valueTreeState, &processor.parameters);
        EXPECT_EQ (store.processor, static_cast<juce::AudioProcessor*> (&processor));
    }

    TEST (PresetHookup, WithoutAPresetToLoadTheProcessorKeepsItsDefaultsAndTheFlagStaysDown)
    {
        const ScopedPresetFolders folders;
        UndalorAudioProcessor processor;
        auto& store = *processor.presetManager;

        // With no preset to load the flag stays down and rate1 keeps its default of 120.
        EXPECT_FALSE (store.stateRestored);
        EXPECT_FLOAT_EQ (valueOf (processor, ParameterIDs::rate1), 120.0f);
        EXPECT_EQ (store.currentPreset["name"], "Unnamed.preset");
        EXPECT_EQ (store.commonDataFolder, folders.getCommonDataFolder());
        EXPECT_EQ (store.userPresetFolder, folders.getUserPresetFolder());
        // Construction still creates the index file and the factory, artists and user folders.
        EXPECT_TRUE (folders.getCommonDataFolder().getChildFile ("files.xml").existsAsFile());
        EXPECT_TRUE (folders.getFactoryFolder().isDirectory());
        EXPECT_TRUE (folders.getArtistsFolder().isDirectory());
        EXPECT_TRUE (folders.getUserPresetFolder().isDirectory());
    }

    TEST (PresetHookup, EveryRestoreRaisesTheFlagWhateverTheBytes)
    {
        const ScopedPresetFolders folders;
        UndalorAudioProcessor processor;
        juce::MemoryBlock usable;
        processor.getStateInformation (usable);

        // A usable state, an empty block, zeros, a nine-byte block starting with the marker bytes
        // of the older form, and plain text; each must raise the flag.
        const juce::MemoryBlock blocks[] = {
            usable,
            {},
            juce::MemoryBlock ("\0\0\0", 3),
            juce::MemoryBlock ("VC2!\x01\0\0\0x", 9),
            juce::MemoryBlock ("no state in here at all", 23),
        };

        for (const auto& block : blocks)
        {
            SCOPED_TRACE (block.toBase64Encoding());
            // Lowered before each restore so that every block proves on its own that
            // setStateInformation raises it.
            processor.presetManager->stateRestored = false;
            processor.setStateInformation (block.getData(), (int) block.getSize());
            EXPECT_TRUE (processor.presetManager->stateRestored);
        }
    }

    TEST (PresetHookup, TheFolderLookupsFollowTheEnvironmentAndCreateNothing)
    {
        const ScopedPresetFolders folders;
        UndalorAudioProcessor processor;

        // A second environment is set after construction; the lookups must follow it, so they are
        // resolved on each call, and the new home must not come into being.
        const ScopedPresetFolders elsewhere;
        EXPECT_EQ (processor.getCommonDataFolder(), elsewhere.getDataHome().getChildFile ("Morvessa/Undalor Rack"));
        EXPECT_EQ (processor.getUserPresetFolder(),
                   elsewhere.getConfigHome().getChildFile ("Morvessa/Undalor Rack/Presets/User"));
        EXPECT_FALSE (elsewhere.getHome().exists());
    }

    TEST (PresetHookup, ProcessorsConstructedTogetherLeaveOneWholeIndex)
    {
        const ScopedPresetFolders folders;

        // Sixty presets spread over six bank folders, ten in each by i % 6.
        for (int i = 0; i < 60; ++i)
            ASSERT_TRUE (PresetFileWriter::write (folders.getUserPresetFolder().getChildFile ("Bank " + juce::String (i % 6)
                                                                                                 + "/Preset " + juce::String (i) + ".preset"),
                                                  { { ParameterIDs::rate1, 100.0 } }));

        const auto indexFile = folders.getCommonDataFolder().getChildFile ("files.xml");
        constexpr int numThreads = 4;

        for (int round = 0; round < 5; ++round)
        {
            SCOPED_TRACE (round);

            // Every other round starts without an index, so the first-run writes race too.
            if (round % 2 == 0)
                indexFile.deleteFile();

            // Each thread constructs into its own slot, so the vector needs no lock.
            std::vector<std::unique_ptr<UndalorAudioProcessor>> processors (numThreads);
            std::atomic<int> waiting { numThreads };
            std::vector<std::thread> threads;

            for (int t = 0; t < numThreads; ++t)
                threads.emplace_back ([&, t]
                {
                    // A barrier: each thread counts itself in and yields until all four have, so
                    // the constructions start together.
                    for (--waiting; waiting.load() > 0;)
                        std::this_thread::yield();

                    processors[(size_t) t] = std::make_unique<UndalorAudioProcessor>();
                });

            for (auto& thread : threads)
                thread.join();

            // After the threads join, the index file must parse as whole XML, and every
            // processor's in-memory index must equal it.
            const auto xml = juce::XmlDocument::parse (indexFile);
            ASSERT_NE (xml, nullptr) << indexFile.loadFileAsString();
            const auto written = juce::ValueTree::fromXml (*xml);

            for (const auto& processor : processors)
            {
                const auto& index = processor->presetManager->presetIndex;
                ASSERT_TRUE (index.isValid());
                EXPECT_TRUE (written.isEquivalentTo (index));
                // Category root 2 must list six children, matching the six bank folders written.
                EXPECT_EQ (processor->presetManager->getCategoryRoot (2).getNumChildren(), 6);
            }

            // Nothing half-written was left beside it either.
            EXPECT_EQ (folders.getCommonDataFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
        }
    }
}
