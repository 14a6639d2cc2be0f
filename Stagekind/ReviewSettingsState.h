// CReviewSettingsState: "SetupType\ReviewSettings": after a configuration file (not a template) was
// read, a pop-up offers to review the pages or to skip to the apply and test. Passed over in every
// other case and when entered from behind. The pop-up is destroyed on every exit.
#pragma once

#include "Wizcore/PopupState.h"

class ReviewSettingsDlg;

class CReviewSettingsState : public CPopupState {
public:
    ~CReviewSettingsState() override;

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
};
