#pragma once

// The parameter IDs shared by the processor, its saved state, the editor and the tests.
namespace ParameterIDs
{
    inline constexpr const char* rate1   = "rate1";
    inline constexpr const char* rate2   = "rate2";
    inline constexpr const char* depth1  = "depth1";
    inline constexpr const char* depth2  = "depth2";
    inline constexpr const char* volume1 = "volume1";
    inline constexpr const char* volume2 = "volume2";
    inline constexpr const char* pan1    = "pan1";
    inline constexpr const char* pan2    = "pan2";
    inline constexpr const char* sync1   = "sync1";
    inline constexpr const char* sync2   = "sync2";
    inline constexpr const char* link    = "link";
    inline constexpr const char* bypass  = "bypass";

    // Layout order: the index a host sees.
    inline constexpr const char* all[] = { rate1, rate2, depth1, depth2, volume1, volume2,
                                           pan1, pan2, sync1, sync2, link, bypass };
}
