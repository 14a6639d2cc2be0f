// The four entry points of a state plug-in: its module object and its class table
// (_STATE_CLASS_INFO, ended by an entry whose factory is null), registered under the product's
// "States" key. Registration stops with E_FAIL at the first class it cannot write and then
// answers the module's RegisterServer hook; unregistration removes both keys of every class
// (a missing key is no error) and answers E_FAIL when a key cannot be deleted.
#pragma once

#include "Platform/Com.h"
#include "Wizcore/StateTypes.h"

#define TRELLAN_STATE_PLUGIN(module, table) \
    TRELLAN_STATE_PLUGIN_ENTRY_POINTS(module, table, kTrellanStatesKey, kTrellanStateDescription)
