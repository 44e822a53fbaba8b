#pragma once

#include <juce_graphics/juce_graphics.h>

// Comparing pictures in the editor and host tests.
namespace PictureTestSupport
{
    // Same size and same pixels; never for an image that is not valid.
    bool samePicture (const juce::Image& a, const juce::Image& b);
}
