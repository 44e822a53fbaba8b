#include "presets/UpdateCheck.h"

#include "presets/PresetManager.h"

#include <utility>

UpdateCheck::UpdateCheck (PresetManager& store, std::function<void (bool updateAvailable)> onAnswer)
    : juce::Thread ("Undalor update check"),
      request (store.updateServiceAddress, store.productCode),
      delivery (std::make_shared<Delivery> (Delivery { std::move (onAnswer) }))
{
    // A host may build and close the plug-in window on its own thread while it holds the
    // message manager's lock (JUCE's VST3 wrapper on Linux does), so the lock is what counts.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    startThread();
}

UpdateCheck::~UpdateCheck()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    // An answer already queued on the message thread finds no callback and is dropped.
    delivery->onAnswer = nullptr;

    signalThreadShouldExit();
    request.cancel();

    // The cancelled request returns within one network poll, so this wait is short; a thread
    // left running would execute our code after the plug-in may have been unloaded.
    waitForThreadToExit (-1);
}

void UpdateCheck::run()
{
    const auto updateAvailable = request.send();

    if (threadShouldExit())
        return;

    juce::MessageManager::callAsync ([answerTo = delivery, updateAvailable]
    {
        // Taken out before the call: the callback may well destroy this UpdateCheck.
        auto onAnswer = std::exchange (answerTo->onAnswer, nullptr);

        if (onAnswer != nullptr)
            onAnswer (updateAvailable);
    });
}
