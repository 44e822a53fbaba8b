#pragma once

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

// Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME at a fresh temporary folder for the whole test
// program, so that nothing a processor creates (preset folders, index files) lands in the real
// home. Register it once per program, before any processor exists:
//     static auto* const home = testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment());
class TemporaryHomeEnvironment : public testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

    // The temporary home while the environment is set up.
    static juce::File getFolder();

private:
    struct SavedVariable
    {
        const char* name;
        bool wasSet;
        std::string value;
    };

    std::vector<SavedVariable> saved;
};
