// CSelectWANServicesDState: the state "SetupLayer3\SelectWANServicesDState" ("Type of
// Protocol/Services"): TCP/IP, IPX or both over the published WAN connection (and its ISDN
// backup). A router that routes IP alone, and a provider connection, get TCP/IP without the page.
// Leaving it forward broadcasts 21006 so that the addressing folders rebuild.
#pragma once

#include "Wizcore/TopicState.h"

class CLayer2Node;
class CSelectWANServicesTopic;

class CSelectWANServicesDState : public CTopicState {
public:
    CSelectWANServicesDState() { SetSkipName("TypeOfProtocolServices"); }

    // No entry (E_FAIL) while the skip test answers 1; E_INVALIDARG for a null argument.
    HRESULT get_TaskListDlg(BSTR* text, int* isCurrent, int* completed) override;

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    // Forward: neither protocol keeps the page (9543); then 21006 goes to the whole tree.
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;

private:
    // 1 when IP alone is routed or the connection goes to a provider; E_POINTER without model or
    // connection.
    HRESULT SkipTest();
    HRESULT Prepare();
    // The checks into the connection and its backup; 1 (with 9543) when neither is set.
    HRESULT Apply();
    void Routing(bool& ip, bool& ipx);

    CSelectWANServicesTopic* m_pPage = nullptr;
    CString m_title;
};
