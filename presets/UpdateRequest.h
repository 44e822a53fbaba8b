#pragma once

#include <juce_core/juce_core.h>

// One question to the update service: is there a newer version of this product?
// send() blocks until the answer is read or the request has failed, at most about
// longestRequestMs unless the service keeps trickling data.
class UpdateRequest
{
public:
    // Bounds both the wait for a connection and a stalled reply, so a slow or unreachable
    // service holds the caller for seconds, not for the system's default time-out.
    static constexpr int connectionTimeoutMs = 5000;

    // The longest a request lasts against a service that keeps to nothing but the time-outs: a
    // connection that takes the whole time-out, then a reply that stalls as long, plus one poll
    // of the network.
    static constexpr int longestRequestMs = 2 * connectionTimeoutMs + 1000;

    // Only the reply text "true" means anything, so a few bytes settle the answer; a server
    // that streams without end is never read further than this.
    static constexpr int maxReplyBytes = 64;

    // serviceAddress: scheme and host of the update service, without a trailing slash.
    UpdateRequest (const juce::String& serviceAddress, const juce::String& productCode);

    // True only when the reply text, up to its first zero byte, is exactly "true".
    // Any failure, and a cancelled request, gives false. Call it once.
    bool send();

    // Makes a running send() give up within one poll of the network. Only a last resort: JUCE's
    // stream reads some of its state without a lock while a cancel from another thread tears it
    // down, so a request that keeps to its time-outs is left to end by itself.
    void cancel();

    // The POST body: a JSON object with "code" and "version", as juce::JSON lays it out.
    static juce::String createRequestBody (const juce::String& productCode);

private:
    juce::WebInputStream stream;

    JUCE_DECLARE_NON_COPYABLE (UpdateRequest)
};
