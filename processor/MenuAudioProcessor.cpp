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

void MenuAudioProcessor::stateWasRestored() {}

juce::File MenuAudioProcessor::getCommonDataFolder()  { return {}; }
juce::File MenuAudioProcessor::getUserPresetFolder()  { return {}; }

} // namespace morvessa
