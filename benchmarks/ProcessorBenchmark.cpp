#include "processor/UndalorAudioProcessor.h"
#include "tests/support/ReferenceTremolo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

// processBlock on stereo 512-sample blocks at 48 kHz with both units modulating, against the
// per-sample std::cos loop it replaced. Compare the two times per block: the goal is a ratio of
// at least 10.
namespace
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;

    // Each iteration starts from the same audio so that neither side decays into denormals.
    juce::AudioBuffer<float> makeSource()
    {
        juce::AudioBuffer<float> source (2, blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                source.setSample (c, i, (float) std::sin (0.01 * i + c));
        return source;
    }

    void processBlockBothUnitsModulating (benchmark::State& state)
    {
        UndalorAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        const auto source = makeSource();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            buffer.makeCopyOf (source, true);
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    void referencePerSampleCosineLoop (benchmark::State& state)
    {
        ReferenceTremolo reference ((int) sampleRate);
        const ReferenceTremolo::Settings defaults; // both depths 0.5: both units modulate
        const auto source = makeSource();
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (auto _ : state)
        {
            buffer.makeCopyOf (source, true);
            reference.process (buffer, 2, defaults);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed (state.iterations() * blockSize);
    }
}

BENCHMARK (processBlockBothUnitsModulating);
BENCHMARK (referencePerSampleCosineLoop);

// The processor sets up its preset folders on construction: keep them out of the real home.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("undalor-benchmark-home-", "", false);
    home.createDirectory();
    for (const auto* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" })
        ::setenv (name, home.getFullPathName().toRawUTF8(), 1);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    home.deleteRecursively();
    return 0;
}
