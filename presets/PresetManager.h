#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Placeholder until the preset store lands.
class PresetManager
{
public:
    PresetManager() = default;
};
