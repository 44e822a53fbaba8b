/*
 * Builds a preset store for update tests inside a fresh temporary folder, and destroys the store
 * and then deletes that folder when it goes away.
 */
#include "tests/updates/UpdateTestStore.h"

UpdateTestStore::UpdateTestStore (const juce::String& serviceAddress)
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("undalor-update-test-", "", false))
{
    // getNonexistentChildFile only picks an unused name, so the folder has to be created here.
    folder.createDirectory();
    store = std::make_unique<PresetManager> (processor,
                                             folder.getChildFile ("common"),
                                             folder.getChildFile ("user"),
                                             nullptr,
                                             "Undalor By Morvessa",
                                             "undalor");
    store->updateServiceAddress = serviceAddress;
}

UpdateTestStore::~UpdateTestStore()
{
    // The store is destroyed before the folder it was built over is deleted.
    store.reset();
    folder.deleteRecursively();
}
