// CRCNTypeState: the state "SetupLayer3\RCNTypeState" ("Router Device Setup Method"): whether the
// router at the other end of the published corporate connection is set up with this product too.
// On a network of this product every corporate connection after the first is passed over as a
// new small-company network (node number 0 on the hub).
#pragma once

#include "Wizcore/TopicState.h"

class CRCNTypeTopic;

class CRCNTypeState : public CTopicState {
public:
    // E_INVALIDARG for a null argument; no entry (E_FAIL) while the skip test answers 1.
    HRESULT get_TaskListDlg(BSTR* text, int* isCurrent, int* completed) override;

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    // Forward: Yes makes the connection a new small-company network; No makes every connection of
    // every WAN interface being configured an existing corporate network.
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;

private:
    // 1: not asked (a provider connection, or decided by the network); E_POINTER without model or
    // connection.
    HRESULT SkipTest();

    CRCNTypeTopic* m_pPage = nullptr;
    CString m_title;
};
