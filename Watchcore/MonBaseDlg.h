// CMonBaseDlg: the base of every monitor dialog and page. Modal dialogs run through the main
// frame's pop-up list (so the monitor can end every open pop-up at once); tooltips come from a
// table; groups of controls switch on and off from a list; Enter and Esc do nothing unless
// allowed; WM_MON_FORCE_CLOSE ends the dialog with IDCANCEL.
#pragma once

#include "Window/Dialog.h"
#include "Window/ToolTipCtrl.h"

#include <memory>

struct _TIPS {
    UINT controlId;  // 0 ends a table
    UINT stringId;
};

class CMonBaseDlg : public CDialog {
public:
    // Makes the monitor's resource module current before the template is loaded.
    CMonBaseDlg(UINT templateId, CWnd* parent);
    ~CMonBaseDlg() override;

    INT_PTR DoModal() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    void SetToolTips(HINSTANCE module, const _TIPS tips[]);
    void AddToolTip(CWnd* control, HINSTANCE module, UINT stringId);
    void EnableControls(const UINT ids[], BOOL enable);
    // The remaining time into a control ("%d Seconds Remaining" and its minute forms).
    void SetRemainingString(int seconds, int controlId);
    virtual void SetHelpID(UINT) {}
    virtual void GetHelpID(UINT&) {}

    CToolTipCtrl* ToolTips() { return m_pTips.get(); }

protected:
    afx_msg LRESULT OnForceClose(WPARAM, LPARAM);
    afx_msg void OnDestroy();
    // WM_HELP with the context of the control, else the dialog's default.
    BOOL ShowHelp(HELPINFO* info, UINT defaultId);
    DECLARE_MESSAGE_MAP()

    BOOL m_bAllowOK = FALSE;
    BOOL m_bAllowCancel = FALSE;

private:
    std::unique_ptr<CToolTipCtrl> m_pTips;
};

// The remaining-time text of SetRemainingString (exposed for the tests).
CString RemainingText(int seconds);
