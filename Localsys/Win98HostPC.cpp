/*
 * Builds on the Windows 95 host object: after the base constructor, the WINS servers are read
 * again from the TCP/IP class key, and lease renewal gets its own switches.
 */
#include "Localsys/Win98HostPC.h"

#include "Localsys/NetworkLookup.h"
#include "Localsys/NetworkTools.h"

CWin98HostPC::CWin98HostPC()
{
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        char classKey[localsys::kKeySize];
        GetMSTCPClassKey(registry, classKey);
        if (classKey[0] != '\0')
            ReadWinsServers(registry, classKey);
    } catch (...) {
        // The servers stay as the Windows 95 part read them.
    }
}

HRESULT CWin98HostPC::RenewDHCPLease()
{
    return localsys::RenewLease({"/release_all"}, {"/renew_all"});
}
