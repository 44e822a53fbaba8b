#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The preset store of one plug-in instance. (Being filled in: folders, index, selection, saving.)
class PresetManager
{
public:
    PresetManager() = default;

    juce::String productCode;

    // Update check; defined in PresetManagerUpdateCheck.cpp. Blocking: asks the update service
    // at updateServiceAddress whether a newer version exists.
    bool checkForUpdate();
    juce::String updateServiceAddress { UNDALOR_UPDATE_SERVICE_URL };
};
