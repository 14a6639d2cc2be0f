// CPopupState: a state that shows a dialog over the wizard frame while it is current. A pop-up
// state either shows its dialog itself (CWizardFrame::PopUpWindow) or hands it to the base
// (SetPopupDialog), and then calls the base's OnEnterState; it ends with the base's OnExitState,
// which hides a handed dialog and keeps a *next the state has set.
#pragma once

#include "Wizcore/TrellanState.h"

class CDialog;

class CPopupState : public CTrellanState {
public:
    bool IsPoppedUp() const { return m_bPoppedUp; }
    // The dialog the base shows on entry and hides on exit (not owned; null: none).
    void SetPopupDialog(CDialog* dialog) { m_pDialog = dialog; }
    CDialog* GetPopupDialog() const { return m_pDialog; }

protected:
    // Marks the pop-up as up and shows a handed dialog over the frame (when there is a frame);
    // answers 0 and leaves *next alone.
    HRESULT OnEnterState(DWORD transitionFlags, ITLState** next) override;
    // Marks it as down and hides a handed dialog; answers 0 and leaves *next alone.
    HRESULT OnExitState(DWORD transitionFlags, ITLState** next) override;

private:
    bool m_bPoppedUp = false;
    CDialog* m_pDialog = nullptr;
};
