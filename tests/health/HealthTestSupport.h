// Helpers shared by the health tests; the store's temporary folders and entries come along.
#pragma once

#include "PasswordHealth.h"
#include "StoreTestSupport.h"
