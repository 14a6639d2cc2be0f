// CCostControl: "SetupLayer3\CostControl", the cost control of ISDN data calls on a Wren router
// with a BRI interface: data calls on one B channel only, and calls only inside a time window of
// the day. The answers go to the KVT settings, to the multilink flag of every BRI interface's PPP
// connection and to the router's time-range access-list service.
#pragma once

#include "Wizcore/TopicState.h"

class CCostControlTopic;
class CRouterData;
class CTimeRangeAccListService;

class CCostControl : public CTopicState {
public:
    // The router's time-range service, created when there is none. The failure of its creation.
    static HRESULT TimeRangeService(CRouterData& data, CTimeRangeAccListService** service);

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    // Forward with the window on: an invalid start or end marks its field (no help text) and the
    // page stays (1). Then multilink, the KVT settings and the time-range service.
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;
    // With the page marked skipped, the KVT window still goes into the time-range service.
    HRESULT IsSkippable(int* skippable) override;
    HRESULT OnSetStateUnskippable() override { return S_OK; }
    // 1 unless the router is a Wren router with a BRI interface.
    HRESULT OnOKToSkip() override;

private:
    CCostControlTopic* m_pPage = nullptr;
};
