#include "presets/UpdateRequest.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/updates/UpdateTestStore.h"

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <future>

namespace
{
    using Reply = LoopbackHttpServer::Reply;

    // How long a check may run before the test calls it hung. Far above the request's own
    // time-out: this tells "bounded" from "never returns", it measures no speed.
    constexpr int hangVerdictMs = 6 * UpdateRequest::connectionTimeoutMs;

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

    EXPECT_FALSE (checkWithHangGuard (store.get(), server));
    EXPECT_EQ (server.getRequests().size(), 1u) << "the request itself reached the server";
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
