#pragma once

#include "presets/UpdateRequest.h"

#include <functional>
#include <memory>

class PresetManager;

// Asks the update service on a background thread, so that opening the plug-in window never
// waits for the network, and hands the answer back on the message thread.
//
// Create and destroy it with the message manager locked (on the message thread, or on a host's
// thread holding a MessageManagerLock, as plug-in wrappers do for editors). onAnswer is called at most once, on the message
// thread, and never after the UpdateCheck has been destroyed. The destructor cancels a request
// still in flight and waits for the thread, so no thread of ours outlives it.
class UpdateCheck : private juce::Thread
{
public:
    // Asks with the store's product code and update-service address as they are now.
    UpdateCheck (PresetManager& store, std::function<void (bool updateAvailable)> onAnswer);
    ~UpdateCheck() override;

private:
    void run() override;

    // Shared with answers already posted to the message thread; touched only on that thread.
    struct Delivery
    {
        std::function<void (bool)> onAnswer;
    };

    UpdateRequest request;
    std::shared_ptr<Delivery> delivery;

    JUCE_DECLARE_NON_COPYABLE (UpdateCheck)
};
