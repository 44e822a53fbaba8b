#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class PresetManager;

namespace morvessa
{

// The maker's processor base: owns the instance's preset store and lets it reach the product's
// parameter tree and preset folders.
class MenuAudioProcessor : public virtual juce::AudioProcessor
{
public:
    MenuAudioProcessor (juce::String defaultPresetName,
                        juce::String productCode,
                        juce::AudioProcessorValueTreeState* valueTreeState);
    ~MenuAudioProcessor() override;

    virtual juce::AudioProcessorValueTreeState& getValueTreeState() = 0;
    virtual juce::File getCommonDataFolder();
    virtual juce::File getUserPresetFolder();

    // Tells the preset store's users that a saved state has just been applied.
    void stateWasRestored();

    std::unique_ptr<PresetManager> presetManager;
    juce::String defaultPresetName;
    juce::String productCode;
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuAudioProcessor)
};

} // namespace morvessa
