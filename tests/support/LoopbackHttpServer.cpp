/*
 * Runs a test HTTP server on a background thread. The thread accepts one connection at a time,
 * reads one request, records it, then plays out the next set Reply. A reply can complete normally,
 * redirect, stay silent, stall, stream without end or trickle bytes out. The test thread and the
 * server thread share the reply list, the recorded requests, the hang-up count and the body byte
 * count under one mutex. A condition variable wakes the waitFor calls whenever a request or a
 * hang-up is recorded. Every wait on a socket is bounded by pollMs, so the server notices a stop
 * request or a client that hangs up within about that time.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <sys/socket.h>

#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace
{
    // Upper bound on any single socket wait, and so roughly how long stop() and a hang-up take to
    // be noticed.
    constexpr int pollMs = 20;

    const char* reasonPhrase (int statusCode)
    {
        switch (statusCode)
        {
            case 200: return "OK";
            case 301: return "Moved Permanently";
            case 302: return "Found";
            case 303: return "See Other";
            case 307: return "Temporary Redirect";
            case 308: return "Permanent Redirect";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
            // Any status code not listed still goes out with its number in the status line; only
            // the phrase is generic.
            default:  return "Status";
        }
    }
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::complete (std::string body, int statusCode)
{
    Reply r;
    r.kind = Kind::complete;
    r.statusCode = statusCode;
    r.body = std::move (body);
    return r;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::neverAnswer()
{
    Reply r;
    r.kind = Kind::neverAnswer;
    return r;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::held (std::string body)
{
    // Built on complete, so it keeps status 200 and the body; only the kind differs.
    Reply r = complete (std::move (body));
    r.kind = Kind::held;
    return r;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::endless (std::string head, char filler)
{
    Reply r;
    r.kind = Kind::endless;
    r.body = std::move (head);
    r.filler = filler;
    return r;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::redirect (std::string location, int statusCode, int delayMs)
{
    Reply r;
    r.kind = Kind::redirect;
    r.statusCode = statusCode;
    r.location = std::move (location);
    r.delayMs = delayMs;
    return r;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::stall (std::string bodyStart, size_t declaredLength)
{
    Reply r;
    r.kind = Kind::stall;
    r.body = std::move (bodyStart);
    r.declaredLength = declaredLength;
    return r;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::trickle (std::string head, char filler, int intervalMs)
{
    // Built on endless, so head becomes the body that is sent first and filler follows it.
    Reply r = endless (std::move (head), filler);
    r.kind = Kind::trickle;
    r.intervalMs = intervalMs;
    return r;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::trickleHeaders (int intervalMs)
{
    Reply r;
    r.kind = Kind::trickleHeaders;
    r.intervalMs = intervalMs;
    return r;
}

LoopbackHttpServer::LoopbackHttpServer()
    : juce::Thread ("Loopback HTTP server")
{
    // A proxy named in the test's environment would otherwise receive the requests meant for
    // this server; loopback traffic must stay on this machine.
    setenv ("no_proxy", "127.0.0.1", 1);
    setenv ("NO_PROXY", "127.0.0.1", 1);

    // Port 0 lets the system pick a free port; the port actually bound is read back below.
    if (! listener.createListener (0, "127.0.0.1"))
        throw std::runtime_error ("cannot listen on 127.0.0.1");

    port = listener.getBoundPort();
    startThread();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
}

void LoopbackHttpServer::stop()
{
    signalThreadShouldExit();
    // A timeout of -1 waits without limit. The thread notices the exit request within about
    // pollMs, because every loop it runs polls for it.
    waitForThreadToExit (-1);
    // The listener is closed only after the thread has ended, so run() is never waiting on a
    // closed socket.
    listener.close();
}

juce::String LoopbackHttpServer::getAddress() const
{
    return "http://127.0.0.1:" + juce::String (port);
}

void LoopbackHttpServer::setReply (Reply newReply)
{
    setReplies ({ std::move (newReply) });
}

void LoopbackHttpServer::setReplies (std::vector<Reply> newReplies)
{
    // serve() indexes the list with replies.size() - 1, which an empty list would turn into an
    // out-of-range index.
    if (newReplies.empty())
        throw std::invalid_argument ("a server needs at least one reply");

    const std::lock_guard<std::mutex> guard (lock);
    replies = std::move (newReplies);
    // Resetting the index makes the next request take the first new reply. Resetting the flag
    // makes a new held reply wait for its own release.
    repliesTaken = 0;
    heldReplyReleased = false;
}

void LoopbackHttpServer::releaseHeldReply()
{
    const std::lock_guard<std::mutex> guard (lock);
    heldReplyReleased = true;
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::getRequests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return requests;
}

bool LoopbackHttpServer::waitForRequests (size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (lock);
    // The predicate is checked under the lock before any waiting, so a count already reached
    // returns true at once; serve() and countHangUp() do the notifying.
    return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                             [&] { return requests.size() >= count; });
}

bool LoopbackHttpServer::waitForHangUps (size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (lock);
    return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                             [&] { return hangUps >= count; });
}

juce::int64 LoopbackHttpServer::getBodyBytesSent() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return bodyBytesSent;
}

void LoopbackHttpServer::run()
{
    // The listener is polled rather than blocked on, so that stop() needs no help to end this.
    while (! threadShouldExit())
    {
        // A result of 1 means a connection is waiting. A timeout (0) or an error (negative) just
        // loops back to check for exit.
        if (listener.waitUntilReady (true, pollMs) != 1)
            continue;

        // The unique_ptr owns the accepted socket and closes it when serve() returns; a failed
        // accept gives null and nothing is served.
        if (std::unique_ptr<juce::StreamingSocket> connection { listener.waitForNextConnection() })
            serve (*connection);
    }
}

void LoopbackHttpServer::serve (juce::StreamingSocket& connection)
{
    Request request;

    // A connection that closes or fails before a whole request arrives is neither recorded nor
    // given a reply.
    if (! readRequest (connection, request))
        return;

    Reply answer;
    {
        const std::lock_guard<std::mutex> guard (lock);
        requests.push_back (request);
        // With two replies set, successive requests take replies 0, 1, 1, 1 and so on.
        // repliesTaken keeps counting, but the index stops at the last reply.
        answer = replies[std::min (repliesTaken++, replies.size() - 1)];
        // The count restarts for every reply, so getBodyBytesSent() describes only the most recent
        // one.
        bodyBytesSent = 0;
    }
    // Waiters are woken after the lock is released, so they do not wake only to block on it again.
    changed.notify_all();

    // A delay applies to a reply of any kind and ends the connection early if the client hangs up
    // during it.
    if (answer.delayMs > 0 && ! pauseUnlessHungUp (connection, answer.delayMs))
        return;

    if (answer.kind == Reply::Kind::held && ! waitForRelease (connection))
        return;

    using Kind = Reply::Kind;

    if (answer.kind == Kind::complete || answer.kind == Kind::held
         || answer.kind == Kind::redirect || answer.kind == Kind::stall)
    {
        // A stall declares more bytes than it sends, so the client waits for body bytes that never
        // come. The other kinds declare exactly their body, which is empty for a redirect.
        const auto declared = answer.kind == Kind::stall ? answer.declaredLength : answer.body.size();
        const auto head = "HTTP/1.1 " + std::to_string (answer.statusCode) + " "
                        + reasonPhrase (answer.statusCode) + "\r\n"
                        + (answer.kind == Kind::redirect ? "Location: " + answer.location + "\r\n" : "")
                        + "Content-Type: text/plain\r\n"
                        + "Content-Length: " + std::to_string (declared) + "\r\n"
                        + "Connection: close\r\n\r\n";

        // The body count is set only when both the head and the whole body went out.
        if (sendAll (connection, head.data(), head.size())
             && sendAll (connection, answer.body.data(), answer.body.size()))
            setBodyBytesSent ((juce::int64) answer.body.size());

        // A redirect's connection is closed here, as a server does after "Connection: close":
        // a client that kept it open while following would otherwise wait for this server, which
        // serves one connection at a time.
        if (answer.kind != Kind::redirect)
            waitForClientToHangUp (connection);

        return;
    }

    if (answer.kind == Kind::neverAnswer)
    {
        waitForClientToHangUp (connection);
        return;
    }

    if (answer.kind == Kind::trickle || answer.kind == Kind::trickleHeaders)
    {
        sendTrickle (connection, answer);
        return;
    }

    // An endless reply has no Content-Length, so its body can end only when the connection closes.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n";

    if (! sendAll (connection, head.data(), head.size()))
        return;

    std::string chunk = answer.body;
    juce::int64 sent = 0;

    // The limit is checked before each send, so the total can pass endlessReplyLimit by less than
    // one chunk. The first chunk is the reply's body; each later one is 16 KiB of filler.
    while (sent < endlessReplyLimit && sendAll (connection, chunk.data(), chunk.size()))
    {
        sent += (juce::int64) chunk.size();
        setBodyBytesSent (sent);
        chunk.assign (16 * 1024, answer.filler);
    }

    // The client is gone, or has had the whole limit; either way the connection ends here.
    countHangUp();
}

void LoopbackHttpServer::sendTrickle (juce::StreamingSocket& connection, const Reply& answer)
{
    const auto headersOnly = answer.kind == Reply::Kind::trickleHeaders;
    // A trickleHeaders reply sends only the status line and never the blank line that ends the
    // headers. Its client therefore stays in the headers, receiving "X-Trickle: x\r\n" over and
    // over, one byte at a time.
    const std::string head = headersOnly ? "HTTP/1.1 200 OK\r\n"
                                         : "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n";
    const std::string headerLine = "X-Trickle: x\r\n";

    if (! sendAll (connection, head.data(), head.size()))
        return;

    for (juce::int64 sent = 0; sent < endlessReplyLimit; ++sent)
    {
        const auto index = (size_t) sent;
        const auto byte = headersOnly ? headerLine[index % headerLine.size()]
                                      : (index < answer.body.size() ? answer.body[index] : answer.filler);

        // The pause comes before each byte, so even the first byte arrives only after intervalMs.
        // A hang-up detected here has already been counted, so the function returns without
        // counting again.
        if (! pauseUnlessHungUp (connection, answer.intervalMs))
            return;

        if (! sendAll (connection, &byte, 1))
            break;

        // Header bytes are not body bytes, so only a trickle updates the count; it does so after
        // each byte, which lets a test read progress while the trickle runs.
        if (! headersOnly)
            setBodyBytesSent (sent + 1);
    }

    countHangUp();
}

bool LoopbackHttpServer::readRequest (juce::StreamingSocket& connection, Request& request)
{
    std::string received;
    size_t headEnd = std::string::npos;
    size_t bodyLength = 0;
    bool headParsed = false;

    while (! threadShouldExit())
    {
        // Until the blank line is found, the whole buffer is searched again after each receive.
        if (! headParsed && (headEnd = received.find ("\r\n\r\n")) != std::string::npos)
        {
            headParsed = true;
            const auto lines = juce::StringArray::fromLines (juce::String (received.substr (0, headEnd)));
            // The request line splits on spaces into method, path and protocol, e.g. "POST
            // /presets HTTP/1.1".
            const auto requestLine = juce::StringArray::fromTokens (lines[0], " ", {});
            request.method = requestLine[0];
            request.path = requestLine[1];

            for (int i = 1; i < lines.size(); ++i)
            {
                const auto name = lines[i].upToFirstOccurrenceOf (":", false, false).trim();
                const auto value = lines[i].fromFirstOccurrenceOf (":", false, false).trim();

                if (name.equalsIgnoreCase ("Content-Type"))
                    request.contentType = value;
                else if (name.equalsIgnoreCase ("Content-Length"))
                    bodyLength = (size_t) value.getLargeIntValue();
                else if (name.equalsIgnoreCase ("Expect") && value.equalsIgnoreCase ("100-continue"))
                    sendAll (connection, "HTTP/1.1 100 Continue\r\n\r\n", 25);
            }
        }

        // The 4 skips the blank line after the head; any bytes received beyond the declared length
        // are ignored.
        if (headParsed && received.size() >= headEnd + 4 + bodyLength)
        {
            request.body = juce::MemoryBlock (received.data() + headEnd + 4, bodyLength);
            return true;
        }

        const auto ready = connection.waitUntilReady (true, pollMs);

        if (ready < 0)
            return false;

        if (ready == 0)
            continue;

        char buffer[4096];
        const auto n = ::recv (connection.getRawSocketHandle(), buffer, sizeof (buffer), 0);

        // recv returns 0 when the client closed its side before the request was complete, and a
        // negative value on an error.
        if (n <= 0)
            return false;

        received.append (buffer, (size_t) n);
    }

    return false;
}

bool LoopbackHttpServer::sendAll (juce::StreamingSocket& connection, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        if (threadShouldExit())
            return false;

        // Waits until the socket can take data, so a full send buffer only delays the loop and
        // never blocks it past the exit check.
        const auto ready = connection.waitUntilReady (false, pollMs);

        if (ready < 0)
            return false;

        if (ready == 0)
            continue;

        // MSG_NOSIGNAL: a client that hangs up mid-reply must not raise SIGPIPE in the test.
        const auto n = ::send (connection.getRawSocketHandle(), bytes, size, MSG_NOSIGNAL);

        if (n <= 0)
            return false;

        bytes += n;
        size -= (size_t) n;
    }

    return true;
}

void LoopbackHttpServer::waitForClientToHangUp (juce::StreamingSocket& connection)
{
    // Loops until the client closes or the server stops; pollForHangUp counts the hang-up.
    while (! threadShouldExit() && ! pollForHangUp (connection, pollMs))
    {
    }
}

bool LoopbackHttpServer::pauseUnlessHungUp (juce::StreamingSocket& connection, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    for (;;)
    {
        const auto left = end - juce::Time::getMillisecondCounterHiRes();

        if (left <= 0)
            return true;

        // Each poll lasts at least 1 ms and at most pollMs, and never longer than the time left.
        // With 45 ms left, the polls last 20, 20 and then 5 ms.
        if (threadShouldExit() || pollForHangUp (connection, juce::jlimit (1, pollMs, (int) left)))
            return false;
    }
}

bool LoopbackHttpServer::waitForRelease (juce::StreamingSocket& connection)
{
    for (;;)
    {
        {
            // The lock is held only to read the flag, not during the poll, so releaseHeldReply()
            // is never blocked for long. The flag stays set until setReplies(), so a release made
            // before a request arrives lets the next held reply go out at once.
            const std::lock_guard<std::mutex> guard (lock);

            if (heldReplyReleased)
                return true;
        }

        if (threadShouldExit() || pollForHangUp (connection, pollMs))
            return false;
    }
}

bool LoopbackHttpServer::pollForHangUp (juce::StreamingSocket& connection, int timeoutMs)
{
    const auto ready = connection.waitUntilReady (true, timeoutMs);

    // Nothing to read within the timeout means the client is still connected.
    if (ready == 0)
        return false;

    char buffer[1024];

    // Data from the client is read and discarded, and the client still counts as connected. An
    // orderly close (recv gives 0), a recv error, or a failed wait all count as a hang-up.
    if (ready > 0 && ::recv (connection.getRawSocketHandle(), buffer, sizeof (buffer), 0) > 0)
        return false;

    countHangUp();
    return true;
}

void LoopbackHttpServer::countHangUp()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++hangUps;
    }
    // Notifying outside the lock lets waitForHangUps() take the lock as soon as it wakes.
    changed.notify_all();
}

void LoopbackHttpServer::setBodyBytesSent (juce::int64 count)
{
    const std::lock_guard<std::mutex> guard (lock);
    // No notification follows, because no waitFor call depends on this count; getBodyBytesSent()
    // reads it under the same lock.
    bodyBytesSent = count;
}
