/*
 * Shows how much of a budget of seconds is used and sends kProgressTimeout when none is left.
 * SetRange must come first, as it starts the countdown that Tick reads.
 */
#include "Stagereach/ErasingConfigDlg.h"

#include "Parcelo/MessageTarget.h"
#include "Widgetry/WizardTopic.h"
#include "Window/Controls.h"

inline constexpr DWORD kProgressTimeout = 500012;  // MT_PROGRESS_TIMEOUT

BEGIN_MESSAGE_MAP(CErasingConfigDlg, CDialog)
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CErasingConfigDlg::CErasingConfigDlg(CWnd* parent)
{
    Create(IDD, parent);
}

CErasingConfigDlg::~CErasingConfigDlg()
{
    // Destroyed here because the window must not outlive the object that handles its messages.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CErasingConfigDlg::OnSetCursor(CWnd*, UINT, UINT)
{
    return TRUE;  // the wait cursor stays
}

HRESULT CErasingConfigDlg::SetRange(int total, int step)
{
    if (total < 1 || step < 1 || step > total)
        return E_INVALIDARG;
    m_nTotal = total;
    m_nStep = step;
    m_nRemaining = total;
    // The countdown starts even without a window; only the display is left out.
    m_budget.Start(total);
    if (CWnd* bar = ::IsWindow(m_hWnd) ? GetDlgItem(kBar) : nullptr) {
        bar->SendMessage(PBM_SETRANGE32, 0, total);
        bar->SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step), 0);
        bar->SendMessage(PBM_SETPOS, 0, 0);
    }
    if (::IsWindow(m_hWnd))
        CWizardTopic::SetRemainingString(this, nullptr, m_nRemaining, kTime);
    return S_OK;
}

HRESULT CErasingConfigDlg::Tick()
{
    // After the budget has reached 0 further ticks end here, so the timeout is sent once per
    // SetRange.
    if (m_nRemaining == 0)
        return S_OK;
    // the time really left, however late the tick comes
    m_nRemaining = m_budget.Left();
    // The bar shows time used: with a total of 120 and 45 left it stands at 75.
    if (CWnd* bar = ::IsWindow(m_hWnd) ? GetDlgItem(kBar) : nullptr)
        bar->SendMessage(PBM_SETPOS, static_cast<WPARAM>(m_nTotal - m_nRemaining), 0);
    if (::IsWindow(m_hWnd))
        CWizardTopic::SetRemainingString(this, nullptr, m_nRemaining, kTime);
    if (m_nRemaining == 0)
        CMessageTarget::SendMessageEx("ErasingConfigDlg", __LINE__, kProgressTimeout, 0, 0);
    return S_OK;
}
