// CExitConfirmDlg: the question before the wizard ends (template 2502): string 2511 when the
// setup is kept to come back to, 2512 when leaving keeps nothing, with the warning icon, Yes (IDOK)
// and No (IDCANCEL); No is the default button and has the focus.
#pragma once

#include "Window/Controls.h"
#include "Window/Dialog.h"

class CExitConfirmDlg : public CDialog {
public:
    static constexpr UINT kTemplateId = 2502;
    explicit CExitConfirmDlg(CWnd* parent = nullptr, bool kept = true);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    CButton m_yes;
    CButton m_no;
    CStatic m_text;
    CStatic m_icon;

private:
    bool m_kept;

protected:
    afx_msg void OnShowWindow(BOOL show, UINT status);
    DECLARE_MESSAGE_MAP()
};
