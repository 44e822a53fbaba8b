#include "tests/support/HostWindow.h"
#include "tests/support/ScopedLocalProxy.h"
#include "tests/support/TremoloTestSupport.h"
#include "tests/support/Vst3TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <thread>

// The built bundle driven as a busy host drives it, all at once: an audio thread following a
// tempo that keeps changing and switching sync on and off, a host thread automating every
// parameter (now and then with values that are not numbers or lie outside [0, 1]), and the
// host's main thread opening and closing the window, saving and restoring the state, and creating
// and dropping further instances while the others process. Every round ends with its last
// instance dropped. Meant to run under ThreadSanitizer, which reports any race it sees; in every
// build the audio must stay finite and every thread must end.
//
// It runs for UNDALOR_STRESS_SECONDS seconds (20 by default).
namespace
{
    constexpr int sync1Index = 8;
    constexpr int sync2Index = 9;
    constexpr int blockSize = 256;

    std::chrono::seconds stressDuration()
    {
        const char* text = std::getenv ("UNDALOR_STRESS_SECONDS");
        const auto seconds = text != nullptr ? std::atoi (text) : 20;
        return std::chrono::seconds (std::clamp (seconds, 1, 600));
    }

    void dispatchFor (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // A thread of the test's own that runs until it is dropped; drop it before its instance.
    class BusyThread
    {
    public:
        template <typename Step>
        BusyThread (unsigned seed, Step step)
            : thread ([this, seed, step]() mutable
              {
                  std::mt19937 random (seed);
                  for (int round = 0; ! stopped; ++round)
                      step (random, round);
              })
        {
        }

        ~BusyThread()
        {
            stopped = true;
            thread.join();
        }

    private:
        std::atomic<bool> stopped { false };
        std::thread thread;
    };

    // The host's audio thread for one instance. Counts the blocks whose output was not finite.
    struct AudioThread
    {
        AudioThread (Vst3TestHost& host, unsigned seed)
            : busy (seed, [&host, this] (std::mt19937& random, int block)
              {
                  if (block % 4 == 0)
                      host.setTempo (pickTempo (random));
                  if (block % 24 == 0)
                      host.getPlugin().getParameters()[(random() % 2) == 0 ? sync1Index : sync2Index]
                          ->setValueNotifyingHost ((float) (random() % 2));

                  auto buffer = TremoloTestSupport::makeSignal (2, blockSize, (juce::int64) block * blockSize);
                  host.process (buffer);
                  for (int c = 0; c < buffer.getNumChannels(); ++c)
                      for (int i = 0; i < buffer.getNumSamples(); ++i)
                          if (! std::isfinite (buffer.getSample (c, i)))
                          {
                              ++nonFiniteBlocks;
                              return;
                          }

                  ++blocks;
                  std::this_thread::sleep_for (std::chrono::microseconds (300));
              })
        {
        }

        static std::optional<double> pickTempo (std::mt19937& random)
        {
            switch (random() % 16)
            {
                case 0:  return std::nullopt;
                case 1:  return std::numeric_limits<double>::quiet_NaN();
                case 2:  return std::numeric_limits<double>::infinity();
                case 3:  return -1.0e9;
                default: return 10.0 + (double) (random() % 2000) / 10.0;
            }
        }

        std::atomic<int> blocks { 0 }, nonFiniteBlocks { 0 };
        BusyThread busy;
    };

    // A host thread writing every parameter, the wrapper's bypass included.
    struct AutomationThread
    {
        AutomationThread (Vst3TestHost& host, unsigned seed)
            : busy (seed, [&host] (std::mt19937& random, int)
              {
                  auto& parameters = host.getPlugin().getParameters();
                  auto* parameter = parameters[(int) (random() % (unsigned) parameters.size())];
                  parameter->setValueNotifyingHost (pickValue (random));
                  std::this_thread::sleep_for (std::chrono::microseconds (500));
              })
        {
        }

        static float pickValue (std::mt19937& random)
        {
            switch (random() % 20)
            {
                case 0:  return std::numeric_limits<float>::quiet_NaN();
                case 1:  return std::numeric_limits<float>::infinity();
                case 2:  return -3.0f;
                case 3:  return 7.5f;
                default: return (float) (random() % 1001) / 1000.0f;
            }
        }

        BusyThread busy;
    };

    // A state to restore: the instance's own, or one of its float values made hostile.
    juce::MemoryBlock stateToRestore (Vst3TestHost& host, std::mt19937& random)
    {
        const auto saved = host.getState();
        if (random() % 2 == 0)
            return saved;

        auto tree = Vst3TestHost::processorTreeFrom (saved);
        if (tree.getNumChildren() == 0)
            return saved;

        const juce::var hostile[] = { std::numeric_limits<double>::quiet_NaN(), 1.0e30, -1.0e30, "nan" };
        tree.getChild ((int) (random() % (unsigned) tree.getNumChildren()))
            .setProperty ("value", hostile[random() % std::size (hostile)], nullptr);
        return Vst3TestHost::withProcessorState (saved, tree);
    }

    std::unique_ptr<Vst3TestHost> makePreparedInstance()
    {
        auto host = std::make_unique<Vst3TestHost>();
        if (host->isLoaded())
            host->prepare (48000.0, blockSize);
        return host;
    }
}

TEST (StressHost, AudioAutomationWindowStateAndInstancesAllAtOnce)
{
    ScopedLocalProxy proxy;
    std::mt19937 random (20261212u);
    const auto deadline = std::chrono::steady_clock::now() + stressDuration();
    int rounds = 0, windowsOpened = 0, statesRestored = 0, instancesDropped = 0;

    while (std::chrono::steady_clock::now() < deadline)
    {
        ++rounds;
        auto primary = makePreparedInstance();
        ASSERT_TRUE (primary->isLoaded()) << primary->getLoadError();
        // A round lasts 1 to 5 seconds, so that even the last one processes audio.
        const auto roundStart = std::chrono::steady_clock::now();
        const auto roundEnd = roundStart + std::clamp<std::chrono::steady_clock::duration> (deadline - roundStart, std::chrono::seconds (1),
                                                                                          std::chrono::seconds (5));

        {
            AudioThread audio (*primary, random());
            AutomationThread automation (*primary, random());

            while (std::chrono::steady_clock::now() < roundEnd)
            {
                switch (random() % 5)
                {
                    case 0:
                    {
                        HostWindow window (primary->getPlugin(), 20 + (int) (random() % 200));
                        ASSERT_NE (window.editor, nullptr);
                        ++windowsOpened;
                        primary->setState (stateToRestore (*primary, random));
                        ++statesRestored;
                        dispatchFor (10 + (int) (random() % 50));
                        break;
                    }

                    case 1:
                        primary->setState (stateToRestore (*primary, random));
                        ++statesRestored;
                        dispatchFor ((int) (random() % 10));
                        break;

                    case 2:
                    {
                        // Another instance plays for a while beside the first, then goes.
                        auto other = makePreparedInstance();
                        ASSERT_TRUE (other->isLoaded()) << other->getLoadError();
                        {
                            AudioThread otherAudio (*other, random());
                            dispatchFor (20 + (int) (random() % 100));
                            other->setState (primary->getState());
                            dispatchFor (10);
                        }
                        other.reset();
                        ++instancesDropped;
                        break;
                    }

                    case 3:
                    {
                        // Another instance's window opens and closes, and the instance goes at
                        // once after it.
                        auto other = makePreparedInstance();
                        ASSERT_TRUE (other->isLoaded()) << other->getLoadError();
                        if (random() % 2 == 0)
                        {
                            HostWindow window (other->getPlugin(), 20 + (int) (random() % 100));
                            ASSERT_NE (window.editor, nullptr);
                            ++windowsOpened;
                        }
                        other.reset();
                        ++instancesDropped;
                        break;
                    }

                    default:
                        dispatchFor (20);
                        break;
                }
            }

            EXPECT_GT (audio.blocks.load(), 0);
            EXPECT_EQ (audio.nonFiniteBlocks.load(), 0);
        }

        // Audio and automation have stopped; the round's last instance goes.
        primary.reset();
        ++instancesDropped;
    }

    std::cout << "[ stress   ] " << rounds << " rounds, " << windowsOpened << " windows, " << statesRestored
              << " restores, " << instancesDropped << " instances dropped\n";
    EXPECT_GT (windowsOpened, 0);
    EXPECT_GT (statesRestored, 0);
}
