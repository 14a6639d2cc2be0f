/*
 * Drives a countdown display that decides nothing itself. Start sets the budget, bar and text,
 * each Step rereads the clock and redraws, and both running out and the Stop button only send a
 * message for the owning state to act on. Start must come before Step, which does nothing while no
 * time is left.
 */
#include "Stagelink/AutoDetectingDlg.h"

#include "Parcelo/MessageTarget.h"
#include "Stagelink/LinkCodes.h"
#include "Widgetry/WizardTopic.h"
#include "Window/Controls.h"

BEGIN_MESSAGE_MAP(CAutoDetectingDlg, CDialog)
ON_BN_CLICKED(CAutoDetectingDlg::kStop, OnStop)
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

BOOL CAutoDetectingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_total = m_step = m_remaining = 0;
    return TRUE;
}

HRESULT CAutoDetectingDlg::Start(int total, int step)
{
    if (total <= 0 || step <= 0 || step > total)
        return E_INVALIDARG;
    m_total = m_remaining = total;
    m_step = step;
    m_budget.Start(total);
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(kProgress))) {
        bar->SetRange32(0, total);
        bar->SetStep(step);
        bar->SetPos(0);
    }
    return CWizardTopic::SetRemainingString(this, nullptr, m_remaining, kRemaining);
}

HRESULT CAutoDetectingDlg::Step()
{
    // Zero means not started or already expired, so the time-out message goes out once per Start.
    if (m_remaining == 0)
        return 0;
    // the time really left, however late the step comes
    m_remaining = m_budget.Left();
    // With a total of 720 and 700 left, the bar stands at 20.
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(kProgress)))
        bar->SetPos(m_total - m_remaining);
    const HRESULT hr = CWizardTopic::SetRemainingString(this, nullptr, m_remaining, kRemaining);
    if (m_remaining == 0)
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_AUTODETECT_TIMEOUT, 0, 0);
    return hr;
}

HRESULT CAutoDetectingDlg::EnableStop(BOOL enable)
{
    if (CWnd* stop = GetDlgItem(kStop))
        stop->EnableWindow(enable);
    return 0;
}

void CAutoDetectingDlg::OnStop()
{
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_AUTODETECT_STOP, 0, 0);
}

BOOL CAutoDetectingDlg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    // TRUE ends the handling here, so the default code can't replace the wait cursor.
    if (m_busy)
        return TRUE;
    return CDialog::OnSetCursor(wnd, hitTest, message);
}
