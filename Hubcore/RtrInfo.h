// RTR_INFO: the router information that a selection state or the monitor hands to
// CModel::NewRouter (and sends with MT_MODEL_ROUTER_INFO).
#pragma once

#include "Localsys/HostPC.h"
#include "Platform/CString.h"
#include "Platform/WinTypes.h"

#include <cstddef>

struct ITLState;

inline constexpr DWORD RTR_TARGET_ROUTER = 1;  // a router session
inline constexpr DWORD RTR_TARGET_FILE = 2;    // a configuration file

struct RTR_INFO {
    DWORD dwTargetKind = RTR_TARGET_ROUTER;  // other values are refused
    BOOL bNewRouter = FALSE;                 // a factory-fresh router: no name, no address yet
    CString strFileName;                     // kind 2: the file the configuration is written to
    ITLState* pSenderState = nullptr;        // filled by the monitor; not read by NewRouter
    // From here on the layout of _ROUTER_INFO.
    DWORD cbRouterInfo = 0;                  // sizeof(_ROUTER_INFO) when copied from one
    char szRouterName[25] = {};
    char szIPAddress[19] = {};
    DWORD dwConnectionType = 0;              // CONNECTION_C_TYPE: 2 telnet, 3 console cable
    int nCOMPortNumber = 0;                  // below 1: search the ports
    int nTelnetPortNumber = 0;
    DWORD dwUser = 0;                        // not read by NewRouter
    const _PACKAGE_INFO* pPackage = nullptr; // required

    // Takes a recorded router's record whole.
    void SetRouterInfo(const _ROUTER_INFO& info)
    {
        cbRouterInfo = info.cbSize;
        static_assert(sizeof szRouterName == sizeof info.szName && sizeof szIPAddress == sizeof info.szAddress);
        for (size_t i = 0; i < sizeof szRouterName; ++i)
            szRouterName[i] = info.szName[i];
        for (size_t i = 0; i < sizeof szIPAddress; ++i)
            szIPAddress[i] = info.szAddress[i];
        szRouterName[sizeof szRouterName - 1] = '\0';
        szIPAddress[sizeof szIPAddress - 1] = '\0';
        dwConnectionType = info.dwConnect;
        nCOMPortNumber = static_cast<int>(info.dwCOMPort);
        nTelnetPortNumber = static_cast<int>(info.dwTelnetPort);
        dwUser = info.dwUser;
        pPackage = info.pPackage;
    }
};
