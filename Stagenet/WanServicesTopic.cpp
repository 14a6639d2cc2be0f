/*
 * Works the page's controls by id; the check box and enabling calls first test that the page's
 * window exists, so before creation they change nothing and GetCheck answers false.
 */
#include "Stagenet/WanServicesTopic.h"

#include "Window/Controls.h"

CSelectWANServicesTopic::CSelectWANServicesTopic(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 2010;
}

BOOL CSelectWANServicesTopic::OnInitDialog()
{
    SetHelpID(kIp, 6511, 9541, kIpIndicator);
    SetHelpID(kIpx, 6512, 9542, kIpxIndicator);
    SetHelpID(9540);
    return CWizardTopic::OnInitDialog();
}

void CSelectWANServicesTopic::SetCheck(int id, bool on)
{
    if (::IsWindow(m_hWnd))
        CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
}

bool CSelectWANServicesTopic::GetCheck(int id) { return ::IsWindow(m_hWnd) && IsDlgButtonChecked(id) == BST_CHECKED; }

void CSelectWANServicesTopic::Enable(int id, bool enable)
{
    // A null item covers both a page without a window and an id that is not on it.
    if (CWnd* item = ::IsWindow(m_hWnd) ? GetDlgItem(id) : nullptr)
        item->EnableWindow(enable ? TRUE : FALSE);
}

void CSelectWANServicesTopic::ClearIndicators()
{
    ClearErrorIndicatorRaw(kIpIndicator);
    ClearErrorIndicatorRaw(kIpxIndicator);
}
