#pragma once

#include "tests/support/Vst3TestHost.h"

#include <gtest/gtest.h>

// What every hostile input handed to the hosted bundle must leave behind: finite audio and a
// saved state of finite values.
namespace HostFiniteChecks
{
    // A few blocks of a signal through the plug-in: every sample comes out finite.
    testing::AssertionResult processesFiniteAudio (Vst3TestHost& host);

    // Every "value" of the processor's saved tree is finite.
    testing::AssertionResult everySavedValueIsFinite (const juce::ValueTree& state);
}
