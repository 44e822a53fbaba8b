#include "presets/UpdateRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
    const char* const updatePath = "/installers/update/";
    const char* const requestHeader = "Content-Type: application/json; charset=utf-8";

    // Neither the address nor a redirect may take the request to another protocol (file:, ftp:).
    const char* const allowedProtocols = "http,https";

    // The reply as far as it has been read. It is settled once the bytes read decide its text:
    // a zero byte ends the text, and a full buffer is already longer than "true".
    struct ReplyText
    {
        char bytes[UpdateRequest::maxReplyBytes];
        size_t size = 0;
        bool settled = false;

        size_t textLength() const
        {
            return (size_t) (std::find (bytes, bytes + size, '\0') - bytes);
        }
    };

    size_t receiveReply (char* data, size_t itemSize, size_t itemCount, void* userData)
    {
        auto& reply = *static_cast<ReplyText*> (userData);
        const auto length = itemSize * itemCount;
        const auto taken = std::min (length, sizeof (reply.bytes) - reply.size);

        std::memcpy (reply.bytes + reply.size, data, taken);
        reply.size += taken;
        reply.settled = reply.textLength() < reply.size || reply.size == sizeof (reply.bytes);

        // Taking less than was offered ends the transfer at once: the rest would change nothing.
        return reply.settled ? 0 : length;
    }

    bool libcurlReady()
    {
        // Done once here, so that two first requests on different threads never set libcurl up
        // at the same time (not safe before libcurl 7.84). Never undone: the host process may
        // use libcurl too.
        static const bool ready = curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK;
        return ready;
    }

    struct EasyHandleDeleter
    {
        void operator() (CURL* handle) const { curl_easy_cleanup (handle); }
    };

    struct HeaderListDeleter
    {
        void operator() (curl_slist* list) const { curl_slist_free_all (list); }
    };
}

UpdateRequest::UpdateRequest (const juce::String& serviceAddress, const juce::String& productCode)
    : address ((serviceAddress + updatePath).toStdString()),
      body (createRequestBody (productCode).toStdString())
{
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
    if (! libcurlReady())
        return false;

    // Declared before the handle, which uses them until it is cleaned up.
    const std::unique_ptr<curl_slist, HeaderListDeleter> headers { curl_slist_append (nullptr, requestHeader) };
    ReplyText reply;

    // The user agent that JUCE's web stream sent, so that the service sees the request it
    // always has.
    const auto userAgent = std::string ("curl/") + curl_version_info (CURLVERSION_NOW)->version;

    const std::unique_ptr<CURL, EasyHandleDeleter> handle { curl_easy_init() };

    if (headers == nullptr || handle == nullptr)
        return false;

    auto* const curl = handle.get();
    const auto set = [curl] (CURLoption option, auto value) { return curl_easy_setopt (curl, option, value) == CURLE_OK; };

    // A POST body given as fields can be sent again when a redirect (307, 308) asks for it; a
    // 301, 302 or 303 turns the request into a GET, as browsers do.
    const auto configured = set (CURLOPT_URL, address.c_str())
                         && set (CURLOPT_PROTOCOLS_STR, allowedProtocols)
                         && set (CURLOPT_REDIR_PROTOCOLS_STR, allowedProtocols)
                         && set (CURLOPT_NOSIGNAL, 1L)
                         && set (CURLOPT_CONNECTTIMEOUT_MS, (long) connectionTimeoutMs)
                         && set (CURLOPT_TIMEOUT_MS, (long) deadlineMs)
                         && set (CURLOPT_FOLLOWLOCATION, 1L)
                         && set (CURLOPT_MAXREDIRS, (long) maxRedirects)
                         && set (CURLOPT_POSTFIELDSIZE, (long) body.size())
                         && set (CURLOPT_POSTFIELDS, body.c_str())
                         && set (CURLOPT_HTTPHEADER, headers.get())
                         && set (CURLOPT_USERAGENT, userAgent.c_str())
                         && set (CURLOPT_WRITEFUNCTION, receiveReply)
                         && set (CURLOPT_WRITEDATA, static_cast<void*> (&reply));

    if (! configured)
        return false;

    // The status code is deliberately not looked at: the reply text alone is the answer. A reply
    // cut off before its text was settled (by the deadline, or a broken connection) has no text.
    const auto result = curl_easy_perform (curl);
    const auto answered = result == CURLE_OK || (result == CURLE_WRITE_ERROR && reply.settled);

    return answered && juce::String::fromUTF8 (reply.bytes, (int) reply.textLength()) == "true";
}
