// CFrameRelayDState: "SetupLayer12\FrameRelayDState": the DLCI of a Frame Relay connection,
// refused when another Frame Relay connection of the same interface uses it; stores the DLCI and
// the LMI type and takes back the test's result that the DLCI is not active.
#pragma once

#include "Stagelink/LinkPageState.h"

class CFrameRelayDlg;

class CFrameRelayDState : public CLinkPageState {
public:
    CFrameRelayDState() : CLinkPageState(5007, 9030, 9031) {}

    // The prompt string of a connection (5050 to 5056).
    static UINT PromptFor(CLayer2Node* node, int additional);

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT AppliesTest() override;
    HRESULT LoadPage() override;
    HRESULT SavePage() override;
    bool Claims(DWORD code) const override;
    // 511 for the interface's second connection.
    UINT BackPanelPicture(CLayer2Node* node, CInterface* itf) override;

private:
    CFrameRelayDlg* m_pPage = nullptr;
};

// The prompt of a page that names the connection's other end: base + 0 provider, + 1 corporate
// network, + 2 and + 3 router 1 to router 2 or 3, + 4 and + 5 routers 2 and 3 to router 1, + 6
// anything else.
UINT ConnectionPrompt(CLayer2Node* node, int additional, UINT base);
