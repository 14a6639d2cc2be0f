/*
 * Runs a countdown in a window that opens folded and stops it when a result is shown. OnInitDialog
 * records the full layout, shrinks the window, then starts the budget and a one-second timer.
 * OnTimer redraws from the budget, not from a count of ticks, and calls ShowProblem itself when
 * nothing is left. ShowProblem and ShowPassed set m_finished, after which ticks are ignored
 * although the timer runs until OnDestroy.
 */
#include "Stageverify/TestConnectionDlg.h"

#include "Parcelo/MessageTarget.h"
#include "Stageverify/SuccessMessages.h"
#include "Widgetry/ResourceText.h"
#include "Widgetry/RtfBufManList.h"
#include "Widgetry/WizardTopic.h"

#include <string>

namespace {

// "%d commands sent; the router still answers."
constexpr UINT kCommandsSentText = 6050;

}  // namespace

BEGIN_MESSAGE_MAP(CTestConnectionDlg, CDialog)
    ON_WM_TIMER()
    ON_BN_CLICKED(kClose, OnClose)
    ON_WM_DESTROY()
    ON_WM_MOVE()
END_MESSAGE_MAP()

CTestConnectionDlg::CTestConnectionDlg(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CTestConnectionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    // The full rectangle is taken before folding, since Unfold and OnMove restore the size from
    // it.
    GetWindowRect(&m_fullWindow);
    CWnd* close = GetDlgItem(kClose);
    CWnd* group = GetDlgItem(kTroubleGroup);
    if (close && group) {
        close->GetWindowRect(&m_closeAt);
        ScreenToClient(&m_closeAt);
        CRect groupAt;
        group->GetWindowRect(&groupAt);
        ScreenToClient(&groupAt);
        // Folded: the button where the troubleshooting group starts, the window ending below it.
        close->MoveWindow(m_closeAt.left, groupAt.top, m_closeAt.Width(), m_closeAt.Height());
        CRect closeScreen;
        close->GetWindowRect(&closeScreen);
        // The new height runs from the window's top to 10 pixels below the moved button, in screen
        // coordinates: top 100 and button bottom 330 give 330 + 10 - 100 = 240.
        MoveWindow(m_fullWindow.left, m_fullWindow.top, m_fullWindow.Width(),
                   closeScreen.bottom + 10 - m_fullWindow.top);
        group->ShowWindow(SW_HIDE);
    }
    if (CWnd* area = GetDlgItem(kHelpArea)) {
        // The template control only marks the place: its rectangle is handed to m_problem, which
        // stays hidden until there is a problem to show.
        CRect r;
        area->GetWindowRect(&r);
        ScreenToClient(&r);
        area->ShowWindow(SW_HIDE);
        m_problem.Init(&r, this);
        m_problem.ShowWindow(SW_HIDE);
    }
    m_bar.SubclassDlgItem(kBar, this);
    m_bar.SetRange32(0, kLimitSeconds);
    m_bar.SetStep(1);
    m_limit.Start(kLimitSeconds);
    SetTimer(kTimer, 1000);
    GetDlgItem(kTimeLeft)->ShowWindow(SW_SHOW);
    SetDlgItemText(kStatus, widgetry::LoadText(9066).GetString());
    return TRUE;
}

void CTestConnectionDlg::OnTimer(UINT_PTR id)
{
    if (id != kTimer || m_finished)
        return;
    // the time really left, however late the timer comes; a router that keeps answering renews it,
    // and the time is then no bound: the commands sent are told instead
    m_limit.Renew();
    const int remaining = m_limit.Left();
    // Progress is derived from the time left: 540 seconds left of 600 puts the bar at 60. When the
    // budget is renewed the time left grows, so the bar can move back.
    m_elapsed = kLimitSeconds - remaining;
    m_bar.SetPos(m_elapsed);
    if (m_limit.Renewed()) {
        m_time.Show(this, true);
        SetDlgItemText(kTimeLeft, widgetry::FillText(widgetry::LoadText(kCommandsSentText),
                                                     {std::to_string(m_limit.CommandsSent())}));
    } else {
        CWizardTopic::SetRemainingString(this, nullptr, remaining, kTimeLeft);
    }
    // This is reached with 0 seconds left, and ShowProblem sets m_finished, so the timeout is
    // reported once.
    if (m_elapsed >= kLimitSeconds)
        ShowProblem(10150, 0);
}

void CTestConnectionDlg::Unfold()
{
    if (m_fullWindow.Width() > 0) {
        CRect now;
        GetWindowRect(&now);
        // Only the size is restored; the corner is read afresh because the user may have moved the
        // folded window.
        MoveWindow(now.left, now.top, m_fullWindow.Width(), m_fullWindow.Height());
    }
    if (CWnd* close = GetDlgItem(kClose); close && m_closeAt.Width() > 0)
        close->MoveWindow(&m_closeAt);
}

void CTestConnectionDlg::ShowProblem(UINT helpTextId, int kind)
{
    m_finished = true;
    m_time.Show(this, false);
    Unfold();
    m_bar.SetPos(kLimitSeconds);
    SetDlgItemText(kStatus, widgetry::LoadText(3778).GetString());
    GetDlgItem(kTroubleGroup)->ShowWindow(SW_SHOW);
    GetDlgItem(kTimeLeft)->ShowWindow(SW_HIDE);
    // The view exists only if the template had the help area; without it the status text alone
    // tells of the problem.
    if (::IsWindow(m_problem.m_hWnd)) {
        m_problem.SetBackgroundColor(FALSE, kind == 1 ? RGB(204, 235, 255) : RGB(255, 255, 204));
        CRtfBufManList::SetRtfBuffer(&m_problem, helpTextId);
        m_problem.ShowWindow(SW_SHOW);
    }
}

void CTestConnectionDlg::ShowPassed()
{
    m_time.Show(this, false);
    GetDlgItem(kTimeLeft)->ShowWindow(SW_HIDE);
    m_finished = true;
    m_bar.SetPos(kLimitSeconds);
    SetDlgItemText(kStatus, widgetry::LoadText(3777).GetString());
    SetDlgItemText(kClose, widgetry::LoadText(3776).GetString());
}

void CTestConnectionDlg::OnClose()
{
    // The cancel message goes out on every close, even after a result, and before EndDialog, while
    // the dialog is still there for whoever handles it.
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_TESTDLG_CANCEL, 0, 0);
    EndDialog(IDOK);
}

void CTestConnectionDlg::OnDestroy()
{
    KillTimer(kTimer);
    Default();
}

void CTestConnectionDlg::OnMove(int x, int y)
{
    CDialog::OnMove(x, y);
    if (!m_finished || m_fullWindow.Height() <= 0)
        return;
    CRect now;
    GetWindowRect(&now);
    // MoveWindow can bring another move message; the height then equals the full height, so this
    // test ends the repetition.
    if (now.Height() < m_fullWindow.Height())
        MoveWindow(now.left, now.top, m_fullWindow.Width(), m_fullWindow.Height());
}
