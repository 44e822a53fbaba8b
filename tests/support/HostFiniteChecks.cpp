/*
 * Checks that a hosted plug-in leaves finite results: the samples of four stereo blocks of 512
 * processed in place, and the "value" of each direct child in a saved tree.
 */
#include "tests/support/HostFiniteChecks.h"

#include "tests/support/TremoloTestSupport.h"

#include <cmath>

namespace HostFiniteChecks
{
    testing::AssertionResult processesFiniteAudio (Vst3TestHost& host)
    {
        for (int block = 0; block < 4; ++block)
        {
            // Offsets 0, 512, 1024 and 1536 give each block its own stretch of the signal.
            auto buffer = TremoloTestSupport::makeSignal (2, 512, block * 512);
            host.process (buffer);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        return testing::AssertionFailure() << "block " << block << ", channel " << c << ", sample " << i;
        }
        return testing::AssertionSuccess();
    }

    testing::AssertionResult everySavedValueIsFinite (const juce::ValueTree& state)
    {
        // Only direct children are looked at, and those without a "value" are skipped.
        for (const auto& child : state)
            if (child.hasProperty ("value") && ! std::isfinite ((double) child["value"]))
                return testing::AssertionFailure() << child["id"].toString() << " is " << child["value"].toString();
        return testing::AssertionSuccess();
    }
}
