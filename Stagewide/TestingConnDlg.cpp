/*
 * Shows the progress of a connection test in a pop-up and leaves the decisions to the state that
 * owns it. Start arms the time budget, Tick then moves the bar, the time text and the picture, and
 * Complete switches Tick over to the closing frames. A zero m_remaining makes an ordinary tick do
 * nothing, which is how Reset, WaitForStart and PuttingBack keep the countdown quiet. Button
 * clicks and the end of the budget leave as messages.
 */
#include "Stagewide/TestingConnDlg.h"

#include "Parcelo/MessageTarget.h"
#include "Platform/Resource.h"
#include "Widgetry/ResourceText.h"
#include "Widgetry/WizardTopic.h"
#include "Window/Controls.h"
#include "Window/Gdi.h"
#include "Window/Resources.h"

#include <algorithm>
#include <string>

namespace {

// TestingConnPState.cpp repeats these three numbers; they must stay equal there, or its OnMessage
// no longer recognises the clicks and the timeout.
constexpr DWORD MT_TESTDLG_SKIP = 500009;
constexpr DWORD MT_TESTDLG_CANCEL = 500010;
constexpr DWORD MT_PROGRESS_TIMEOUT = 500012;
// "Max: %s" of the time left; "%d commands sent; the router still answers."
constexpr UINT kMaxText = 4542, kCommandsSentText = 4543;
// "Putting back the settings the test changed on the router."
constexpr UINT kPuttingBackText = 4558;

}  // namespace

BEGIN_MESSAGE_MAP(CTestingConnDlg, CDialog)
ON_BN_CLICKED(CTestingConnDlg::kStop, OnStop)
ON_BN_CLICKED(CTestingConnDlg::kSkipAll, OnSkipAll)
END_MESSAGE_MAP()

CTestingConnDlg::~CTestingConnDlg()
{
    if (m_bitmap)
        ::DeleteObject(m_bitmap);
}

BOOL CTestingConnDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_total = m_step = m_remaining = 0;
    m_frame = 0;
    m_row = 3;
    m_fastForward = m_completing = false;
    SetStatusText(4530);
    ShowFrame();
    return TRUE;
}

UINT CTestingConnDlg::FrameBitmap() const
{
    // Each row owns 13 consecutive bitmaps, so row 2, frame 4 gives 3505 + 26 + 4 = 3535. Anything
    // out of range falls back to 3544, which is row 3, frame 0; m_frame does reach 13 once the
    // closing frames are through.
    if (m_row < 0 || m_row > 3 || m_frame < 0 || m_frame > kLastFrame)
        return 3544;
    return static_cast<UINT>(3505 + 13 * m_row + m_frame);
}

HRESULT CTestingConnDlg::ShowFrame()
{
    auto* picture = static_cast<CStatic*>(GetDlgItem(kAnimation));
    HBITMAP bitmap = ::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(FrameBitmap()));
    if (!picture || !bitmap) {
        if (bitmap)
            ::DeleteObject(bitmap);
        return E_FAIL;
    }
    // The control gets the new bitmap before the old one is deleted, so it never shows a dead
    // handle. The dialog owns the one in m_bitmap.
    picture->SetBitmap(bitmap);
    if (m_bitmap)
        ::DeleteObject(m_bitmap);
    m_bitmap = bitmap;
    return S_OK;
}

HRESULT CTestingConnDlg::SetStatusText(UINT id)
{
    CWnd* status = GetDlgItem(kStatus);
    if (!status)
        return E_FAIL;
    const CString text = widgetry::LoadText(id);
    if (!text.IsEmpty())
        status->SetWindowText(text);
    return S_OK;
}

// The budget is the longest the test may take while the router is quiet: the time left is shown as an
// upper bound until the router's answers renew it.
void CTestingConnDlg::ShowRemaining(int seconds)
{
    if (m_budget.Renewed()) {
        SetDlgItemText(kRemaining,
                       widgetry::FillText(widgetry::LoadText(kCommandsSentText), {std::to_string(m_budget.CommandsSent())}));
        return;
    }
    if (FAILED(CWizardTopic::SetRemainingString(this, nullptr, seconds, kRemaining)) || seconds <= 0)
        return;
    // SetRemainingString has just written the plain time into the control; it is read back and
    // wrapped in the "Max" text. At 0 the plain text stays.
    CString text;
    GetDlgItemText(kRemaining, text);
    SetDlgItemText(kRemaining, widgetry::FillText(widgetry::LoadText(kMaxText), {text.Str()}));
}

HRESULT CTestingConnDlg::Start(int totalSeconds, int stepSeconds)
{
    // Must run before the budget starts, because Reset stops it; it also gives back the buttons
    // that PuttingBack disabled.
    if (m_puttingBack)
        Reset();
    m_frame = 0;
    m_fastForward = m_completing = false;
    m_closing = 0;
    if (totalSeconds <= 0 || stepSeconds <= 0 || totalSeconds < stepSeconds)
        return E_INVALIDARG;
    const HRESULT shown = ShowFrame();
    m_total = m_remaining = totalSeconds;
    m_step = stepSeconds;
    m_budget.Start(totalSeconds);
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(kProgress))) {
        // The bar counts seconds, so its position is the time used: with 120 in total and 90 left
        // it stands at 30.
        bar->SetRange32(0, totalSeconds);
        bar->SetStep(stepSeconds);
        bar->SetPos(0);
    }
    ShowRemaining(m_remaining);
    SetStatusText(4530);
    SetButtonText(kStop, 4551);
    return shown;
}

HRESULT CTestingConnDlg::WaitForStart()
{
    Reset();
    // no test runs: no time is counted
    SetDlgItemText(kRemaining, "");
    SetButtonText(kStop, 4550);
    return SetStatusText(4552);
}

void CTestingConnDlg::SetButtonText(int id, UINT text)
{
    CWnd* button = GetDlgItem(id);
    const CString caption = widgetry::LoadText(text);
    if (button && !caption.IsEmpty())
        button->SetWindowText(caption);
}

void CTestingConnDlg::StepProgress()
{
    // the time really left, however late the tick comes
    m_remaining = m_budget.Left();
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(kProgress)))
        bar->SetPos(m_total - m_remaining);
    ShowRemaining(m_remaining);
}

HRESULT CTestingConnDlg::Tick()
{
    // No timeout can be sent from this branch. Completed at frame 10, the dialog shows 10, 11 and
    // 12 on three ticks, the last also setting the final text; the fourth tick lowers m_closing to
    // 1 and the fifth returns S_FALSE.
    if (m_completing) {
        if (m_frame <= kLastFrame) {
            ShowFrame();
            ++m_frame;
            if (m_remaining > 0)
                StepProgress();
            if (m_frame > kLastFrame) {
                SetStatusText(4531);
                m_remaining = 0;
                m_budget.Stop();
                if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(kProgress)))
                    bar->SetPos(m_total);
                ShowRemaining(0);
                m_closing = kClosingTicks;
            }
            return S_OK;
        }
        if (m_closing > 0 && --m_closing > 0)
            return S_OK;
        m_completing = false;
        return S_FALSE;
    }
    // Covers a dialog that was reset or is waiting, and keeps the timeout from being sent again
    // after the countdown has ended.
    if (m_remaining == 0)
        return 0;
    // The value before the step shows whether a multiple of 15 was reached: 46 to 45 gives 45 >=
    // 45, and a late tick from 50 to 44 gives 45 >= 44, but 60 to 59 gives 45 >= 59, which is
    // false. A tick advances one frame at most, even across several multiples.
    const int before = m_remaining;
    m_budget.Renew();
    StepProgress();
    const bool finished = m_remaining == 0;
    // a quarter of a minute ended since the last tick
    const bool quarter = (before - 1) / 15 * 15 >= m_remaining;
    if (m_fastForward) {
        ShowFrame();
        // Fast forward plays a frame a tick through frame 5 and leaves m_frame at 6, where the
        // slow quarter-minute steps take over up to frame 9.
        const int before = m_frame++;
        if (before == 5)
            m_fastForward = false;
    } else {
        if (quarter && (m_frame < 3 || (m_frame >= 6 && m_frame <= 8)))
            ++m_frame;
        ShowFrame();
    }
    if (finished)
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_PROGRESS_TIMEOUT, 0, 0);
    return 0;
}

HRESULT CTestingConnDlg::Complete()
{
    m_completing = true;
    m_fastForward = false;
    return S_OK;
}

HRESULT CTestingConnDlg::Reset()
{
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(kProgress)))
        bar->SetPos(0);
    m_remaining = 0;
    m_budget.Stop();
    m_frame = 0;
    m_fastForward = m_completing = false;
    m_closing = 0;
    if (m_puttingBack) {
        m_puttingBack = false;
        SetDlgItemText(kRemaining, "");
        if (CWnd* stop = GetDlgItem(kStop))
            stop->EnableWindow(TRUE);
        // EnableSkipAll takes "disable", hence the negation: a button that was enabled before the
        // put-back is enabled again.
        EnableSkipAll(!m_skipAllWasEnabled);
    }
    return SetStatusText(4530);
}

HRESULT CTestingConnDlg::PuttingBack(UINT status)
{
    // Reset comes first: if a put-back is already showing, it restores Skip All, so the state
    // saved below is the one from before and not the disabled one. It also writes its own status
    // text, so the caller's text is set last.
    Reset();
    m_puttingBack = true;
    // no time is counted: the put-back takes as long as the router's answers do
    SetDlgItemText(kRemaining, widgetry::LoadText(kPuttingBackText));
    if (CWnd* stop = GetDlgItem(kStop))
        stop->EnableWindow(FALSE);
    if (CWnd* skip = GetDlgItem(kSkipAll))
        m_skipAllWasEnabled = skip->IsWindowEnabled() != FALSE;
    EnableSkipAll(TRUE);
    return SetStatusText(status);
}

HRESULT CTestingConnDlg::SetFastForward()
{
    if (m_frame < 6)
        m_fastForward = true;
    return S_OK;
}

HRESULT CTestingConnDlg::SetAnimation(int row)
{
    m_row = row;
    return ShowFrame();
}

HRESULT CTestingConnDlg::EnableSkipAll(BOOL disable)
{
    CWnd* button = GetDlgItem(kSkipAll);
    if (!button)
        return E_FAIL;
    button->EnableWindow(disable ? FALSE : TRUE);
    return S_OK;
}

void CTestingConnDlg::OnStop() { CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_TESTDLG_CANCEL, 0, 0); }
void CTestingConnDlg::OnSkipAll() { CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_TESTDLG_SKIP, 0, 0); }
