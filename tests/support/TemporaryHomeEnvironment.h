#pragma once

#include "tests/support/ScopedPresetFolders.h"

#include <gtest/gtest.h>

#include <memory>

// Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME at a fresh temporary folder for the whole test
// program, so that nothing a processor creates (preset folders, index files) lands in the real
// home. Register it once per program, before any processor exists:
//     static auto* const home = testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment());
class TemporaryHomeEnvironment : public testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<ScopedPresetFolders> folders;
};
