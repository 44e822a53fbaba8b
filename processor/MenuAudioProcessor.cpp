#include "processor/MenuAudioProcessor.h"

#include "presets/PresetManager.h"

namespace morvessa
{

MenuAudioProcessor::MenuAudioProcessor (juce::String defaultName,
                                        juce::String code,
                                        juce::AudioProcessorValueTreeState* state)
    : defaultPresetName (std::move (defaultName)),
      productCode (std::move (code)),
      valueTreeState (state)
{
}

MenuAudioProcessor::~MenuAudioProcessor() = default;

void MenuAudioProcessor::createPresetManager()
{
    auto commonDataFolder = getCommonDataFolder();
    auto userPresetFolder = getUserPresetFolder();
    presetManager = std::make_unique<PresetManager> (*this, std::move (commonDataFolder),
                                                     std::move (userPresetFolder), valueTreeState,
                                                     defaultPresetName, productCode);
}

void MenuAudioProcessor::stateWasRestored()
{
    // The store is made in the constructor's body; nothing restores a state before that, but a
    // flag with nobody to read it needs no raising.
    if (presetManager != nullptr)
        presetManager->stateRestored.store (true, std::memory_order_seq_cst);
}

juce::File MenuAudioProcessor::getCommonDataFolder()  { return {}; }
juce::File MenuAudioProcessor::getUserPresetFolder()  { return {}; }

} // namespace morvessa
