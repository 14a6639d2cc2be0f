// CRCNNodeNumberState: the state "SetupLayer3\RCNNodeNumberState" ("Router Selection"): which of
// the three routers of a small-company network this one is. Asked only on the first WAN
// connection of a new network; other connections get node number 0.
#pragma once

#include "Wizcore/TopicState.h"

class CRCNNodeNumberTopic;

class CRCNNodeNumberState : public CTopicState {
public:
    HRESULT get_TaskListDlg(BSTR* text, int* isCurrent, int* completed) override;

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    // Forward: no choice keeps the page (9543); else the connection's node number.
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;

private:
    HRESULT SkipTest();

    CRCNNodeNumberTopic* m_pPage = nullptr;
    CString m_title;
};
