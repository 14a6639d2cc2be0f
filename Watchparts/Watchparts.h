// CWatchparts: the pages library's resource switch. The family monitor names the module that
// holds the pages' templates, strings and pictures before it makes any page; until then the
// monitor's common resource module serves.
#pragma once

#include "Platform/CString.h"
#include "Platform/WinTypes.h"

class CWatchparts {
public:
    // The module becomes the pages' resource module and the current one. FALSE for null.
    static BOOL SetResourceHandle(HINSTANCE module);
    // The pages' resource module: the one set, else the monitor's common module (loaded on use).
    static HINSTANCE ResourceHandle();
    // Makes the pages' resource module the current one.
    static void UseResourceModule();
    // A string of the pages' resource module; empty when missing.
    static CString LoadText(UINT id);

    CWatchparts& operator=(const CWatchparts& other) = default;

private:
    HINSTANCE m_hModule = nullptr;
};
