/*
 * Gives the whole test program one ScopedPresetFolders, created in SetUp and destroyed in
 * TearDown.
 */
#include "tests/support/TemporaryHomeEnvironment.h"

void TemporaryHomeEnvironment::SetUp()
{
    folders = std::make_unique<ScopedPresetFolders>();
}

void TemporaryHomeEnvironment::TearDown()
{
    // Resetting here puts the environment back before the program exits.
    folders.reset();
}
