#pragma once

#include <juce_core/juce_core.h>

#include <string>

// One question to the update service: is there a newer version of this product?
//
// send() blocks until the answer is known or the request has failed, and never for longer than
// deadlineMs from its start, whatever the service does: the deadline covers the name lookup,
// every connection, every redirect, the headers and the reply, so a service that stalls,
// trickles or redirects without end is cut off by the request itself. Nothing from outside has
// to cancel it, which is why it has no cancel.
//
// The request is made with libcurl directly: JUCE's web stream on Linux bounds each connection
// and gives up only on data slower than 100 bytes a second for as long, so nothing bounds the
// whole request, and a deadline kept from outside would need a cancel from another thread,
// which its stream does not survive safely.
//
// The one wait libcurl cannot cut short is a name lookup that the system's resolver stalls: when
// the deadline falls inside one, libcurl still waits for its resolver thread, which ends by the
// resolver's own time-outs. Leaving that thread behind would let it outlive the library.
class UpdateRequest
{
public:
    // Bounds each connection (TCP, TLS, a proxy's tunnel) within the deadline, so that a slow
    // connection still leaves time for the reply.
    static constexpr int connectionTimeoutMs = 3000;

    // The whole request, from start to answer. An answer usually takes well under a second;
    // a check that finds nothing is harmless and runs again when the window next opens, while
    // the last instance's removal waits for this (see UpdateCheck).
    static constexpr int deadlineMs = 5000;

    static constexpr int maxRedirects = 5;

    // Only the reply text "true" means anything, so a few bytes settle the answer; a server
    // that streams without end is never read further than this.
    static constexpr int maxReplyBytes = 64;

    // serviceAddress: scheme and host of the update service, without a trailing slash.
    UpdateRequest (const juce::String& serviceAddress, const juce::String& productCode);

    // True only when the reply text, up to its first zero byte, is exactly "true". Any failure
    // gives false, and so does a reply cut off by the deadline before its text was settled.
    // Call it once.
    bool send();

    // The POST body: a JSON object with "code" and "version", as juce::JSON lays it out.
    static juce::String createRequestBody (const juce::String& productCode);

private:
    const std::string address;
    const std::string body;

    JUCE_DECLARE_NON_COPYABLE (UpdateRequest)
};
