// Stand-ins, for the tests of the setup's steps, for the states that other deliverables provide:
// the router selection ("ConnectTest\Select", which adds the family setup root after itself on Next
// and hands it the router, as the wizard's first pages do, and claims what is sent back to the
// selection pages) and every page of the setup tree that is not under test, each passed over in
// both directions but the setup type ("SetupType\SetupTypeSS", the step after connecting), which
// is shown without a page and counts the rebuild broadcasts it hears. For the apply-and-test page:
// a folder ("StandIn\\ClaimThenApply") holding a state that claims a failed interface test
// ("StandIn\\ClaimTestFailure": passed over until it claimed, then shown without a page) and the
// page itself.
#pragma once

#include "Hubcore/RtrInfo.h"
#include "Platform/WinTypes.h"

struct SETUP_STANDIN_SCRIPT {
    RTR_INFO info;        // handed to the setup root with MT_MODEL_ROUTER_INFO
    char user[32];        // the credentials put into the new model ("" none)
    char password[32];
    char enable[32];
    int telnetPort;       // put into the new model when not 0 (a new router's is otherwise 23)
};

struct SETUP_STANDIN_LOG {
    int selectionClaims[3];   // 23003, 23004, 23005 claimed by the selection
    int connectedBroadcasts;  // MT_MODEL_BROADCAST_ROUTER_CONNECTED heard by "SetupType\SetupTypeSS"
    int rebuilds;             // MT_STATE_REBUILD heard by it
    DWORD claimedTest;        // the failed-test code "StandIn\\ClaimTestFailure" claimed last (0 none)
};

using PFN_SetupStandInScript = SETUP_STANDIN_SCRIPT* (*)();
using PFN_SetupStandInLog = SETUP_STANDIN_LOG* (*)();
// Registers again, over the real plug-ins' classes, the stand-ins of the connection pages and of
// the apply and save pages; the other names keep whichever class was registered last.
using PFN_SetupStandInsOverWalkedPast = HRESULT (*)();
