#include "tests/support/HostFiniteChecks.h"
#include "tests/support/HostileStateStreams.h"
#include "tests/support/TremoloTestSupport.h"
#include "tests/support/Vst3TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>

using namespace TremoloTestSupport;

namespace
{
    // The state a host restores, its parameters and the audio all come out finite.
    testing::AssertionResult staysFinite (Vst3TestHost& host)
    {
        const auto saved = HostFiniteChecks::everySavedValueIsFinite (Vst3TestHost::processorTreeFrom (host.getState()));
        return saved ? HostFiniteChecks::processesFiniteAudio (host) : saved;
    }

    double savedRate1 (Vst3TestHost& host)
    {
        return (double) Vst3TestHost::processorTreeFrom (host.getState()).getChildWithProperty ("id", "rate1")["value"];
    }

    // A state of the plug-in's own that sets only "rate1", to 100.
    juce::MemoryBlock rate1At100()
    {
        juce::ValueTree tree ("UndalorPreset");
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", "rate1" }, { "value", 100.0 } }), nullptr);
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }
}

// The VST3 wrapper takes the eight bytes before a trailing "JUCEPrivateData" as the size of its
// own data. Sizes that do not fit the block (the eight bytes, the data, the size and the text
// behind the state) are not the wrapper's: the host survives and the whole block is the state.
// Data that fit are the wrapper's, but only what it writes itself is read from them.
TEST (HostileStateHost, AWrapperTrailerIsCheckedBeforeItIsUsed)
{
    Vst3TestHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    host.prepare (48000.0, 512);
    const auto fresh = host.getState();
    const auto state = rate1At100();

    auto sizeOnly = [] (uint64_t declaredSize)
    {
        juce::MemoryOutputStream trailer;
        trailer.writeInt64 ((juce::int64) declaredSize);
        trailer.write ("JUCEPrivateData", 15);
        return trailer.getMemoryBlock();
    };
    auto withData = [] (const juce::MemoryBlock& data, std::optional<uint64_t> declaredSize = {})
    {
        juce::MemoryOutputStream trailer;
        trailer.writeInt64 (0);
        trailer << data;
        trailer.writeInt64 ((juce::int64) declaredSize.value_or (data.getSize()));
        trailer.write ("JUCEPrivateData", 15);
        return trailer.getMemoryBlock();
    };
    auto privateTree = [] (bool bypassed)
    {
        juce::MemoryOutputStream out;
        juce::ValueTree ("JUCEPrivateData", { { "Bypass", bypassed } }).writeToStream (out);
        return out.getMemoryBlock();
    };
    // The wrapper's tree type, then the given counts and nothing more.
    auto declaring = [] (std::initializer_list<int> counts)
    {
        juce::MemoryOutputStream out;
        out.writeString ("JUCEPrivateData");
        for (auto b : counts)
            out.writeByte ((char) b);
        return out.getMemoryBlock();
    };

    struct Case { const char* name; juce::MemoryBlock trailer; bool bypassed; };
    const Case cases[] = {
        { "a size of 1 MiB", sizeOnly (1 << 20), false },
        { "a size of 2^31 + 16", sizeOnly (((uint64_t) 1 << 31) + 16), false },
        { "a size of 100", sizeOnly (100), false },
        { "a size of 4,096", sizeOnly (4096), false },
        { "a size of 2^64 - 8", sizeOnly (~(uint64_t) 0 - 7), false },
        { "a size one byte more than fits", withData ({}, state.getSize() + 1), false },
        // What the wrapper writes, and what it writes for a processor that names its own bypass.
        { "the wrapper's own data, bypassed", withData (privateTree (true)), true },
        { "the wrapper's own data, not bypassed", withData (privateTree (false)), false },
        { "an empty trailer", withData ({}), false },
        // 2^31 - 1 properties, then children: the reader would loop for over a minute.
        { "data declaring 2^31 - 1 properties", withData (declaring ({ 0x04, 0xff, 0xff, 0xff, 0x7f })), false },
        { "data declaring 2^31 - 1 children", withData (declaring ({ 0x00, 0x04, 0xff, 0xff, 0xff, 0x7f })), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host.setState (fresh);
        ASSERT_DOUBLE_EQ (savedRate1 (host), 120.0);

        juce::MemoryBlock block (state);
        block.append (c.trailer.getData(), c.trailer.getSize());
        host.setState (Vst3TestHost::withProcessorState (fresh, block));

        EXPECT_DOUBLE_EQ (savedRate1 (host), 100.0);
        EXPECT_EQ (host.getPlugin().getBypassParameter()->getValue() >= 0.5f, c.bypassed);
        EXPECT_TRUE (staysFinite (host));
    }
}

// Streams whose counts would make JUCE's reader take quadratic time or reserve memory it never
// fills, as a host's project hands them over: a stream beyond the bounds leaves the state as it
// was, one right at them is installed.
TEST (HostileStateHost, StreamStatesStayWithinTheirBounds)
{
    Vst3TestHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    host.prepare (48000.0, 512);
    const auto fresh = host.getState();

    for (const auto& c : HostileStateStreams::all (1 << 20))
    {
        SCOPED_TRACE (c.name);
        host.setState (fresh);
        const auto before = Vst3TestHost::processorTreeFrom (host.getState());

        host.setState (Vst3TestHost::withProcessorState (fresh, c.stream));

        const auto after = Vst3TestHost::processorTreeFrom (host.getState());
        if (c.installed)
            EXPECT_DOUBLE_EQ (savedRate1 (host), 100.0);
        else
            EXPECT_TRUE (after.isEquivalentTo (before));
        EXPECT_TRUE (staysFinite (host));
    }
}
