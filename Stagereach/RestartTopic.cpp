/*
 * Runs the restart page in two forms: the template's question with its two choices, or a text for
 * a change made at once with the choices hidden. OnInitDialog saves the template's text so that
 * ShowChangeNow can switch back to it. The manual change is kept only in its control, from which
 * ManualChange reads it.
 */
#include "Stagereach/RestartTopic.h"

#include "Widgetry/ResourceText.h"
#include "Window/Controls.h"

CRestartTopic::CRestartTopic(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
}

BOOL CRestartTopic::OnInitDialog()
{
    SetHelpID(2220);
    SetHelpID(kRestart, 3509, 2221, -1);
    SetHelpID(kLater, 3510, 2222, -1);
    CWizardTopic::OnInitDialog();
    if (CWnd* text = GetDlgItem(kText))
        text->GetWindowText(m_restartText);
    ShowManualChange("");
    return TRUE;
}

void CRestartTopic::ShowChangeNow(bool changeNow)
{
    if (!::IsWindow(m_hWnd))
        return;
    if (CWnd* text = GetDlgItem(kText))
        text->SetWindowText(changeNow ? widgetry::LoadText(kChangeNowText) : m_restartText);
    for (int id : {kRestart, kLater})
        if (CWnd* choice = GetDlgItem(id))
            choice->ShowWindow(changeNow ? SW_HIDE : SW_SHOW);
}

// Only a checked kLater gives 1; with neither button checked the answer is 0.
HRESULT CRestartTopic::GetChoice(int* choice)
{
    if (!choice)
        return E_POINTER;
    if (!::IsWindow(m_hWnd))
        return E_FAIL;
    *choice = IsDlgButtonChecked(kLater) == BST_CHECKED ? 1 : 0;
    return S_OK;
}

HRESULT CRestartTopic::SetChoice(int choice)
{
    if (!::IsWindow(m_hWnd))
        return E_FAIL;
    // Clears every button from the first id to the last before checking one, so the two ids must
    // stay next to each other.
    CheckRadioButton(kRestart, kLater, choice ? kLater : kRestart);
    return S_OK;
}

void CRestartTopic::ShowManualChange(const CString& text)
{
    if (CWnd* w = ::IsWindow(m_hWnd) ? GetDlgItem(kManual) : nullptr) {
        w->SetWindowText(text);
        w->ShowWindow(text.IsEmpty() ? SW_HIDE : SW_SHOW);
    }
}

CString CRestartTopic::ManualChange()
{
    CString text;
    if (CWnd* w = ::IsWindow(m_hWnd) ? GetDlgItem(kManual) : nullptr)
        w->GetWindowText(text);
    return text;
}
