#include "presets/PresetManager.h"
#include "processor/UndalorAudioProcessor.h"
#include "tests/support/PairedLinkChain.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
    juce::File benchmarkRoot;

    // 1,000 preset files over the three categories, a quarter at each depth from the category
    // folder down to three sub-folders.
    void writePresetFiles (const juce::File& factory, const juce::File& artists, const juce::File& user,
                           const juce::MemoryBlock& state)
    {
        const std::pair<juce::File, int> categories[] = { { factory, 400 }, { artists, 300 }, { user, 300 } };

        for (const auto& [folder, count] : categories)
        {
            for (int i = 0; i < count; ++i)
            {
                const juce::String bank = "Bank " + juce::String (i % 5);
                const juce::String sub = "/Sub " + juce::String (i % 3);
                const juce::String relative[] = { "", bank + "/", bank + sub + "/", bank + sub + "/Deep/" };
                const auto file = folder.getChildFile (relative[i % 4] + "Preset " + juce::String (i) + ".preset");
                file.getParentDirectory().createDirectory();
                file.replaceWithData (state.getData(), state.getSize());
            }
        }
    }

    void constructOverAThousandPresets (benchmark::State& state)
    {
        UndalorAudioProcessor processor;
        juce::MemoryBlock presetState;
        processor.getStateInformation (presetState);

        const auto common = benchmarkRoot.getChildFile ("Store/Morvessa/Undalor Rack");
        const auto user = benchmarkRoot.getChildFile ("Store/User/Morvessa/Undalor Rack/Presets/User");
        common.getParentDirectory().getParentDirectory().deleteRecursively();
        writePresetFiles (common.getChildFile ("Presets/Factory"), common.getChildFile ("Presets/Artists"), user, presetState);

        // The first construction writes "files.xml"; the ones measured find it, as every instance
        // after the first does.
        PresetManager warmUp (processor, common, user, &processor.parameters, processor.defaultPresetName, processor.productCode);

        for (auto _ : state)
        {
            PresetManager manager (processor, common, user, &processor.parameters,
                                   processor.defaultPresetName, processor.productCode);
            benchmark::DoNotOptimize (manager.presetIndex);
        }
    }

    // Sixteen levels of folders that each hold two links to the next one.
    void constructOverSixteenLevelsOfPairedLinks (benchmark::State& state)
    {
        UndalorAudioProcessor processor;
        const auto common = benchmarkRoot.getChildFile ("Links/Morvessa/Undalor Rack");
        const auto user = benchmarkRoot.getChildFile ("Links/User/Morvessa/Undalor Rack/Presets/User");
        common.getParentDirectory().getParentDirectory().deleteRecursively();

        if (! PairedLinkChain::create (user, benchmarkRoot.getChildFile ("Links/Chain"), 16))
        {
            state.SkipWithError ("the folders and links could not be made");
            return;
        }

        for (auto _ : state)
        {
            PresetManager manager (processor, common, user, &processor.parameters,
                                   processor.defaultPresetName, processor.productCode);
            benchmark::DoNotOptimize (manager.presetIndex);
        }
    }
}

BENCHMARK (constructOverAThousandPresets)->Unit (benchmark::kMillisecond);
BENCHMARK (constructOverSixteenLevelsOfPairedLinks)->Unit (benchmark::kMillisecond);

// The processor sets up its own preset folders on construction: keep them out of the real home.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmarkRoot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getNonexistentChildFile ("undalor-preset-benchmark-", "", false);
    benchmarkRoot.createDirectory();

    for (const auto* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" })
        ::setenv (name, benchmarkRoot.getFullPathName().toRawUTF8(), 1);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    benchmarkRoot.deleteRecursively();
    return 0;
}
