/*
 * Fills the texts of the wizard's last page and tells in its help pane what a run left on the
 * router.
 */
#include "Stageverify/SetupCompletedDlg.h"

#include "Stageverify/NamedHelp.h"
#include "Widgetry/ResourceText.h"

#include <algorithm>
#include <cstdio>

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
    DisplayHelpText(kLeftHelp, 0, 0);
    // The first kLeftShown lines are copied and the rest only counted: 5 lines give 3 and a
    // closing line made with the number 2; 3 lines or fewer get no closing line.
    std::vector<std::string> shown(lines.begin(), lines.begin() + static_cast<long>(std::min(lines.size(), kLeftShown)));
    if (lines.size() > shown.size()) {
        char more[64] = "";
        std::snprintf(more, sizeof more, widgetry::LoadText(kMoreText).GetString(),
                      static_cast<int>(lines.size() - shown.size()));
        shown.emplace_back(more);
    }
    stageverify::ShowHelpNaming(HelpPane(), kLeftHelp, shown);
}
