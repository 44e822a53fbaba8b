#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for tests. It listens on a free port from construction
// until destruction (or stop()), serves one connection at a time, records every request it
// receives and answers each with the reply the test has set (or the next of the replies set).
class LoopbackHttpServer : private juce::Thread
{
public:
    struct Reply
    {
        enum class Kind
        {
            complete,     // status line, Content-Length, the body, then the server hangs up
            neverAnswer,  // reads the request and then keeps silent until the client gives up
            held,         // keeps silent like neverAnswer until releaseHeldReply(), then as complete
            endless,      // a body without length: `body` first, then `filler` without end
            redirect,     // `statusCode` with a Location header naming `location`, empty body;
                          // the server hangs up itself
            stall,        // headers declaring `declaredLength` body bytes, `body`, then silence
            trickle,      // as endless, but one byte every `intervalMs`
            trickleHeaders // the status line, then header lines one byte every `intervalMs`, no end
        };

        Kind kind = Kind::complete;
        int statusCode = 200;
        std::string body;
        char filler = 'x';
        std::string location;
        size_t declaredLength = 0;
        int intervalMs = 0;
        // Silence after the request has been read, before anything of the reply is sent.
        int delayMs = 0;

        static Reply complete (std::string body, int statusCode = 200);
        static Reply neverAnswer();
        static Reply held (std::string body);
        static Reply endless (std::string head, char filler);
        static Reply redirect (std::string location, int statusCode = 302, int delayMs = 0);
        static Reply stall (std::string bodyStart, size_t declaredLength);
        static Reply trickle (std::string head, char filler, int intervalMs);
        static Reply trickleHeaders (int intervalMs);
    };

    struct Request
    {
        juce::String method, path, contentType;
        juce::MemoryBlock body;
    };

    // An endless reply stops here, so that a client reading without limit ends a test with a
    // failure instead of hanging it.
    static constexpr juce::int64 endlessReplyLimit = 64 * 1024 * 1024;

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    // Closes the listening socket and any open connection; afterwards nothing listens on the port.
    void stop();

    int getPort() const noexcept { return port; }

    // Scheme, host and port, without a trailing slash: "http://127.0.0.1:<port>".
    juce::String getAddress() const;

    void setReply (Reply newReply);

    // Successive requests take successive replies; the last one answers every request after.
    void setReplies (std::vector<Reply> newReplies);

    // Lets a held reply go out, to a client still waiting for it or to the next one.
    void releaseHeldReply();

    std::vector<Request> getRequests() const;

    // Each waits up to timeoutMs; true when the count has been reached.
    bool waitForRequests (size_t count, int timeoutMs) const;
    bool waitForHangUps (size_t count, int timeoutMs) const;

    // Body bytes written for the most recent reply before the client hung up (or, for a trickle,
    // so far).
    juce::int64 getBodyBytesSent() const;

private:
    void run() override;
    void serve (juce::StreamingSocket& connection);
    bool readRequest (juce::StreamingSocket& connection, Request& request);
    bool sendAll (juce::StreamingSocket& connection, const void* data, size_t size);
    void waitForClientToHangUp (juce::StreamingSocket& connection);
    // One poll of the connection, of at most timeoutMs: true, and counted, when the client has
    // hung up.
    bool pollForHangUp (juce::StreamingSocket& connection, int timeoutMs);
    // Lets milliseconds pass; false, and counted, when the client hangs up meanwhile (or false
    // when the server stops).
    bool pauseUnlessHungUp (juce::StreamingSocket& connection, int milliseconds);
    void sendTrickle (juce::StreamingSocket& connection, const Reply& answer);
    void countHangUp();
    void setBodyBytesSent (juce::int64 count);
    // False when the client hung up or the server stops before the held reply is released.
    bool waitForRelease (juce::StreamingSocket& connection);

    juce::StreamingSocket listener;
    int port = 0;

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<Reply> replies { Reply{} };
    size_t repliesTaken = 0;
    bool heldReplyReleased = false;
    std::vector<Request> requests;
    size_t hangUps = 0;
    juce::int64 bodyBytesSent = 0;

    JUCE_DECLARE_NON_COPYABLE (LoopbackHttpServer)
};
