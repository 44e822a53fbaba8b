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
#include <thread>

namespace
{
    using Reply = LoopbackHttpServer::Reply;

    constexpr int hangVerdictMs = 6 * UpdateRequest::connectionTimeoutMs;

    // How far past its deadline a request may be seen to end: room for a loaded machine and the
    // sanitizers.
    constexpr double deadlineMarginMs = 2000.0;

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
namespace
{
    // Destroying a check stands for closing the plug-in window: it must not wait for the
    // network, whatever the service does.
    constexpr double closeVerdictMs = 100.0;

    double millisecondsToDestroy (std::unique_ptr<UpdateCheck>& check)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        check.reset();
        return juce::Time::getMillisecondCounterHiRes() - start;
    }
}

struct EarlyDestructionCase
{
    const char* name;
    Reply reply;
    // Waits until the check has reached the moment at which it is destroyed.
    std::function<bool (LoopbackHttpServer&)> waitForMoment;
    // What the service does once the check has gone; afterwards the request must be able to end.
    std::function<void (LoopbackHttpServer&)> afterDestruction;
};

void PrintTo (const EarlyDestructionCase& testCase, std::ostream* out) { *out << testCase.name; }

class UpdateCheckDestroyedEarly : public testing::TestWithParam<EarlyDestructionCase> {};

TEST_P (UpdateCheckDestroyedEarly, ReturnsAtOnceAndNeverCallsBack)
{
    LoopbackHttpServer server;
    server.setReply (GetParam().reply);
    UpdateTestStore store (server.getAddress());
    Answers answers;

    auto check = std::make_unique<UpdateCheck> (store.get(), answers.recorder());
    ASSERT_TRUE (GetParam().waitForMoment (server));
    EXPECT_LT (millisecondsToDestroy (check), closeVerdictMs);

    GetParam().afterDestruction (server);
    EXPECT_TRUE (UpdateCheck::finishRunningRequests (hangVerdictMs)) << "the request ends by itself";

    runMessagesFor (300);
    EXPECT_EQ (answers.calls, 0);
    EXPECT_EQ (server.getRequests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P (
    Moments, UpdateCheckDestroyedEarly,
    testing::Values (
        // The service accepted the request and keeps silent; the check goes, and only when the
        // service drops the connection does the request end.
        EarlyDestructionCase { "WhileTheServiceIsSilent", Reply::neverAnswer(),
                               [] (LoopbackHttpServer& s) { return s.waitForRequests (1, hangVerdictMs); },
                               [] (LoopbackHttpServer& s) { s.stop(); } },
        // The answer "true" comes after the check has gone: it is read, and dropped.
        EarlyDestructionCase { "BeforeALateAnswer", Reply::held ("true"),
                               [] (LoopbackHttpServer& s) { return s.waitForRequests (1, hangVerdictMs); },
                               [] (LoopbackHttpServer& s)
                               {
                                   s.releaseHeldReply();
                                   EXPECT_TRUE (s.waitForHangUps (1, hangVerdictMs));
                               } },
        // The client has read the answer and hung up; the answer is then posted to the message
        // thread, whose loop does not run before the check is destroyed.
        EarlyDestructionCase { "AfterTheAnswerWasPosted", Reply::complete ("true"),
                               [] (LoopbackHttpServer& s)
                               {
                                   const auto hungUp = s.waitForHangUps (1, hangVerdictMs);
                                   juce::Thread::sleep (200);
                                   return hungUp;
                               },
                               [] (LoopbackHttpServer&) {} }),
    [] (const testing::TestParamInfo<EarlyDestructionCase>& testCase) { return std::string (testCase.param.name); });

//==============================================================================
// What happens when JUCE shuts down in the plug-in's module: no request thread may be left.
TEST (UpdateCheckShutdown, WaitsForARunningRequestToEnd)
{
    LoopbackHttpServer server;
    server.setReply (Reply::held ("true"));
    UpdateTestStore store (server.getAddress());
    Answers answers;

    auto check = std::make_unique<UpdateCheck> (store.get(), answers.recorder());
    ASSERT_TRUE (server.waitForRequests (1, hangVerdictMs));
    check.reset();

    constexpr int answerAfterMs = 300;
    std::thread lateService ([&server]
    {
        juce::Thread::sleep (answerAfterMs);
        server.releaseHeldReply();
    });

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto endedByItself = UpdateCheck::finishRunningRequests (hangVerdictMs);
    const auto waitedMs = juce::Time::getMillisecondCounterHiRes() - start;
    lateService.join();

    EXPECT_TRUE (endedByItself);
    EXPECT_GE (waitedMs, answerAfterMs - 50) << "returned before the request had ended";

    runMessagesFor (100);
    EXPECT_EQ (answers.calls, 0);
}

// Nothing cuts a request short: one that outlasts a short wait runs on, and ends by itself within
// its deadline.
TEST (UpdateCheckShutdown, ARequestThatOutlastsTheWaitRunsOnToItsDeadline)
{
    LoopbackHttpServer server;
    server.setReply (Reply::neverAnswer());
    UpdateTestStore store (server.getAddress());
    Answers answers;

    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto check = std::make_unique<UpdateCheck> (store.get(), answers.recorder());
    ASSERT_TRUE (server.waitForRequests (1, hangVerdictMs));
    check.reset();

    EXPECT_FALSE (UpdateCheck::finishRunningRequests (200));
    EXPECT_FALSE (server.waitForHangUps (1, 0)) << "the request was cut off";

    EXPECT_TRUE (UpdateCheck::finishRunningRequests (hangVerdictMs));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, UpdateRequest::deadlineMs + deadlineMarginMs);
    EXPECT_TRUE (server.waitForHangUps (1, 1000));

    runMessagesFor (100);
    EXPECT_EQ (answers.calls, 0);
}

// When the last plug-in instance of a process goes, JUCE deletes its DeletedAtShutdown objects,
// and with them the request threads are waited for. Against a service that trickles without
// end, that wait is over within the request's deadline, counted from when the window opened.
TEST (UpdateCheckShutdown, ShutdownEndsWithinTheDeadlineOfARequestAgainstATricklingService)
{
    LoopbackHttpServer server;
    server.setReply (Reply::trickleHeaders (5));
    UpdateTestStore store (server.getAddress());
    Answers answers;

    const auto opened = juce::Time::getMillisecondCounterHiRes();
    auto check = std::make_unique<UpdateCheck> (store.get(), answers.recorder());
    ASSERT_TRUE (server.waitForRequests (1, hangVerdictMs));
    check.reset();

    juce::DeletedAtShutdown::deleteAll();
    const auto shutDownAfterMs = juce::Time::getMillisecondCounterHiRes() - opened;

    EXPECT_LT (shutDownAfterMs, UpdateRequest::deadlineMs + deadlineMarginMs);
    EXPECT_TRUE (server.waitForHangUps (1, 1000)) << "the request was still running";

    runMessagesFor (100);
    EXPECT_EQ (answers.calls, 0);

    // A window opened afterwards checks again as before.
    server.setReply (Reply::complete ("true"));
    UpdateCheck next (store.get(), answers.recorder());
    ASSERT_TRUE (runMessagesUntil ([&] { return answers.calls > 0; }));
    EXPECT_TRUE (answers.lastAnswer);
}
