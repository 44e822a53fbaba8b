#include "processor/UndalorAudioProcessor.h"
#include "tests/support/ReferenceTremolo.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

// processBlock on stereo 512-sample blocks at 48 kHz with both units modulating, against the
// per-sample std::cos loop it replaced. The goal is a ratio of at least 10; the last benchmark
// runs both side by side and reports that ratio as its "speedup" counter.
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

    // Alternates batches of the two so that both see the same machine state, and times each
    // batch on its own; the counter is the reference's time over processBlock's.
    void speedupOverReferenceLoop (benchmark::State& state)
    {
        constexpr int blocksPerBatch = 32;
        using Clock = std::chrono::steady_clock;

        UndalorAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        ReferenceTremolo reference ((int) sampleRate);
        const ReferenceTremolo::Settings defaults;
        const auto source = makeSource();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        Clock::duration processorTime {}, referenceTime {};

        for (auto _ : state)
        {
            auto start = Clock::now();
            for (int b = 0; b < blocksPerBatch; ++b)
            {
                buffer.makeCopyOf (source, true);
                processor.processBlock (buffer, midi);
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
                benchmark::ClobberMemory();
            }
            processorTime += Clock::now() - start;

            start = Clock::now();
            for (int b = 0; b < blocksPerBatch; ++b)
            {
                buffer.makeCopyOf (source, true);
                reference.process (buffer, 2, defaults);
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
                benchmark::ClobberMemory();
            }
            referenceTime += Clock::now() - start;
        }

        if (processorTime.count() > 0)
            state.counters["speedup"] = std::chrono::duration<double> (referenceTime).count()
                                        / std::chrono::duration<double> (processorTime).count();
    }
}

BENCHMARK (processBlockBothUnitsModulating);
BENCHMARK (referencePerSampleCosineLoop);
BENCHMARK (speedupOverReferenceLoop);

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
