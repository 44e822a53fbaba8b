#include "processor/ParameterIDs.h"
#include "processor/UndalorAudioProcessor.h"
#include "tests/support/TestPlayHead.h"
#include "tests/support/TremoloTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <thread>

// The thread standing in for the host's audio thread counts every heap allocation and every
// mutex lock it makes while the flag is set.
//
// Allocations: a plain build replaces malloc, calloc and realloc (operator new goes through
// malloc). AddressSanitizer and ThreadSanitizer own the allocator, and replacing it breaks them
// at start-up, so under them the count comes from the sanitizer's own allocation hook instead.
// Locks: pthread_mutex_lock and pthread_mutex_trylock are wrapped and passed on to the next
// definition. ThreadSanitizer must see every lock itself, so under it locks are not counted.
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define UNDALOR_SANITIZER_OWNS_MALLOC 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer)
  #define UNDALOR_SANITIZER_OWNS_MALLOC 1
 #endif
#endif

#if defined (__SANITIZE_THREAD__)
 #define UNDALOR_THREAD_SANITIZER 1
#elif defined (__has_feature)
 #if __has_feature (thread_sanitizer)
  #define UNDALOR_THREAD_SANITIZER 1
 #endif
#endif

namespace
{
    thread_local bool counting = false;
    thread_local int allocationCount = 0;
    thread_local int lockCount = 0;

    void noteAllocation() noexcept
    {
        if (counting)
            ++allocationCount;
    }

    void noteLock() noexcept
    {
        if (counting)
            ++lockCount;
    }

   #if UNDALOR_THREAD_SANITIZER
    constexpr bool locksAreCounted = false;
   #else
    constexpr bool locksAreCounted = true;
   #endif
}

#if UNDALOR_SANITIZER_OWNS_MALLOC
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t),
                                                         void (*) (const volatile void*));

namespace
{
    void onSanitizerMalloc (const volatile void*, size_t) { noteAllocation(); }
    void onSanitizerFree (const volatile void*) {}

    const bool mallocHookInstalled = __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree) != 0;
}
#else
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

namespace
{
    constexpr bool mallocHookInstalled = true;
}
#endif

#if ! UNDALOR_THREAD_SANITIZER
namespace
{
    using MutexFunction = int (*) (pthread_mutex_t*);

    // Looked up on first use; the lookup itself takes no pthread mutex.
    MutexFunction nextDefinition (std::atomic<MutexFunction>& cached, const char* name) noexcept
    {
        auto function = cached.load (std::memory_order_acquire);
        if (function == nullptr)
        {
            function = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
            cached.store (function, std::memory_order_release);
        }
        return function;
    }

    std::atomic<MutexFunction> nextLock { nullptr };
    std::atomic<MutexFunction> nextTryLock { nullptr };
}

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
    {
        noteLock();
        return nextDefinition (nextLock, "pthread_mutex_lock") (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
    {
        noteLock();
        return nextDefinition (nextTryLock, "pthread_mutex_trylock") (mutex);
    }
}
#endif

using namespace TremoloTestSupport;

namespace
{
    struct Counts
    {
        int allocations = 0;
        int locks = 0;
    };

    Counts countDuring (UndalorAudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        allocationCount = 0;
        lockCount = 0;
        counting = true;
        processor.processBlock (buffer, midi);
        counting = false;
        return { allocationCount, lockCount };
    }

    struct AudioThreadTally
    {
        Counts total;
        int blocksAffected = 0;
    };

    // Runs processBlock on an audio thread of its own, as a host does, while this (the message)
    // thread dispatches, so that whatever the processor leaves to the message thread happens
    // in between and alongside.
    AudioThreadTally processOnAudioThread (UndalorAudioProcessor& processor, int numBlocks,
                                           const std::function<double (int)>& tempoOfBlock)
    {
        TestPlayHead playHead;
        processor.setPlayHead (&playHead);
        AudioThreadTally tally;
        std::atomic<bool> finished { false };

        std::thread audioThread ([&]
        {
            auto buffer = makeSignal (2, 512, 0);
            juce::MidiBuffer midi;
            for (int block = 0; block < numBlocks; ++block)
            {
                playHead.tempo = tempoOfBlock (block);
                const auto counts = countDuring (processor, buffer, midi);
                tally.total.allocations += counts.allocations;
                tally.total.locks += counts.locks;
                tally.blocksAffected += (counts.allocations + counts.locks > 0) ? 1 : 0;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            finished = true;
        });

        while (! finished)
            runMessageThread (5);
        audioThread.join();
        runMessageThread();
        processor.setPlayHead (nullptr);
        return tally;
    }
}

TEST (AudioThread, TheCounterSeesAllocations)
{
    ASSERT_TRUE (mallocHookInstalled) << "the sanitizer refused the allocation hook";
    allocationCount = 0;
    counting = true;
    auto* leakCheck = new std::string (100, 'x');
    juce::Array<int> grown;
    grown.add (1);
    counting = false;
    delete leakCheck;
    EXPECT_GE (allocationCount, 2);
}

TEST (AudioThread, TheCounterSeesMutexLocks)
{
    if (! locksAreCounted)
        GTEST_SKIP() << "ThreadSanitizer intercepts pthread_mutex_lock itself; wrapping it would hide locks from it";

    juce::CriticalSection criticalSection;
    std::mutex mutex;
    lockCount = 0;
    counting = true;
    {
        const juce::ScopedLock scopedLock (criticalSection);
        const std::lock_guard<std::mutex> guard (mutex);
    }
    counting = false;
    EXPECT_EQ (lockCount, 2);
}

TEST (AudioThread, ProcessBlockAllocatesAndLocksNothing)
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
        juce::MidiBuffer midi;
        for (int block = 0; block < 4; ++block)
        {
            playHead.tempo = c.tempo + block; // a new integer tempo every block
            const auto counts = countDuring (processor, buffer, midi);
            EXPECT_EQ (counts.allocations, 0) << "block " << block;
            EXPECT_EQ (counts.locks, 0) << "block " << block;
        }
        processor.setPlayHead (nullptr);
    }
}

// With the window open the speed knobs are attached to the speeds, and a parameter change made
// on the audio thread would post them a message.
TEST (AudioThread, WithTheSpeedKnobsAttachedProcessBlockAllocatesAndLocksNothing)
{
    struct Case
    {
        const char* name;
        int syncIndex; // -1: sync off
        std::function<double (int)> tempoOfBlock;
        float expectedRate1, expectedRate2;
    };

    constexpr int numBlocks = 90;
    const Case cases[] = {
        { "sync off, a new tempo every block", -1, [] (int block) { return 70.0 + block; }, 120.0f, 60.0f },
        { "unit 1 synced, a new tempo every block", 8, [] (int block) { return 70.0 + block; },
          70.0f + numBlocks - 1, 60.0f },
        { "unit 2 synced to a tempo above its range", 9, [] (int) { return 120.0; }, 120.0f, 90.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UndalorAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        if (c.syncIndex >= 0)
            setPlain (processor, c.syncIndex, 1.0);

        juce::Slider speed1Knob, speed2Knob;
        juce::AudioProcessorValueTreeState::SliderAttachment speed1Attachment (processor.parameters, ParameterIDs::rate1, speed1Knob);
        juce::AudioProcessorValueTreeState::SliderAttachment speed2Attachment (processor.parameters, ParameterIDs::rate2, speed2Knob);

        const auto tally = processOnAudioThread (processor, numBlocks, c.tempoOfBlock);

        EXPECT_EQ (tally.total.allocations, 0) << tally.blocksAffected << " of " << numBlocks << " blocks affected";
        if (locksAreCounted)
        {
            EXPECT_EQ (tally.total.locks, 0) << tally.blocksAffected << " of " << numBlocks << " blocks affected";
        }

        // The speeds did follow the tempo, as far as the knobs.
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (ParameterIDs::rate1)->load(), c.expectedRate1);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (ParameterIDs::rate2)->load(), c.expectedRate2);
        EXPECT_FLOAT_EQ ((float) speed1Knob.getValue(), c.expectedRate1);
        EXPECT_FLOAT_EQ ((float) speed2Knob.getValue(), c.expectedRate2);
    }
}
