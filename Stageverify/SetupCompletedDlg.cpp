#include "Stageverify/SetupCompletedDlg.h"

#include "Stageverify/NamedHelp.h"

CSetupCompletedDlg::CSetupCompletedDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 5003;
}

void CSetupCompletedDlg::SetLine(int id, const CString& text)
{
    if (::IsWindow(m_hWnd))
        SetDlgItemText(id, text.GetString());
}

CString CSetupCompletedDlg::GetLine(int id) const
{
    CString text;
    if (CWnd* control = ::IsWindow(m_hWnd) ? GetDlgItem(id) : nullptr)
        control->GetWindowText(text);
    return text;
}

void CSetupCompletedDlg::ShowLeft(const std::vector<std::string>& lines)
{
    DisplayHelpText(kLeftHelp, 1, 0);
    stageverify::ShowHelpNaming(HelpPane(), kLeftHelp, lines);
}
