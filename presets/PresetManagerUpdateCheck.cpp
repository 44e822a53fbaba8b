/*
 * Asks the update service on the calling thread, blocking up to UpdateRequest::deadlineMs.
 */
#include "presets/PresetManager.h"
#include "presets/UpdateRequest.h"

bool PresetManager::checkForUpdate()
{
    return UpdateRequest (updateServiceAddress, productCode).send();
}
