// CHeronMonitorState: the family monitor "HeronMonitor": the default monitor child state with the
// router window of CHeronDocument, CMonitorChildFrame and CHeronView, for routers of OS 11.2(9) on.
#pragma once

#include "Watchcore/MonitorBaseState.h"

class CHeronMonitorState : public CMonitorStateBase {
public:
    static constexpr UINT IDR_ROUTER_WINDOW = 2050;

protected:
    HRESULT OnGetStateInfo(CMultiDocTemplate** templ, DWORD* group) override;
    HRESULT OnGetMinimumQorvVersion(DWORD* major, DWORD* minor, DWORD* release) override;
};
