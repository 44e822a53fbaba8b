#pragma once

#include "tests/support/LoopbackHttpServer.h"

#include <string>
#include <vector>

// A hosted plug-in asks its built-in update service when its window opens. While this lives,
// every HTTP(S) request of this process is sent to a local server posing as the proxy, which
// refuses it: nothing leaves 127.0.0.1, and the server sees that the check was made.
class ScopedLocalProxy
{
public:
    ScopedLocalProxy();
    ~ScopedLocalProxy();

    LoopbackHttpServer server;

private:
    void save (const char* name);

    struct Saved
    {
        const char* name;
        bool wasSet;
        std::string value;
    };

    std::vector<Saved> saved;
};
