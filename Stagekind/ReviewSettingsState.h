// CReviewSettingsState: "SetupType\ReviewSettings": after a configuration file (not a template) was
// read, a pop-up offers to review the pages or to skip to the apply and test. Passed over in every
// other case and when entered from behind. The pop-up is destroyed on every exit.
#pragma once

#include "Wizcore/PopupState.h"

class ReviewSettingsDlg;

class CReviewSettingsState : public CPopupState {
public:
    ~CReviewSettingsState() override;
    // The pop-up while it is shown, else null.
    ReviewSettingsDlg* Dialog() const { return m_pDialog; }

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override
    {
        text = "";
        return E_FAIL;
    }
    HRESULT OnOKToSkip() override;

private:
    void DestroyDialog();

    ReviewSettingsDlg* m_pDialog = nullptr;
    // A pop-up whose button moved the wizard on is destroyed at once but freed only later: its
    // handler is still running when the state is left.
    ReviewSettingsDlg* m_pRetired = nullptr;
};
