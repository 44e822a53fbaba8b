#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class PresetManager;

// Asks the update service on a background thread, so that opening the plug-in window never
// waits for the network, and hands the answer back on the message thread.
//
// Create and destroy it with the message manager locked (on the message thread, or on a host's
// thread holding a MessageManagerLock, as plug-in wrappers do for editors). onAnswer is called
// at most once, on the message thread, and never after the UpdateCheck has been destroyed.
//
// Destroying it never waits for the network, so closing the plug-in window returns at once.
// Its request runs on, on a thread that outlives the UpdateCheck, to its answer, which is then
// dropped, or to its deadline (UpdateRequest::deadlineMs): every request ends by itself within
// that, so nothing ever has to cut one short from another thread.
//
// Requests still running when JUCE shuts down in this module (the last plug-in instance and
// window of the process have gone, so nothing waits on a window) are waited for then, before the
// message manager goes and long before the module can be unloaded: no thread of ours is left to
// run code that is no longer there. That wait lasts at most what is left of their deadlines.
class UpdateCheck
{
public:
    // Asks with the store's product code and update-service address as they are now.
    UpdateCheck (PresetManager& store, std::function<void (bool updateAvailable)> onAnswer);
    ~UpdateCheck();

    // Waits up to patienceMs for every request still running to end by itself, and joins the
    // threads of those that have. Answers of requests that ended are already posted to the
    // message thread. True when no request is left running; one that is goes on to its deadline.
    static bool finishRunningRequests (int patienceMs);

private:
    struct Delivery;
    struct Request;
    class RunningRequests;

    std::shared_ptr<Delivery> delivery;

    JUCE_DECLARE_NON_COPYABLE (UpdateCheck)
};
