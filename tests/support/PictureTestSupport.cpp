/*
 * Compares two images pixel by pixel.
 */
#include "tests/support/PictureTestSupport.h"

namespace PictureTestSupport
{
    bool samePicture (const juce::Image& a, const juce::Image& b)
    {
        // An invalid image on either side, or different bounds, answers false even for two equal
        // invalid images.
        if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
            return false;

        // Stops at the first pixel that differs.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }
}
