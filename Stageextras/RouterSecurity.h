// CRouterSecurity: the state "SetupMisc\RouterSecurity" of the family wizard: the router's host
// name, login password and enable password, checked and stored in the router data. Leaving it
// forward outside demo mode also makes the virtual terminal lines log in with the router's local
// accounts. The router name cannot be changed while a BRI interface carries two or more
// connections and one of them is a PPP connection with a central router's name.
#pragma once

#include "Wizcore/TopicState.h"

class CRouterSecurityDlg;

class CRouterSecurity : public CTopicState {
protected:
    // Creates the page (GetWizardFrame's failure; E_OUTOFMEMORY); 0.
    HRESULT OnInit(DWORD initFlags) override;
    // Fills the page from the router data, locks the router name as above and shows the page. 1
    // (pass over) never happens: the page always applies.
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    // Forward: the checks in order (name empty 8514, refused 8515; password empty 8516, refused
    // 8517; enable password empty 8518, refused 8519), the first failing one marking its field and
    // showing its help as an error, answering 1 (stay) with nothing stored; then stores the three,
    // answers 1 with 8528 on the name when a PPP connection's central name is the router name, and
    // sets the VTY lines' login type to 3. E_FAIL when the page cannot be read. With a template
    // the page stands alone in its folder: forward it names "SetupTest\SetupTestSS" in *next,
    // backward "SetupType\QueryModel".
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;
    HRESULT OnOKToSkip() override { return 0; }

private:
    // 1 when the BRI interface's connections lock the router name.
    static bool NameLocked(CRouterData& data);
    // Marks the field, shows the help as an error; answers the failure of either, else 1.
    HRESULT Refuse(int control, UINT help);

    CRouterSecurityDlg* m_pPage = nullptr;
};
