/*
 * Constructs a processor and checks that it publishes twelve parameters.
 */
#include "processor/UndalorAudioProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorSmoke, ConstructsWithTwelveParameters)
{
    UndalorAudioProcessor processor;
    EXPECT_EQ (processor.getParameters().size(), 12);
}
