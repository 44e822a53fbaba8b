#include "presets/UpdateCheck.h"
#include "presets/UpdateRequest.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/updates/UpdateTestStore.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <memory>
#include <optional>

namespace
{
    using Reply = LoopbackHttpServer::Reply;

    constexpr int hangVerdictMs = 6 * UpdateRequest::connectionTimeoutMs;

    // Runs the message loop until done() holds or the verdict time has passed.
    bool runMessagesUntil (const std::function<bool()>& done, int limitMs = hangVerdictMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

        while (! done() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        return done();
    }

    // Gives messages already posted a chance to be delivered.
    void runMessagesFor (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    struct Answers
    {
        int calls = 0;
        bool lastAnswer = false;
        bool allOnMessageThread = true;

        std::function<void (bool)> recorder()
        {
            return [this] (bool updateAvailable)
            {
                ++calls;
                lastAnswer = updateAvailable;
                allOnMessageThread = allOnMessageThread
                                  && juce::MessageManager::getInstance()->isThisTheMessageThread();
            };
        }
    };
}

//==============================================================================
struct DeliveryCase
{
    const char* name;
    std::optional<Reply> reply;   // none: nothing listens at the address
    bool expectedAnswer;
};

void PrintTo (const DeliveryCase& testCase, std::ostream* out) { *out << testCase.name; }

class UpdateCheckDelivery : public testing::TestWithParam<DeliveryCase> {};

TEST_P (UpdateCheckDelivery, AnswersOnceOnTheMessageThread)
{
    LoopbackHttpServer server;

    if (GetParam().reply.has_value())
        server.setReply (*GetParam().reply);
    else
        server.stop();

    UpdateTestStore store (server.getAddress());
    Answers answers;
    UpdateCheck check (store.get(), answers.recorder());

    ASSERT_TRUE (runMessagesUntil ([&] { return answers.calls > 0; }));
    runMessagesFor (100);

    EXPECT_EQ (answers.calls, 1);
    EXPECT_EQ (answers.lastAnswer, GetParam().expectedAnswer);
    EXPECT_TRUE (answers.allOnMessageThread);
}

INSTANTIATE_TEST_SUITE_P (
    Answers, UpdateCheckDelivery,
    testing::Values (
        DeliveryCase { "UpdateAvailable", Reply::complete ("true"),  true },
        DeliveryCase { "NoUpdate",        Reply::complete ("false"), false },
        DeliveryCase { "NothingListens",  std::nullopt,              false }),
    [] (const testing::TestParamInfo<DeliveryCase>& testCase) { return std::string (testCase.param.name); });

TEST (UpdateCheckDelivery, AsksWithTheStoresCodeAndAddress)
{
    LoopbackHttpServer server;
    server.setReply (Reply::complete ("true"));
    UpdateTestStore store (server.getAddress());
    store.get().productCode = "otherproduct";

    Answers answers;
    UpdateCheck check (store.get(), answers.recorder());
    ASSERT_TRUE (runMessagesUntil ([&] { return answers.calls > 0; }));

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].path, "/installers/update/");
    EXPECT_TRUE (requests[0].body.toString().contains ("\"code\": \"otherproduct\""));
}

//==============================================================================
struct EarlyDestructionCase
{
    const char* name;
    Reply reply;
    // Waits until the check has reached the moment at which it is destroyed.
    std::function<bool (LoopbackHttpServer&)> waitForMoment;
};

void PrintTo (const EarlyDestructionCase& testCase, std::ostream* out) { *out << testCase.name; }

class UpdateCheckDestroyedEarly : public testing::TestWithParam<EarlyDestructionCase> {};

TEST_P (UpdateCheckDestroyedEarly, NeverCallsBack)
{
    LoopbackHttpServer server;
    server.setReply (GetParam().reply);
    UpdateTestStore store (server.getAddress());
    Answers answers;

    auto check = std::make_unique<UpdateCheck> (store.get(), answers.recorder());
    ASSERT_TRUE (GetParam().waitForMoment (server));
    check.reset();

    runMessagesFor (300);
    EXPECT_EQ (answers.calls, 0);
    EXPECT_EQ (server.getRequests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P (
    Moments, UpdateCheckDestroyedEarly,
    testing::Values (
        // The request is still waiting for the server.
        EarlyDestructionCase { "WhileTheRequestIsInFlight", Reply::neverAnswer(),
                               [] (LoopbackHttpServer& s) { return s.waitForRequests (1, hangVerdictMs); } },
        // The client has read the answer and hung up; the answer is then posted to the message
        // thread, whose loop does not run before the check is destroyed.
        EarlyDestructionCase { "AfterTheAnswerWasPosted", Reply::complete ("true"),
                               [] (LoopbackHttpServer& s)
                               {
                                   const auto hungUp = s.waitForHangUps (1, hangVerdictMs);
                                   juce::Thread::sleep (200);
                                   return hungUp;
                               } }),
    [] (const testing::TestParamInfo<EarlyDestructionCase>& testCase) { return std::string (testCase.param.name); });
