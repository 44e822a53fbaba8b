#include "presets/UpdateRequest.h"

#include <algorithm>

namespace
{
    const char* const updatePath = "/installers/update/";
    const char* const requestHeader = "Content-Type: application/json; charset=utf-8";

    juce::URL createRequestUrl (const juce::String& serviceAddress, const juce::String& productCode)
    {
        return juce::URL (serviceAddress + updatePath)
                   .withPOSTData (UpdateRequest::createRequestBody (productCode));
    }
}

UpdateRequest::UpdateRequest (const juce::String& serviceAddress, const juce::String& productCode)
    : stream (createRequestUrl (serviceAddress, productCode), true)
{
    stream.withExtraHeaders (requestHeader)
          .withConnectionTimeout (connectionTimeoutMs)
          .withNumRedirectsToFollow (5);
}

juce::String UpdateRequest::createRequestBody (const juce::String& productCode)
{
    auto* request = new juce::DynamicObject();
    request->setProperty ("code", productCode);
    request->setProperty ("version", JucePlugin_VersionString);
    return juce::JSON::toString (juce::var (request), false, 15);
}

bool UpdateRequest::send()
{
    // The status code is deliberately not looked at: the reply text alone is the answer.
    if (! stream.connect (nullptr) || stream.isError())
        return false;

    char reply[maxReplyBytes];
    int replySize = 0;

    while (replySize < maxReplyBytes)
    {
        const auto bytesRead = stream.read (reply + replySize, maxReplyBytes - replySize);

        if (bytesRead <= 0)
            break;

        const auto* const chunk = reply + replySize;
        replySize += bytesRead;

        if (std::find (chunk, chunk + bytesRead, '\0') != chunk + bytesRead)
            break;
    }

    // Drop the connection now rather than when the request is destroyed, so an endless reply
    // stops flowing as soon as the answer is known.
    stream.cancel();

    // A reply that fills the whole buffer without a zero byte is longer than "true" and so
    // compares unequal, exactly as the full text would.
    const auto textLength = (size_t) (std::find (reply, reply + replySize, '\0') - reply);
    return juce::String::fromUTF8 (reply, (int) textLength) == "true";
}

void UpdateRequest::cancel()
{
    stream.cancel();
}
