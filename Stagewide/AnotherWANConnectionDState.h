// CAnotherWANConnectionDState: "SetupWAN\AnotherWANConnectionDState", after each connection folder.
// Yes on the last one adds a connection with its folder and a further page; No on an earlier one
// removes the connections after it with every reference to them. The last one is passed over
// while no further connection fits.
#pragma once

#include "Wizcore/TopicState.h"

class CAnotherWANConnectionDlg;

class CAnotherWANConnectionDState : public CTopicState {
public:
    HRESULT get_TaskListDlg(BSTR* text, int* isCurrent, int* completed) override;

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;

private:
    // 1 (pass over) when this is the last page and no further connection fits; else 0.
    HRESULT CheckSkip();
    bool IsLast();
    HRESULT AddConnection();
    HRESULT RemoveFollowingConnections();

    CAnotherWANConnectionDlg* m_pPage = nullptr;
    int m_maxFR = 0;
    int m_maxBRIPPP = 0;
    int m_maxWAN = 0;
    int m_maxISP = 0;
    int m_maxRCN = 0;
};
