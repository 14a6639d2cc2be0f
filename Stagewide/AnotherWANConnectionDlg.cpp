/*
 * Shows the No and Yes radio buttons and turns them into a BOOL for the state that owns the page.
 * Both accessors check that the window and its controls exist, so calls made before creation fail
 * cleanly.
 */
#include "Stagewide/AnotherWANConnectionDlg.h"

CAnotherWANConnectionDlg::CAnotherWANConnectionDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 2019;
}

BOOL CAnotherWANConnectionDlg::OnInitDialog()
{
    SetHelpID(7520);
    SetHelpID(kNo, 4516, 7521, -1);
    SetHelpID(kYes, 4517, 7522, -1);
    CWizardTopic::OnInitDialog();
    return TRUE;
}

HRESULT CAnotherWANConnectionDlg::SetYes(BOOL yes)
{
    if (!::IsWindow(m_hWnd) || !GetDlgItem(kNo) || !GetDlgItem(kYes))
        return E_FAIL;
    // Clears the whole id range from kNo to kYes before checking one, so the two ids must stay in
    // ascending order.
    CheckRadioButton(kNo, kYes, yes ? kYes : kNo);
    return S_OK;
}

HRESULT CAnotherWANConnectionDlg::GetYes(BOOL* yes)
{
    if (yes == nullptr)
        return E_POINTER;
    if (!::IsWindow(m_hWnd) || !GetDlgItem(kYes))
        return E_FAIL;
    *yes = IsDlgButtonChecked(kYes) ? TRUE : FALSE;
    return S_OK;
}
