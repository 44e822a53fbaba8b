#include "presets/UpdateRequest.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/updates/UpdateTestStore.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ostream>

#include <array>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using Reply = LoopbackHttpServer::Reply;

    // How long a check may run before the test calls it hung. Far above the request's own
    // time-out: this tells "bounded" from "never returns", it measures no speed.
    constexpr int hangVerdictMs = 6 * UpdateRequest::connectionTimeoutMs;

    // How far past its deadline a request may be seen to end: room for a loaded machine and the
    // sanitizers, and far below what the services below could hold a request that had only
    // per-connection time-outs.
    constexpr double deadlineMarginMs = 2000.0;

    double millisecondsSince (double start)
    {
        return juce::Time::getMillisecondCounterHiRes() - start;
    }

    // Runs the check on a helper thread; when it has not returned by the verdict, the server is
    // stopped to set the client free, and the test fails.
    bool checkWithHangGuard (PresetManager& store, LoopbackHttpServer& server)
    {
        auto answer = std::async (std::launch::async, [&store] { return store.checkForUpdate(); });

        if (answer.wait_for (std::chrono::milliseconds (hangVerdictMs)) != std::future_status::ready)
        {
            server.stop();
            ADD_FAILURE() << "the update check did not return";
        }

        return answer.get();
    }
}

TEST (CheckForUpdateRequest, PostsCodeAndVersionAsFourLinesOfJsonToTheUpdatePath)
{
    LoopbackHttpServer server;
    server.setReply (Reply::complete ("true"));
    UpdateTestStore store (server.getAddress());

    EXPECT_TRUE (store.get().checkForUpdate());

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].path, "/installers/update/");
    EXPECT_EQ (requests[0].contentType, "application/json; charset=utf-8");

    const std::string expectedBody = "{\r\n"
                                     "  \"code\": \"undalor\",\r\n"
                                     "  \"version\": \"1.3.0\"\r\n"
                                     "}";
    EXPECT_EQ (requests[0].body.toString().toStdString(), expectedBody);
    EXPECT_EQ (requests[0].body.getSize(), expectedBody.size()) << "no terminating zero byte";
}

TEST (CheckForUpdateRequest, SendsTheStoresProductCode)
{
    LoopbackHttpServer server;
    server.setReply (Reply::complete ("false"));
    UpdateTestStore store (server.getAddress());
    store.get().productCode = "otherproduct";

    EXPECT_FALSE (store.get().checkForUpdate());

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_TRUE (requests[0].body.toString().contains ("\"code\": \"otherproduct\""));
}

//==============================================================================
struct ReplyCase
{
    const char* name;
    Reply reply;
    bool expectedAnswer;
};

void PrintTo (const ReplyCase& testCase, std::ostream* out) { *out << testCase.name; }

class CheckForUpdateReply : public testing::TestWithParam<ReplyCase> {};

TEST_P (CheckForUpdateReply, IsTrueOnlyForTheTextTrue)
{
    LoopbackHttpServer server;
    server.setReply (GetParam().reply);
    UpdateTestStore store (server.getAddress());

    EXPECT_EQ (checkWithHangGuard (store.get(), server), GetParam().expectedAnswer);
    EXPECT_EQ (server.getRequests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P (
    Replies, CheckForUpdateReply,
    testing::Values (
        ReplyCase { "ExactlyTrue",            Reply::complete ("true"),                          true },
        ReplyCase { "CapitalLetters",         Reply::complete ("TRUE"),                          false },
        ReplyCase { "LeadingBlank",           Reply::complete (" true"),                         false },
        ReplyCase { "TrailingLineBreak",      Reply::complete ("true\n"),                        false },
        ReplyCase { "OneMoreLetter",          Reply::complete ("truex"),                         false },
        ReplyCase { "Empty",                  Reply::complete (""),                              false },
        ReplyCase { "False",                  Reply::complete ("false"),                         false },
        ReplyCase { "TrueThenZeroThenJunk",   Reply::complete (std::string ("true\0junk", 9)),   true },
        ReplyCase { "ZeroBeforeTrue",         Reply::complete (std::string ("\0true", 5)),       false },
        ReplyCase { "TrueThenLongText",       Reply::complete ("true" + std::string (500, 'x')), false },
        ReplyCase { "TrueWithStatus500",      Reply::complete ("true", 500),                     true },
        ReplyCase { "TextWithStatus404",      Reply::complete ("false", 404),                    false }),
    [] (const testing::TestParamInfo<ReplyCase>& testCase) { return std::string (testCase.param.name); });

//==============================================================================
struct EndlessCase
{
    const char* name;
    std::string head;
    char filler;
    bool expectedAnswer;
};

void PrintTo (const EndlessCase& testCase, std::ostream* out) { *out << testCase.name; }

class CheckForUpdateEndlessReply : public testing::TestWithParam<EndlessCase> {};

TEST_P (CheckForUpdateEndlessReply, IsAnsweredFromTheFirstBytesAndTheRestIsLeftUnread)
{
    LoopbackHttpServer server;
    server.setReply (Reply::endless (GetParam().head, GetParam().filler));
    UpdateTestStore store (server.getAddress());

    EXPECT_EQ (checkWithHangGuard (store.get(), server), GetParam().expectedAnswer);

    // The client must hang up long before the server runs out of its (large) endless reply;
    // one that read on would have taken all of it.
    ASSERT_TRUE (server.waitForHangUps (1, hangVerdictMs));
    EXPECT_LT (server.getBodyBytesSent(), LoopbackHttpServer::endlessReplyLimit);
}

INSTANTIATE_TEST_SUITE_P (
    EndlessReplies, CheckForUpdateEndlessReply,
    testing::Values (
        EndlessCase { "TrueThenZeroThenJunk", std::string ("true\0", 5), 'x', true },
        EndlessCase { "TrueThenText",         "true",                    'e', false },
        EndlessCase { "NoTextAtAll",          "",                        'a', false }),
    [] (const testing::TestParamInfo<EndlessCase>& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST (CheckForUpdateFailure, ServerThatNeverAnswersGivesFalseWhenTheTimeOutRunsOut)
{
    LoopbackHttpServer server;
    server.setReply (Reply::neverAnswer());
    UpdateTestStore store (server.getAddress());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (checkWithHangGuard (store.get(), server));
    EXPECT_LT (millisecondsSince (start), UpdateRequest::deadlineMs + deadlineMarginMs);
    EXPECT_EQ (server.getRequests().size(), 1u) << "the request itself reached the server";
    EXPECT_TRUE (server.waitForHangUps (1, 1000)) << "the connection was left open";
}

TEST (CheckForUpdateFailure, NothingListeningGivesFalse)
{
    juce::String addressOfClosedPort;
    {
        LoopbackHttpServer server;
        addressOfClosedPort = server.getAddress();
    }

    UpdateTestStore store (addressOfClosedPort);
    EXPECT_FALSE (store.get().checkForUpdate());
}

//==============================================================================
struct RedirectCase
{
    const char* name;
    std::vector<Reply> replies;
    bool expectedAnswer;
    size_t expectedRequests;
};

void PrintTo (const RedirectCase& testCase, std::ostream* out) { *out << testCase.name; }

class CheckForUpdateRedirect : public testing::TestWithParam<RedirectCase> {};

TEST_P (CheckForUpdateRedirect, FollowsAtMostFiveRedirects)
{
    LoopbackHttpServer server;
    server.setReplies (GetParam().replies);
    UpdateTestStore store (server.getAddress());

    EXPECT_EQ (checkWithHangGuard (store.get(), server), GetParam().expectedAnswer);
    EXPECT_EQ (server.getRequests().size(), GetParam().expectedRequests);
}

namespace
{
    std::vector<Reply> redirectsThenTrue (int redirects)
    {
        std::vector<Reply> replies;

        for (int i = 0; i < redirects; ++i)
            replies.push_back (Reply::redirect ("/moved/" + std::to_string (i) + "/"));

        replies.push_back (Reply::complete ("true"));
        return replies;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Redirects, CheckForUpdateRedirect,
    testing::Values (
        RedirectCase { "TrueAfterOneRedirect",   redirectsThenTrue (1),                                  true,  2 },
        RedirectCase { "TrueAfterFiveRedirects", redirectsThenTrue (5),                                  true,  6 },
        RedirectCase { "TrueAfterSixRedirects",  redirectsThenTrue (6),                                  false, 6 },
        RedirectCase { "EndlessChainToItself",   { Reply::redirect ("/installers/update/") },            false, 6 },
        RedirectCase { "ChainToItselfKeepsPost", { Reply::redirect ("/installers/update/", 307) },       false, 6 }),
    [] (const testing::TestParamInfo<RedirectCase>& testCase) { return std::string (testCase.param.name); });

// A redirect that asks for the same method again (307) gets the same request again; one that
// does not (302) gets a GET, as from a browser.
TEST (CheckForUpdateRedirect, RepeatsThePostOnlyWhereTheRedirectAsksForIt)
{
    for (const auto& [statusCode, expectedMethod] : { std::pair { 302, "GET" }, std::pair { 307, "POST" } })
    {
        SCOPED_TRACE (statusCode);
        LoopbackHttpServer server;
        server.setReplies ({ Reply::redirect ("/moved/", statusCode), Reply::complete ("true") });
        UpdateTestStore store (server.getAddress());

        EXPECT_TRUE (checkWithHangGuard (store.get(), server));

        const auto requests = server.getRequests();
        ASSERT_EQ (requests.size(), 2u);
        EXPECT_EQ (requests[1].path, "/moved/");
        EXPECT_EQ (requests[1].method, expectedMethod);

        if (requests[1].method == "POST")
        {
            EXPECT_EQ (requests[1].body, requests[0].body);
            EXPECT_EQ (requests[1].contentType, "application/json; charset=utf-8");
        }
    }
}

//==============================================================================
// However the service holds the request, it ends by itself within one deadline, which no
// per-connection or per-read time-out can stretch, and gives "no update". (A service that never
// answers at all: CheckForUpdateFailure.)
struct DeadlineCase
{
    const char* name;
    std::vector<Reply> replies;
    size_t minimumRequests;   // how far the service must have led the request
};

void PrintTo (const DeadlineCase& testCase, std::ostream* out) { *out << testCase.name; }

class CheckForUpdateDeadline : public testing::TestWithParam<DeadlineCase> {};

TEST_P (CheckForUpdateDeadline, EndsWithinItsDeadlineWithNoUpdate)
{
    LoopbackHttpServer server;
    server.setReplies (GetParam().replies);
    UpdateTestStore store (server.getAddress());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (checkWithHangGuard (store.get(), server));
    EXPECT_LT (millisecondsSince (start), UpdateRequest::deadlineMs + deadlineMarginMs);

    EXPECT_GE (server.getRequests().size(), GetParam().minimumRequests);
    EXPECT_TRUE (server.waitForHangUps (1, 1000)) << "the last connection was left open";
}

INSTANTIATE_TEST_SUITE_P (
    Services, CheckForUpdateDeadline,
    testing::Values (
        DeadlineCase { "StallsAfterHeaders", { Reply::stall ("", 4) },           1 },
        // "true" has arrived, but the reply it starts never ends: it is no answer.
        DeadlineCase { "StallsAfterTrue",    { Reply::stall ("true", 5) },       1 },
        // One byte at a time, each long before any idle time-out, the whole never.
        DeadlineCase { "TricklesTheBody",    { Reply::trickle ("true", 'x', 250) }, 1 },
        DeadlineCase { "TricklesTheHeaders", { Reply::trickleHeaders (5) },      1 },
        // Each hop answers well within any per-connection time-out; the six that are followed
        // would take more than twice the deadline, which falls in the third hop's silence.
        DeadlineCase { "RedirectsToItselfSlowly",
                       { Reply::redirect ("/installers/update/", 307, UpdateRequest::deadlineMs * 2 / 5) }, 3 }),
    [] (const testing::TestParamInfo<DeadlineCase>& testCase) { return std::string (testCase.param.name); });

namespace
{
    // A port on 127.0.0.1 whose queue of connections waiting to be accepted is full, and stays
    // so: the kernel ignores every further attempt, so a connect neither succeeds nor fails.
    class UnacceptingListener
    {
    public:
        UnacceptingListener()
        {
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
            socklen_t length = sizeof (address);

            listener = ::socket (AF_INET, SOCK_STREAM, 0);

            if (listener < 0
                 || ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
                 || ::listen (listener, 0) != 0
                 || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
                throw std::runtime_error ("cannot listen on 127.0.0.1");

            port = ntohs (address.sin_port);

            // A backlog of 0 still queues one connection; the one after it is left waiting.
            for (auto& filler : fillers)
            {
                filler = ::socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                ::connect (filler, reinterpret_cast<sockaddr*> (&address), sizeof (address));
            }
        }

        ~UnacceptingListener()
        {
            for (auto filler : fillers)
                if (filler >= 0)
                    ::close (filler);

            ::close (listener);
        }

        juce::String getAddress() const { return "http://127.0.0.1:" + juce::String (port); }

    private:
        int listener = -1;
        int port = 0;
        std::array<int, 2> fillers { -1, -1 };

        JUCE_DECLARE_NON_COPYABLE (UnacceptingListener)
    };
}

TEST (CheckForUpdateDeadline, AConnectionThatNeverCompletesEndsAtTheConnectionTimeOut)
{
    UnacceptingListener listener;
    UpdateTestStore store (listener.getAddress());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (store.get().checkForUpdate());
    const auto elapsedMs = millisecondsSince (start);

    EXPECT_GE (elapsedMs, UpdateRequest::connectionTimeoutMs - 500.0) << "the connection did not stall";
    EXPECT_LT (elapsedMs, UpdateRequest::connectionTimeoutMs + deadlineMarginMs);
}
