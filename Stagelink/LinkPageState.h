// CLinkPageState: the common ground of the line and link pages of one WAN connection: the
// connection (STATE_DATA_LAYER2_NODE of the enclosing connection folder), its interface and line,
// the page's title, skip names by destination, results claimed back from the tests, and the
// forward-exit convention (checks only when moving forward without the no-check bit).
#pragma once

#include "Devstore/BRILine.h"
#include "Devstore/Interface.h"
#include "Devstore/InterfaceTypes.h"
#include "Devstore/Layer2Node.h"
#include "Platform/CString.h"
#include "Wizcore/TopicState.h"

class CBRILine;
class CWizardTopic;

class CLinkPageState : public CTopicState {
public:
    // The remembered claimed code (0: none).
    DWORD ClaimedCode() const { return m_claimed; }

protected:
    // titleId: the title string; ispSkip, rcnSkip: skip-name strings (0: none).
    CLinkPageState(UINT titleId, UINT ispSkip, UINT rcnSkip) : m_titleId(titleId), m_ispSkip(ispSkip), m_rcnSkip(rcnSkip) {}

    // The connection; E_POINTER when the folder published none.
    HRESULT Connection(CLayer2Node*& node);
    HRESULT ConnectionInterface(CLayer2Node*& node, CInterface*& itf, INTERFACE_TYPE& kind);
    // The ISDN line of the connection's BRI interface; E_FAIL for another interface.
    HRESULT Line(CBRILine*& line);

    // 1: the state does not apply; 0: it does; or an error.
    virtual HRESULT AppliesTest() = 0;
    // Fills the page from the model (also shows the claimed code's marks). 0 or an error.
    virtual HRESULT LoadPage() = 0;
    // Checks and stores the page on a forward exit: 0 leave, 1 stay, or an error.
    virtual HRESULT SavePage() = 0;
    // The codes this page takes back from the tests.
    virtual bool Claims(DWORD) const { return false; }
    // Whether a claimed code stays when the page is left without its checks (Back): the page
    // shows it again when the user returns.
    virtual bool KeepsClaimOnBack() const { return false; }
    // Whether a save that stays on the page (1) still ticks the page's task-list entry: the
    // choice was answered, only not taken for the connection.
    virtual bool CompletesOnStay() const { return false; }
    // The package's picture of the connection's port on the router's back panel (503 or 511).
    virtual UINT BackPanelPicture(CLayer2Node* node, CInterface* itf);

    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT OnOKToSkip() override { return AppliesTest(); }
    HRESULT IsSkippable(int* skippable) override;
    HRESULT OnRegisterStateForSkipping(BSTR* name, int* registered) override;
    HRESULT OnSetStateUnskippable() override;

    // Marks a field (with focus when asked) and shows help as an error; the failure of either, else 1.
    HRESULT Refuse(int control, UINT help, bool focus = true);
    HRESULT Mark(int control, bool focus);
    // Shows help as an error text; its failure, else 1.
    HRESULT ShowError(UINT help);
    void ForgetClaim() { m_claimed = 0; }
    // A claim query passes the address of the asking state's slot; a test report of the router
    // with the same code passes the tested connection. True for a connection of the model (the
    // pointer is only compared, never followed).
    bool IsTestReport(LPARAM param);
    void RememberClaim(DWORD code) { m_claimed = code; }
    // Re-creates the connection as a node of type with every reference moved to it
    // (CLayer2Replace), publishes the new node to the connection folder (three levels up, or the
    // highest state there is) and broadcasts MT_STATE_REBUILD from the root. The failure of the
    // re-creation (nothing changed then).
    HRESULT ReplaceConnection(CLayer2Node* node, LAYER_2_TYPE type);
    // The link folder's STATE_DATA_ENCAPSULATION_UNKNOWN.
    HRESULT SetEncapsulationUnknown(bool unknown);

    // Shows the back-panel picture (control 1047) of the connection's port, or hides it when the
    // package has none.
    void ShowBackPanel();

private:
    // Picks the skip name by the connection's destination (other destinations keep the last).
    void ChooseSkipName();

    UINT m_titleId;
    UINT m_ispSkip;
    UINT m_rcnSkip;
    DWORD m_claimed = 0;
};
