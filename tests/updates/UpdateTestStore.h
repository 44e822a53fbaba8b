#pragma once

#include "presets/PresetManager.h"

// A preset store for the product "undalor" whose update check asks the given address.
class UpdateTestStore
{
public:
    explicit UpdateTestStore (const juce::String& serviceAddress);

    PresetManager& get() noexcept { return store; }

private:
    PresetManager store;
};
