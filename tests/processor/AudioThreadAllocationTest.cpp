#include "editor/UndalorAudioProcessorEditor.h"
#include "presets/PresetManager.h"
#include "processor/ParameterIDs.h"
#include "processor/UndalorAudioProcessor.h"
#include "tests/support/TestPlayHead.h"
#include "tests/support/TremoloTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>

// The thread standing in for the host's audio thread counts, while the flag is set, every heap
// allocation, every mutex lock and every call of the C library that enters the kernel or may
// (writing to a pipe or socket, waking or waiting, sleeping, yielding, mapping memory, opening
// files, a raw syscall such as a futex).
//
// Allocations: a plain build replaces malloc, calloc and realloc (operator new goes through
// malloc). AddressSanitizer and ThreadSanitizer own the allocator, and replacing it breaks them
// at start-up, so under them the count comes from the sanitizer's own allocation hook instead.
// Locks and system calls: the C library's functions are wrapped and passed on to the next
// definition. ThreadSanitizer must see every lock, wait and wake itself, so under it neither is
// counted (the stress test of the built bundle runs under it instead).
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
    thread_local int systemCallCount = 0;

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

    [[maybe_unused]] void noteSystemCall() noexcept
    {
        if (counting)
            ++systemCallCount;
    }

   #if UNDALOR_THREAD_SANITIZER
    constexpr bool locksAndSystemCallsAreCounted = false;
   #else
    constexpr bool locksAndSystemCallsAreCounted = true;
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
    // The next definition of a wrapped function, looked up on first use; the lookup itself takes
    // no pthread mutex and makes no call wrapped here.
    template <typename Function>
    Function nextDefinition (std::atomic<Function>& cached, const char* name) noexcept
    {
        auto function = cached.load (std::memory_order_acquire);
        if (function == nullptr)
        {
            function = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
            cached.store (function, std::memory_order_release);
        }
        return function;
    }
}

// Each wrapper notes the call and passes it on unchanged.
#define UNDALOR_PASS_ON(note, returnType, name, parameters, arguments, noexceptClause) \
    extern "C" returnType name parameters noexceptClause                                \
    {                                                                                          \
        note();                                                                                \
        static std::atomic<returnType (*) parameters> next { nullptr };                        \
        return nextDefinition (next, #name) arguments;                                         \
    }

UNDALOR_PASS_ON (noteLock, int, pthread_mutex_lock, (pthread_mutex_t* m), (m), noexcept)
UNDALOR_PASS_ON (noteLock, int, pthread_mutex_trylock, (pthread_mutex_t* m), (m), noexcept)

UNDALOR_PASS_ON (noteSystemCall, ssize_t, write, (int fd, const void* data, size_t size), (fd, data, size), )
UNDALOR_PASS_ON (noteSystemCall, ssize_t, writev, (int fd, const iovec* v, int count), (fd, v, count), )
UNDALOR_PASS_ON (noteSystemCall, ssize_t, read, (int fd, void* data, size_t size), (fd, data, size), )
UNDALOR_PASS_ON (noteSystemCall, ssize_t, send, (int fd, const void* data, size_t size, int flags), (fd, data, size, flags), )
UNDALOR_PASS_ON (noteSystemCall, ssize_t, sendto, (int fd, const void* data, size_t size, int flags, const sockaddr* to, socklen_t length), (fd, data, size, flags, to, length), )
UNDALOR_PASS_ON (noteSystemCall, ssize_t, sendmsg, (int fd, const msghdr* message, int flags), (fd, message, flags), )
UNDALOR_PASS_ON (noteSystemCall, int, poll, (pollfd* fds, nfds_t count, int timeout), (fds, count, timeout), )
UNDALOR_PASS_ON (noteSystemCall, int, nanosleep, (const timespec* duration, timespec* left), (duration, left), )
UNDALOR_PASS_ON (noteSystemCall, int, clock_nanosleep, (clockid_t clock, int flags, const timespec* t, timespec* left), (clock, flags, t, left), )
UNDALOR_PASS_ON (noteSystemCall, int, usleep, (useconds_t microseconds), (microseconds), )
UNDALOR_PASS_ON (noteSystemCall, int, sched_yield, (), (), noexcept)
UNDALOR_PASS_ON (noteSystemCall, int, sem_post, (sem_t* s), (s), noexcept)
UNDALOR_PASS_ON (noteSystemCall, int, sem_wait, (sem_t* s), (s), )
UNDALOR_PASS_ON (noteSystemCall, int, pthread_cond_signal, (pthread_cond_t* c), (c), noexcept)
UNDALOR_PASS_ON (noteSystemCall, int, pthread_cond_broadcast, (pthread_cond_t* c), (c), noexcept)
UNDALOR_PASS_ON (noteSystemCall, int, pthread_cond_wait, (pthread_cond_t* c, pthread_mutex_t* m), (c, m), )
UNDALOR_PASS_ON (noteSystemCall, int, pthread_cond_timedwait, (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t), (c, m, t), )
UNDALOR_PASS_ON (noteSystemCall, void*, mmap, (void* a, size_t n, int p, int f, int fd, off_t o), (a, n, p, f, fd, o), noexcept)
UNDALOR_PASS_ON (noteSystemCall, int, munmap, (void* a, size_t n), (a, n), noexcept)
UNDALOR_PASS_ON (noteSystemCall, int, close, (int fd), (fd), )

// A raw system call (libstdc++'s atomic waits and notifications call futex this way). Like the C
// library's own, it passes on six arguments whatever the caller gave; reading the ones not given
// touches the caller's stack frame, which AddressSanitizer must not count as a fault here.
extern "C" __attribute__ ((no_sanitize_address)) long syscall (long number, ...) noexcept
{
    noteSystemCall();
    static std::atomic<long (*) (long, ...)> next { nullptr };
    va_list list;
    va_start (list, number);
    long arguments[6];
    for (auto& argument : arguments)
        argument = va_arg (list, long);
    va_end (list);
    return nextDefinition (next, "syscall") (number, arguments[0], arguments[1], arguments[2],
                                             arguments[3], arguments[4], arguments[5]);
}
#endif

using namespace TremoloTestSupport;

namespace
{
    struct Counts
    {
        int allocations = 0;
        int locks = 0;
        int systemCalls = 0;

        bool isZero() const noexcept { return allocations == 0 && locks == 0 && systemCalls == 0; }

        bool isWithin (const Counts& bound) const noexcept
        {
            return allocations <= bound.allocations && locks <= bound.locks && systemCalls <= bound.systemCalls;
        }

        // Shared out over the parameters notified, rounded up.
        Counts per (int changes) const noexcept
        {
            auto share = [changes] (int count) { return (count + changes - 1) / changes; };
            return { share (allocations), share (locks), share (systemCalls) };
        }

        void takeMaximum (const Counts& other) noexcept
        {
            allocations = std::max (allocations, other.allocations);
            locks = std::max (locks, other.locks);
            systemCalls = std::max (systemCalls, other.systemCalls);
        }
    };

    std::ostream& operator<< (std::ostream& out, const Counts& counts)
    {
        return out << counts.allocations << " allocations, " << counts.locks << " locks, "
                   << counts.systemCalls << " system calls";
    }

    template <typename Work>
    Counts countDuring (Work&& work)
    {
        allocationCount = 0;
        lockCount = 0;
        systemCallCount = 0;
        counting = true;
        work();
        counting = false;
        return { allocationCount, lockCount, systemCallCount };
    }

    float plainValue (UndalorAudioProcessor& processor, const char* id)
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    // The blocks of one run, split by whether a synced speed changed in them.
    struct BlockTally
    {
        int blocksWithoutChange = 0, blocksWithChange = 0;
        Counts worstWithoutChange, worstPerChange;
        int affectedWithoutChange = 0;
    };

    struct AudioThreadRun
    {
        BlockTally blocks;
        Counts notificationOfOneSpeed;
    };

    // Processes numBlocks blocks on a thread of its own, as a host's audio thread does, while this
    // (the message) thread dispatches, so that whatever the processor or an open window leaves to
    // the message thread happens in between and alongside. Before the blocks, that thread also
    // measures what JUCE's own notification of one speed costs when made from there: the bound
    // for a block in which a synced speed changes.

    AudioThreadRun processOnAudioThread (UndalorAudioProcessor& processor, int numBlocks,
                                         const std::function<double (int)>& tempoOfBlock)
    {
        TestPlayHead playHead;
        processor.setPlayHead (&playHead);
        AudioThreadRun run;
        std::atomic<bool> finished { false };

        std::thread audioThread ([&]
        {
            // Both speeds to a value of their own and back, with the message thread running in
            // between, as it would between blocks.
            for (const auto* id : { ParameterIDs::rate1, ParameterIDs::rate2 })
            {
                auto& rate = *processor.parameters.getParameter (id);
                const auto before = rate.getValue();
                for (const auto value : { 0.25f, before, 0.75f, before })
                {
                    run.notificationOfOneSpeed.takeMaximum (countDuring ([&] { rate.setValueNotifyingHost (value); }));
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
                }
            }

            auto buffer = makeSignal (processor.getTotalNumInputChannels(), 512, 0);
            juce::MidiBuffer midi;
            for (int block = 0; block < numBlocks; ++block)
            {
                playHead.tempo = tempoOfBlock (block);
                const auto rate1 = plainValue (processor, ParameterIDs::rate1);
                const auto rate2 = plainValue (processor, ParameterIDs::rate2);
                const auto counts = countDuring ([&] { processor.processBlock (buffer, midi); });
                const auto changes = (plainValue (processor, ParameterIDs::rate1) != rate1 ? 1 : 0)
                                   + (plainValue (processor, ParameterIDs::rate2) != rate2 ? 1 : 0);

                if (changes == 0)
                {
                    ++run.blocks.blocksWithoutChange;
                    run.blocks.worstWithoutChange.takeMaximum (counts);
                    run.blocks.affectedWithoutChange += counts.isZero() ? 0 : 1;
                }
                else
                {
                    ++run.blocks.blocksWithChange;
                    run.blocks.worstPerChange.takeMaximum (counts.per (changes));
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            finished = true;
        });

        while (! finished)
            runMessageThread (5);
        audioThread.join();
        runMessageThread();
        processor.setPlayHead (nullptr);
        return run;
    }

    // Blocks without a change cost nothing; a block with one costs at most JUCE's notification of
    // each changed speed. The measured figures are printed for the record.
    void expectCountsWithinBounds (const AudioThreadRun& run, int expectedBlocksWithChange, const std::string& label)
    {
        EXPECT_EQ (run.blocks.affectedWithoutChange, 0) << run.blocks.affectedWithoutChange << " of "
            << run.blocks.blocksWithoutChange << " blocks without a change; the worst: " << run.blocks.worstWithoutChange;
        EXPECT_EQ (run.blocks.blocksWithChange, expectedBlocksWithChange);
        EXPECT_TRUE (run.blocks.worstPerChange.isWithin (run.notificationOfOneSpeed))
            << "a change: " << run.blocks.worstPerChange << "; JUCE's notification: " << run.notificationOfOneSpeed;
        if (run.blocks.blocksWithChange > 0)
            std::cout << "[ counts   ] " << label << ": per synced change " << run.blocks.worstPerChange
                      << " (JUCE's notification of one speed: " << run.notificationOfOneSpeed << ")\n";
    }

    // The plug-in window, built as a host has it built, with its update check sent to a port on
    // 127.0.0.1 that nothing listens on.
    struct OpenWindow
    {
        explicit OpenWindow (UndalorAudioProcessor& processor)
        {
            processor.presetManager->updateServiceAddress = closedLoopbackAddress();
            editor.reset (processor.createEditorIfNeeded());
        }

        ~OpenWindow()
        {
            editor.reset();
            runMessageThread (20);
        }

        static juce::String closedLoopbackAddress()
        {
            juce::StreamingSocket socket;
            socket.createListener (0, "127.0.0.1");
            const auto port = socket.getBoundPort();
            socket.close();
            return "http://127.0.0.1:" + juce::String (port);
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };
}

TEST (AudioThread, TheCountersSeeAllocationsLocksAndSystemCalls)
{
    ASSERT_TRUE (mallocHookInstalled) << "the sanitizer refused the allocation hook";
    const auto allocations = countDuring ([]
    {
        auto* leakCheck = new std::string (100, 'x');
        juce::Array<int> grown;
        grown.add (1);
        delete leakCheck;
    });
    EXPECT_GE (allocations.allocations, 2);

    if (! locksAndSystemCallsAreCounted)
        GTEST_SKIP() << "ThreadSanitizer intercepts locks and system calls itself; wrapping them would hide them from it";

    juce::CriticalSection criticalSection;
    std::mutex mutex;
    const auto locks = countDuring ([&]
    {
        const juce::ScopedLock scopedLock (criticalSection);
        const std::lock_guard<std::mutex> guard (mutex);
    });
    EXPECT_EQ (locks.locks, 2);

    int pipeEnds[2];
    ASSERT_EQ (::pipe (pipeEnds), 0);
    juce::WaitableEvent event;
    const auto calls = countDuring ([&]
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (pipeEnds[1], &byte, 1);   // 1
        ::close (pipeEnds[0]);                                                    // 2
        ::close (pipeEnds[1]);                                                    // 3
        juce::Thread::yield();                                                    // 4
        std::this_thread::sleep_for (std::chrono::microseconds (1));              // 5
        ::syscall (SYS_gettid);                                                   // 6
        event.signal();                                                           // 7: a wake
    });
    EXPECT_GE (calls.systemCalls, 7) << calls;
}

// Without a window: each block in which no synced speed changes calls nothing of the kind; one in
// which a speed changes costs what JUCE's notification of that parameter costs.
TEST (AudioThread, ABlockWithoutASyncedChangeAllocatesLocksAndCallsNothing)
{
    struct Case { const char* name; void (*setUp) (juce::AudioProcessor&); bool mono; double (*tempoOfBlock) (int); int blocksWithChange; };
    const Case cases[] = {
        { "defaults, a new tempo every block", [] (juce::AudioProcessor&) {}, false,
          [] (int block) { return 100.0 + block; }, 0 },
        { "both units synced to a tempo below both ranges", [] (juce::AudioProcessor& p) { setPlain (p, 8, 1.0); setPlain (p, 9, 1.0); }, false,
          [] (int) { return 10.0; }, 1 },
        { "unit 1 synced, a new integer tempo every fourth block", [] (juce::AudioProcessor& p) { setPlain (p, 8, 1.0); }, false,
          [] (int block) { return 133.3 + block / 4 + (block % 4) * 0.1; }, 4 },
        { "unit 1 synced, the tempo's fraction moving", [] (juce::AudioProcessor& p) { setPlain (p, 8, 1.0); }, false,
          [] (int block) { return 120.0 + block * 0.05; }, 0 },
        { "link", [] (juce::AudioProcessor& p) { setPlain (p, 10, 1.0); }, false, [] (int) { return 120.0; }, 0 },
        { "bypass, unit 1 synced", [] (juce::AudioProcessor& p) { setPlain (p, 11, 1.0); setPlain (p, 8, 1.0); }, false,
          [] (int) { return 99.0; }, 1 },
        { "mono", [] (juce::AudioProcessor&) {}, true, [] (int) { return 120.0; }, 0 },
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

        const auto run = processOnAudioThread (processor, 16, c.tempoOfBlock);
        expectCountsWithinBounds (run, c.blocksWithChange, c.name);
    }
}

// With the window open its speed knobs and read-outs follow the speeds, and JUCE's notification
// of a change reaches them through a message.
TEST (AudioThread, WithTheWindowOpenABlockWithoutASyncedChangeAllocatesLocksAndCallsNothing)
{
    struct Case
    {
        const char* name;
        int syncIndex; // -1: sync off
        std::function<double (int)> tempoOfBlock;
        float expectedRate1, expectedRate2;
        int blocksWithChange;
    };

    constexpr int numBlocks = 90;
    const Case cases[] = {
        { "sync off, a new tempo every block", -1, [] (int block) { return 70.0 + block; }, 120.0f, 60.0f, 0 },
        { "unit 1 synced, a new tempo every tenth block", 8, [] (int block) { return 70.0 + block / 10; },
          70.0f + (numBlocks - 1) / 10, 60.0f, numBlocks / 10 },
        { "unit 2 synced to a tempo above its range", 9, [] (int) { return 120.0; }, 120.0f, 90.0f, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UndalorAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        if (c.syncIndex >= 0)
            setPlain (processor, c.syncIndex, 1.0);

        OpenWindow window (processor);
        ASSERT_NE (window.editor, nullptr);
        runMessageThread (50);

        auto& editor = dynamic_cast<UndalorAudioProcessorEditor&> (*window.editor);
        const auto run = processOnAudioThread (processor, numBlocks, c.tempoOfBlock);

        expectCountsWithinBounds (run, c.blocksWithChange, std::string ("window open, ") + c.name);

        // The speeds did follow the tempo, as far as the window.
        EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::rate1), c.expectedRate1);
        EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::rate2), c.expectedRate2);
        EXPECT_FLOAT_EQ ((float) editor.rate1Knob->getValue(), c.expectedRate1);
        EXPECT_FLOAT_EQ ((float) editor.rate2Knob->getValue(), c.expectedRate2);
    }
}
