#include "tests/support/LoopbackHttpServer.h"

#include <sys/socket.h>

#include <cstdlib>

#include <chrono>
#include <stdexcept>

namespace
{
    constexpr int pollMs = 20;

    const char* reasonPhrase (int statusCode)
    {
        switch (statusCode)
        {
            case 200: return "OK";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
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

LoopbackHttpServer::LoopbackHttpServer()
    : juce::Thread ("Loopback HTTP server")
{
    // A proxy named in the test's environment would otherwise receive the requests meant for
    // this server; loopback traffic must stay on this machine.
    setenv ("no_proxy", "127.0.0.1", 1);
    setenv ("NO_PROXY", "127.0.0.1", 1);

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
    waitForThreadToExit (-1);
    listener.close();
}

juce::String LoopbackHttpServer::getAddress() const
{
    return "http://127.0.0.1:" + juce::String (port);
}

void LoopbackHttpServer::setReply (Reply newReply)
{
    const std::lock_guard<std::mutex> guard (lock);
    reply = std::move (newReply);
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
        if (listener.waitUntilReady (true, pollMs) != 1)
            continue;

        if (std::unique_ptr<juce::StreamingSocket> connection { listener.waitForNextConnection() })
            serve (*connection);
    }
}

void LoopbackHttpServer::serve (juce::StreamingSocket& connection)
{
    Request request;

    if (! readRequest (connection, request))
        return;

    Reply answer;
    {
        const std::lock_guard<std::mutex> guard (lock);
        requests.push_back (request);
        answer = reply;
        bodyBytesSent = 0;
    }
    changed.notify_all();

    if (answer.kind == Reply::Kind::held && ! waitForRelease (connection))
        return;

    if (answer.kind == Reply::Kind::complete || answer.kind == Reply::Kind::held)
    {
        const auto head = "HTTP/1.1 " + std::to_string (answer.statusCode) + " "
                        + reasonPhrase (answer.statusCode) + "\r\n"
                        + "Content-Type: text/plain\r\n"
                        + "Content-Length: " + std::to_string (answer.body.size()) + "\r\n"
                        + "Connection: close\r\n\r\n";

        if (sendAll (connection, head.data(), head.size())
             && sendAll (connection, answer.body.data(), answer.body.size()))
        {
            const std::lock_guard<std::mutex> guard (lock);
            bodyBytesSent = (juce::int64) answer.body.size();
        }

        waitForClientToHangUp (connection);
        return;
    }

    if (answer.kind == Reply::Kind::neverAnswer)
    {
        waitForClientToHangUp (connection);
        return;
    }

    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n";

    if (! sendAll (connection, head.data(), head.size()))
        return;

    std::string chunk = answer.body;
    juce::int64 sent = 0;

    while (sent < endlessReplyLimit && sendAll (connection, chunk.data(), chunk.size()))
    {
        sent += (juce::int64) chunk.size();
        {
            const std::lock_guard<std::mutex> guard (lock);
            bodyBytesSent = sent;
        }
        chunk.assign (16 * 1024, answer.filler);
    }

    // The client is gone, or has had the whole limit; either way the connection ends here.
    const std::lock_guard<std::mutex> guard (lock);
    ++hangUps;
    changed.notify_all();
}

bool LoopbackHttpServer::readRequest (juce::StreamingSocket& connection, Request& request)
{
    std::string received;
    size_t headEnd = std::string::npos;
    size_t bodyLength = 0;
    bool headParsed = false;

    while (! threadShouldExit())
    {
        if (! headParsed && (headEnd = received.find ("\r\n\r\n")) != std::string::npos)
        {
            headParsed = true;
            const auto lines = juce::StringArray::fromLines (juce::String (received.substr (0, headEnd)));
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
    while (! threadShouldExit() && ! pollForHangUp (connection))
    {
    }
}

bool LoopbackHttpServer::waitForRelease (juce::StreamingSocket& connection)
{
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);

            if (heldReplyReleased)
                return true;
        }

        if (threadShouldExit() || pollForHangUp (connection))
            return false;
    }
}

bool LoopbackHttpServer::pollForHangUp (juce::StreamingSocket& connection)
{
    const auto ready = connection.waitUntilReady (true, pollMs);

    if (ready == 0)
        return false;

    char buffer[1024];

    if (ready > 0 && ::recv (connection.getRawSocketHandle(), buffer, sizeof (buffer), 0) > 0)
        return false;

    const std::lock_guard<std::mutex> guard (lock);
    ++hangUps;
    changed.notify_all();
    return true;
}
