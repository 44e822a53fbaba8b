/*
 * Points every common proxy variable at a local server that answers 403. It saves each variable
 * first and restores it in the destructor.
 */
#include "tests/support/ScopedLocalProxy.h"

#include <cstdlib>

ScopedLocalProxy::ScopedLocalProxy()
{
    // The reply is set before the address is read and the variables are set, so the first request
    // can already be answered.
    server.setReply (LoopbackHttpServer::Reply::complete ("refused", 403));
    const auto address = server.getAddress().toStdString();

    for (const char* name : { "https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy" })
    {
        save (name);
        ::setenv (name, address.c_str(), 1);
    }

    // Clearing no_proxy leaves no host excluded, so local addresses go through the proxy too.
    for (const char* name : { "no_proxy", "NO_PROXY" })
    {
        save (name);
        ::unsetenv (name);
    }
}

ScopedLocalProxy::~ScopedLocalProxy()
{
    // Variables that were unset before are removed again instead of being set to empty.
    for (const auto& [name, wasSet, value] : saved)
    {
        if (wasSet)
            ::setenv (name, value.c_str(), 1);
        else
            ::unsetenv (name);
    }
}

void ScopedLocalProxy::save (const char* name)
{
    const char* value = std::getenv (name);
    // The name is kept as a bare pointer, which only works because the names are string literals.
    saved.push_back ({ name, value != nullptr, value != nullptr ? value : "" });
}
