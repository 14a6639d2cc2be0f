// A stand-in for a family's setup root, registered under the name the packages give for "SETUP",
// for the tests of the wizard's first states. It records the router information it is sent,
// answers the model's "keep the archive?" question, and keeps the router name in the archive.
#pragma once

#include "Platform/WinTypes.h"

struct TEST_ROOT_LOG {
    int created;        // instances made
    int destroyed;      // instances destroyed
    int routerInfos;    // MT_MODEL_ROUTER_INFO received
    DWORD targetKind;   // of the last one
    int newRouter;
    char routerName[32];
    char address[32];
    char fileName[64];
    char packageName[130];
    int restoredInit;   // Init with INIT_RESTORED seen
    char restoredName[32];  // what the archive gave back
};

using PFN_TestRootLog = TEST_ROOT_LOG* (*)();
// Non-zero: the root's bus member answers MT_SETUP_SAVE_RESTORE_FILE with 1 (setup incomplete).
using PFN_TestRootKeepArchive = void (*)(int keep);
