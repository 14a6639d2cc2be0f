// CIPXD: the state "SetupLayer3\IPXD": the IPX network number (and on a LAN interface the frame
// type) of one connection, given its page by its parent (Layer3S) through ITLLayer3Page. A WAN
// connection to a new small-company network is passed over with the number "C0FFEE".
#pragma once

#include "Stagenet/Layer3Interfaces.h"
#include "Wizcore/TopicState.h"

class CIPXAddressTopic;
class CIPXNode;
class CLayer2Node;

class CIPXD : public CTopicState, public ITLLayer3Page {
public:
    BEGIN_INTERFACE_MAP(CIPXD)
    INTERFACE_ENTRY(ITLState)
    INTERFACE_ENTRY(ITLTaskList)
    INTERFACE_ENTRY(ITLLayer3Page)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    HRESULT SetPage(DWORD kind, CWizardTopic* page) override;
    HRESULT GetPage(CWizardTopic** page) override;
    HRESULT CreatePage(DWORD kind, CWizardTopic** page) override;

protected:
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    // Forward: a refused frame type is marked (9565) and the page goes on; a number that is not
    // valid IPX (9516), used by another IPX node (9564/9514) or refused by the node (9563/9513)
    // keeps the page. An unchanged number passes.
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    // A "skip" mark counts only while the node's data is complete.
    HRESULT IsSkippable(int* skippable) override;
    HRESULT OnRegisterStateForSkipping(BSTR* name, int* registered) override;
    HRESULT OnOKToSkip() override;
    HRESULT GetName(CString& name) override;
    // The archive record: the kind.
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;

private:
    CLayer2Node* Connection();
    CIPXNode* Node();
    void ChooseSkipName();
    void RefreshPicture();

    CIPXAddressTopic* m_pPage = nullptr;
    DWORD m_kind = 1;
};
