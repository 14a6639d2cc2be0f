/*
 * Checks in the constructor that a service's registry key opens with full access, and sets its
 * Start value to 3 on request, provided that the check succeeded.
 */
#include "Localsys/ServiceControl.h"

#include "Localsys/RegistryAccess.h"
#include "Localsys/TextUtil.h"

CServiceControl::CServiceControl(const char* service)
{
    if (!localsys::IsSafeName(service))
        return;
    m_strKey = std::string("SYSTEM\\CurrentControlSet\\Services\\") + service;
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, m_strKey.c_str(), 0, KEY_ALL_ACCESS, &k) == ERROR_SUCCESS) {
        RegCloseKey(k);
        m_bSuccess = 1;
    }
}

bool CServiceControl::StartOnDemand()
{
    if (!m_bSuccess)
        return false;
    int done = 0;
    CRegistryAccess(HKEY_LOCAL_MACHINE).WriteDWORD(m_strKey.c_str(), "Start", 3, &done);
    return done != 0;
}
