#include "tests/support/ScopedWindowManager.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>
#include <optional>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Every desktop runs a window manager, which moves the focus and frames windows: ctest runs
    // the window tests once more under one (UNDALOR_WINDOW_MANAGER=openbox).
    std::optional<ScopedWindowManager> windowManager;

    if (const auto* name = std::getenv ("UNDALOR_WINDOW_MANAGER"); name != nullptr && *name != '\0')
    {
        windowManager.emplace();

        if (! windowManager->isRunning())
        {
            std::cerr << "The window manager did not take the screen." << std::endl;
            return 1;
        }
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
