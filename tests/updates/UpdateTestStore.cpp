#include "tests/updates/UpdateTestStore.h"

UpdateTestStore::UpdateTestStore (const juce::String& serviceAddress)
{
    store.productCode = "undalor";
    store.updateServiceAddress = serviceAddress;
}
