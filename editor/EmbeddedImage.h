#pragma once

#include <juce_graphics/juce_graphics.h>

#include "BinaryData.h"

// An embedded PNG by its resource name (images/<name>.png), fetched through the image cache so
// that every window and look-and-feel alive at once shares one decoded copy.
#define UNDALOR_EMBEDDED_IMAGE(name) \
    juce::ImageCache::getFromMemory (BinaryData::name##_png, BinaryData::name##_pngSize)
