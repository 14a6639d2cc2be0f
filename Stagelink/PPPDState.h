// CPPPDState: "SetupLayer12\PPPDState": the PPP authentication of a PPP connection (user name,
// password used as CHAP secret and PAP password, central router name), checked against the other
// PPP connections of the router; takes back a failed PPP test. The password is wiped from every
// buffer the state reads it into.
#pragma once

#include "Stagelink/LinkPageState.h"

class CPPPDlg;
class CRouterData;

class CPPPDState : public CLinkPageState {
public:
    CPPPDState() : CLinkPageState(5006, 9039, 9040) {}

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT AppliesTest() override;
    HRESULT LoadPage() override;
    HRESULT SavePage() override;
    bool Claims(DWORD code) const override;

private:
    // The page's connection picture from the router's first two destinations and this one's.
    void ShowConnections(CRouterData* data, DEST_TYPE own);

    CPPPDlg* m_pPage = nullptr;
};
