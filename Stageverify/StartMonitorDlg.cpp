/*
 * Sets the page's help topics and turns its two radio buttons into a choice number and back.
 */
#include "Stageverify/StartMonitorDlg.h"

CStartMonitorDlg::CStartMonitorDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 5002;
}

BOOL CStartMonitorDlg::OnInitDialog()
{
    SetHelpID(9030);
    SetHelpID(kStartNow, 6017, 9031, 0);
    SetHelpID(kRunLater, 6018, 9032, 0);
    return CWizardTopic::OnInitDialog();
}

int CStartMonitorDlg::GetChoice() const
{
    if (!::IsWindow(m_hWnd))
        return -1;
    return IsDlgButtonChecked(kStartNow) ? 0 : 1;
}

void CStartMonitorDlg::SetChoice(int choice)
{
    // CheckRadioButton takes the lowest and highest id of the group, hence kRunLater (1023) before
    // kStartNow (1024).
    if (::IsWindow(m_hWnd))
        CheckRadioButton(kRunLater, kStartNow, choice == 0 ? kStartNow : kRunLater);
}
