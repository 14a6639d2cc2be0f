// CSetupCompletedDlg: the last page of the wizard (template 3804): what was done and what the user
// can do next.
#pragma once

#include "Widgetry/WizardTopic.h"

class CSetupCompletedDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3804;
    static constexpr int kPicture = 1029, kDone = 1006, kAnother = 1043, kRouterLine = 1044, kOthers = 1045;

    explicit CSetupCompletedDlg(CWnd* parent);

    void SetLine(int id, const CString& text);
    CString GetLine(int id) const;
};
