#include "presets/UpdateCheck.h"

#include "presets/PresetManager.h"
#include "presets/UpdateRequest.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

// Shared by an UpdateCheck and the answer posted for it; touched on the message thread only.
struct UpdateCheck::Delivery
{
    std::function<void (bool)> onAnswer;
};

// One request and the thread that sends it. `finished` and the members' lifetimes are guarded
// by the RunningRequests lock; until it finishes, only its thread uses `request`.
struct UpdateCheck::Request
{
    std::unique_ptr<UpdateRequest> request;
    std::shared_ptr<Delivery> delivery;
    std::thread thread;
    bool finished = false;
};

// Every request thread of this module. JUCE deletes it when it shuts down in this module (see
// UpdateCheck), and that waits for the requests still running. Its threads are std::threads, not
// juce::Threads: those are detached, and a detached thread can still be on its way out through
// our code after it has said it is done, while a joined one cannot.
class UpdateCheck::RunningRequests : private juce::DeletedAtShutdown
{
public:
    RunningRequests() = default;

    // No bound is needed on this wait, and none would be safe: each request ends within its
    // deadline, and a thread left running here could outlive the module's code.
    ~RunningRequests() override
    {
        finishAll (std::nullopt);
        clearSingletonInstance();
    }

    void start (const PresetManager& store, std::shared_ptr<Delivery> delivery)
    {
        const std::lock_guard<std::mutex> guard (lock);
        joinFinished();

        auto& added = requests.emplace_back();
        added.request = std::make_unique<UpdateRequest> (store.updateServiceAddress, store.productCode);
        added.delivery = std::move (delivery);

        try
        {
            added.thread = std::thread ([this, &added] { run (added); });
        }
        catch (const std::system_error&)
        {
            // No thread, no answer: to the window this is a check that found nothing.
            requests.pop_back();
        }
    }

    // Waits for the running requests to end, for at most patienceMs when it is given, and joins
    // the threads of those that have. True when none is left running.
    bool finishAll (std::optional<int> patienceMs)
    {
        std::unique_lock<std::mutex> guard (lock);
        const auto allFinished = [this]
        {
            return std::all_of (requests.begin(), requests.end(), [] (const Request& r) { return r.finished; });
        };

        if (patienceMs.has_value())
            changed.wait_for (guard, std::chrono::milliseconds (*patienceMs), allFinished);
        else
            changed.wait (guard, allFinished);

        joinFinished();
        return requests.empty();
    }

    JUCE_DECLARE_SINGLETON (RunningRequests, false)

private:
    void run (Request& r)
    {
        juce::Thread::setCurrentThreadName ("Undalor update check");
        const auto updateAvailable = r.request->send();

        // Posted before the request counts as finished, so that no answer is posted once the
        // wait at shutdown has returned (the message manager may be deleted right after it).
        juce::MessageManager::callAsync ([answerTo = r.delivery, updateAvailable]
        {
            // Taken out before the call: the callback may well destroy its UpdateCheck.
            auto onAnswer = std::exchange (answerTo->onAnswer, nullptr);

            if (onAnswer != nullptr)
                onAnswer (updateAvailable);
        });

        {
            const std::lock_guard<std::mutex> guard (lock);
            // The connection closes now rather than when the thread is joined.
            r.request.reset();
            r.delivery.reset();
            r.finished = true;
        }

        changed.notify_all();
    }

    // Called with the lock held. A finished thread has only its return left, so joining is
    // immediate.
    void joinFinished()
    {
        for (auto it = requests.begin(); it != requests.end();)
        {
            if (! it->finished)
            {
                ++it;
                continue;
            }

            it->thread.join();
            it = requests.erase (it);
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    std::list<Request> requests; // a list, so that a running thread's Request never moves

    JUCE_DECLARE_NON_COPYABLE (RunningRequests)
};

JUCE_IMPLEMENT_SINGLETON (UpdateCheck::RunningRequests)

//==============================================================================
UpdateCheck::UpdateCheck (PresetManager& store, std::function<void (bool updateAvailable)> onAnswer)
    : delivery (std::make_shared<Delivery> (Delivery { std::move (onAnswer) }))
{
    // A host may build and close the plug-in window on its own thread while it holds the
    // message manager's lock (JUCE's VST3 wrapper on Linux does), so the lock is what counts.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    RunningRequests::getInstance()->start (store, delivery);
}

UpdateCheck::~UpdateCheck()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    // The answer, posted already or still to come, finds no callback and is dropped.
    delivery->onAnswer = nullptr;
}

bool UpdateCheck::finishRunningRequests (int patienceMs)
{
    if (auto* running = RunningRequests::getInstanceWithoutCreating())
        return running->finishAll (patienceMs);

    return true;
}
