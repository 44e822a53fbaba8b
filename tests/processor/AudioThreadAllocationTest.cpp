#include "processor/UndalorAudioProcessor.h"
#include "tests/support/TestPlayHead.h"
#include "tests/support/TremoloTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Every heap allocation of this program goes through these (operator new included), so a test
// can count what one thread allocates while it stands in for the host's audio thread.
namespace
{
    thread_local bool countingAllocations = false;
    thread_local int allocationCount = 0;

    void noteAllocation() noexcept
    {
        if (countingAllocations)
            ++allocationCount;
    }
}

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);

    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }
}

using namespace TremoloTestSupport;

namespace
{
    int allocationsDuring (UndalorAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        allocationCount = 0;
        countingAllocations = true;
        processor.processBlock (buffer, midi);
        countingAllocations = false;
        return allocationCount;
    }
}

TEST (AudioThread, TheCounterSeesAllocations)
{
    allocationCount = 0;
    countingAllocations = true;
    auto* leakCheck = new std::string (100, 'x');
    juce::Array<int> grown;
    grown.add (1);
    countingAllocations = false;
    delete leakCheck;
    EXPECT_GE (allocationCount, 2);
}

TEST (AudioThread, ProcessBlockAllocatesNothing)
{
    struct Case { const char* name; void (*setUp) (juce::AudioProcessor&); bool mono; double tempo; };
    const Case cases[] = {
        { "defaults", [] (juce::AudioProcessor&) {}, false, 120.0 },
        { "tempo sync writing both speeds every block",
          [] (juce::AudioProcessor& p) { setPlain (p, 8, 1.0); setPlain (p, 9, 1.0); }, false, 40.0 },
        { "tempo sync taking a new tempo",
          [] (juce::AudioProcessor& p) { setPlain (p, 8, 1.0); }, false, 133.3 },
        { "link", [] (juce::AudioProcessor& p) { setPlain (p, 10, 1.0); }, false, 120.0 },
        { "bypass", [] (juce::AudioProcessor& p) { setPlain (p, 11, 1.0); setPlain (p, 8, 1.0); }, false, 99.0 },
        { "mono", [] (juce::AudioProcessor&) {}, true, 120.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UndalorAudioProcessor processor;
        if (c.mono)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::mono());
            ASSERT_TRUE (processor.setBusesLayout (layout));
        }
        processor.prepareToPlay (48000.0, 512);
        c.setUp (processor);
        TestPlayHead playHead (c.tempo);
        processor.setPlayHead (&playHead);

        auto buffer = makeSignal (c.mono ? 1 : 2, 512, 0);
        for (int block = 0; block < 4; ++block)
        {
            playHead.tempo = c.tempo + block; // a new integer tempo every block
            EXPECT_EQ (allocationsDuring (processor, buffer), 0) << "block " << block;
        }
    }
}
