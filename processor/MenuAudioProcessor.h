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

    // Whether the bytes hold a saved state of this processor, one that setStateInformation would
    // apply; nothing is applied. The preset store loads only such files.
    virtual bool isSavedState (const void* data, size_t sizeInBytes) = 0;

    // Makes the instance's preset store over the product's folders (a store held before goes).
    // The product calls it from its constructor's body, once its parameter tree exists, so
    // that the folder operations reach its overrides.
    void createPresetManager();

    // Tells the preset store's users that a saved state has just been applied; the last step of
    // every setStateInformation, on whatever thread the host calls it.
    void stateWasRestored();

    std::unique_ptr<PresetManager> presetManager;
    juce::String defaultPresetName;
    juce::String productCode;
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuAudioProcessor)
};

} // namespace morvessa
