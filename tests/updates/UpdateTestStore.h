#pragma once

#include "presets/PresetManager.h"

#include <memory>

// A preset store for the product "undalor", over folders in a fresh temporary folder, whose
// update check asks the given address. The update check never touches the store's processor,
// so a plain graph stands in for the plug-in's.
class UpdateTestStore
{
public:
    explicit UpdateTestStore (const juce::String& serviceAddress);
    ~UpdateTestStore();

    PresetManager& get() noexcept { return *store; }

private:
    juce::File folder;
    juce::AudioProcessorGraph processor;
    std::unique_ptr<PresetManager> store;
};
