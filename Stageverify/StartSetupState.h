// CStartSetupState: the pop-up before anything is sent to the router ("SetupTest\StartSetup"),
// asking whether the setup is tested afterwards. Its answer becomes the router data's skip-all-
// tests flag. Passed over for a file target, a configuration template or the wizard flags that
// skip the choice (then the flag follows skip-to-setup-and-test), and when arriving backwards.
// Skip name "StartRouterSetup".
#pragma once

#include "Wizcore/PopupState.h"

class CStartSetupDlg;

class CStartSetupState : public CPopupState {
public:
    ~CStartSetupState() override;
    CStartSetupDlg* Dialog() const { return m_pDlg; }

protected:
    // Loads the skip name (string 9024).
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    // Records the visit; a choice made with the buttons goes into the flags; closes the pop-up.
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnOKToSkip() override;

private:
    void CloseDialog();

    CStartSetupDlg* m_pDlg = nullptr;
};
