#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/support/HostWindow.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ScopedLocalProxy.h"
#include "tests/support/Vst3TestHost.h"
#include "tests/support/WindowManagerAtoms.h"

#include <cmath>
#include <cstdlib>
#include <limits>

// Before JUCE opens its display: the host's window goes on a bare Xvfb server.
[[maybe_unused]] static const bool windowManagerAtomsCreated = WindowManagerAtoms::create();

TEST (EditorHost, HostOpensThePluginsWindowAtItsFixedSize)
{
    ScopedLocalProxy proxy;
    Vst3TestHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();

    auto& plugin = host.getPlugin();
    EXPECT_TRUE (plugin.hasEditor());

    HostWindow hostWindow (plugin);
    const auto& editor = hostWindow.editor;
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (editor->getWidth(), 1163);
    EXPECT_EQ (editor->getHeight(), 245);
    EXPECT_FALSE (editor->isResizable()) << "the view refuses to be resized";

    ASSERT_TRUE (proxy.server.waitForRequests (1, 10000)) << "opening the window asks for updates";
    const auto request = proxy.server.getRequests().front();
    EXPECT_EQ (request.method, "CONNECT");
    EXPECT_TRUE (request.path.startsWith (juce::URL (UNDALOR_UPDATE_SERVICE_URL).getDomain()));
}

// A project whose state holds NaN for every float parameter: the window opens, settles and
// closes as over any other state.
TEST (EditorHost, WindowOpensAndClosesOverAStateHoldingNaN)
{
    ScopedLocalProxy proxy;
    Vst3TestHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();

    const auto fresh = host.getState();
    auto tree = Vst3TestHost::processorTreeFrom (fresh);
    for (const auto* id : { "rate1", "rate2", "depth1", "depth2", "volume1", "volume2", "pan1", "pan2" })
        tree.getChildWithProperty ("id", id).setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr);
    host.setState (Vst3TestHost::withProcessorState (fresh, tree));

    {
        HostWindow hostWindow (host.getPlugin());
        ASSERT_NE (hostWindow.editor, nullptr);
        EXPECT_EQ (hostWindow.editor->getWidth(), 1163);
    }

    const auto saved = Vst3TestHost::processorTreeFrom (host.getState());
    for (const auto& node : saved)
        EXPECT_TRUE (std::isfinite ((double) node["value"])) << node["id"].toString();
}

// The update service accepts the plug-in's request and never answers. Closing the window must
// not wait for it; removing the plug-in afterwards must not leave the request running, since the
// host may unload the module next.
TEST (EditorHost, ClosingTheWindowDoesNotWaitForASilentUpdateService)
{
    ScopedLocalProxy proxy;
    proxy.server.setReply (LoopbackHttpServer::Reply::neverAnswer());
    auto host = std::make_unique<Vst3TestHost>();
    ASSERT_TRUE (host->isLoaded()) << host->getLoadError();

    {
        HostWindow hostWindow (host->getPlugin());
        ASSERT_NE (hostWindow.editor, nullptr);
        ASSERT_TRUE (proxy.server.waitForRequests (1, 10000)) << "opening the window asks for updates";
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        const auto closing = juce::Time::getMillisecondCounterHiRes();
        hostWindow.close();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - closing, 100.0) << "closing waited for the network";
    }

    ASSERT_EQ (proxy.server.getRequests().size(), 1u);
    ASSERT_FALSE (proxy.server.waitForHangUps (1, 0)) << "the request is still waiting for the service";

    host.reset();
    EXPECT_TRUE (proxy.server.waitForHangUps (1, 1000)) << "the request outlived the plug-in instance";
}
