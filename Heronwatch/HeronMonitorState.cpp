/*
 * Supplies what the monitor base state leaves to each family: a fresh document template with its
 * message group, and the lowest OS version accepted.
 */
#include "Heronwatch/HeronMonitorState.h"

#include "Heronwatch/HeronView.h"
#include "Watchcore/MonitorChildFrame.h"

#include <new>

HRESULT CHeronMonitorState::OnGetStateInfo(CMultiDocTemplate** templ, DWORD* group)
{
    *templ = new (std::nothrow) CMultiDocTemplate(IDR_ROUTER_WINDOW, RUNTIME_CLASS(CHeronDocument),
                                                  RUNTIME_CLASS(CMonitorChildFrame), RUNTIME_CLASS(CHeronView));
    // On failure *group stays unwritten; on success no pointer to the template is kept here.
    if (!*templ)
        return E_OUTOFMEMORY;
    *group = GetMessageGroup();
    return S_OK;
}

HRESULT CHeronMonitorState::OnGetMinimumQorvVersion(DWORD* major, DWORD* minor, DWORD* release)
{
    if (!major || !minor || !release)
        return E_POINTER;
    *major = 11;
    *minor = 2;
    *release = 9;
    return S_OK;
}
