#include "tests/support/TemporaryHomeEnvironment.h"

// Every processor in this program finds its preset folders under a temporary home.
static auto* const temporaryHome = testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment());
