// CExitConfirmDlg: the question before the wizard ends (template 2502): string 2511 with the
// warning icon, Yes (IDOK) and No (IDCANCEL); No is the default button and has the focus.
#pragma once

#include "Window/Controls.h"
#include "Window/Dialog.h"

class CExitConfirmDlg : public CDialog {
public:
    static constexpr UINT kTemplateId = 2502;
    explicit CExitConfirmDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    CButton m_yes;
    CButton m_no;
    CStatic m_text;
    CStatic m_icon;

protected:
    afx_msg void OnShowWindow(BOOL show, UINT status);
    DECLARE_MESSAGE_MAP()
};
