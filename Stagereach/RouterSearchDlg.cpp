/*
 * Shows how a router search is getting on. SetRange gives the total time, SetStage picks a row of
 * the stage table, and each Tick advances the animation, then draws the text, picture, bar and
 * seconds; Finish jumps to the end. If the window has been destroyed meanwhile, Tick still moves
 * the frame on but draws nothing.
 */
#include "Stagereach/RouterSearchDlg.h"

#include "Platform/Resource.h"
#include "Widgetry/ResourceText.h"
#include "Widgetry/WizardTopic.h"
#include "Window/Controls.h"
#include "Window/Gdi.h"
#include "Window/Resources.h"

namespace {

// Per stage: its string and the frame where it stops (a looping stage starts again at 1).
const struct {
    UINT string;
    int lastFrame;
    bool loops;
} kStages[] = {
    {3519, 5, true}, {3524, 5, true}, {3525, 11, false}, {3520, 11, false},
    {3521, 13, false}, {3522, 19, false}, {3523, 20, false},
};

}  // namespace

BEGIN_MESSAGE_MAP(CRouterSearchDlg, CDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CRouterSearchDlg::CRouterSearchDlg(CWnd* owner) : m_pOwner(owner)
{
    Create(IDD, owner);
}

CRouterSearchDlg::~CRouterSearchDlg()
{
    // The window goes while this class's OnDestroy can still be reached, and the font after it,
    // because the stage text draws with that font.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
    if (m_hBold)
        ::DeleteObject(m_hBold);
}

BOOL CRouterSearchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(kProgress)))
        bar->SetPos(0);
    if (CWnd* text = GetDlgItem(kStageText)) {
        LOGFONT lf{};
        if (CFont* font = text->GetFont(); font && font->GetLogFont(&lf)) {
            lf.lfWeight = 700;
            m_hBold = ::CreateFontIndirect(&lf);
            if (m_hBold)
                text->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hBold), TRUE);
        }
    }
    m_bInitialised = true;
    return TRUE;
}

void CRouterSearchDlg::OnDestroy()
{
    if (m_pOwner && ::IsWindow(m_pOwner->m_hWnd))
        m_pOwner->BringWindowToTop();
    // The static control does not delete its bitmap, so the last frame is taken back and deleted
    // here.
    if (CWnd* picture = ::IsWindow(m_hWnd) ? GetDlgItem(kPicture) : nullptr)
        if (HBITMAP old = static_cast<CStatic*>(picture)->SetBitmap(nullptr))
            ::DeleteObject(old);
    Default();
}

void CRouterSearchDlg::SetRange(int seconds, int step)
{
    if (!IsMade())
        return;
    CWizardTopic::SetRemainingString(this, nullptr, seconds, kTimeText);
    m_nRange = seconds;
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(kProgress))) {
        bar->SetRange32(0, seconds);
        bar->SetStep(step);
    }
}

void CRouterSearchDlg::SetStage(int stage)
{
    // A stage outside the table is ignored and the old one stays, so Tick can index the table
    // without a check.
    if (stage >= 0 && stage < static_cast<int>(std::size(kStages)))
        m_nStage = stage;
}

void CRouterSearchDlg::Draw()
{
    if (!IsMade())
        return;
    if (CWnd* text = GetDlgItem(kStageText))
        text->SetWindowText(widgetry::LoadText(m_nStringId));
    // After Finish the frame equals kFrames, which has no bitmap; the last picture stays.
    if (m_nFrame < kFrames) {
        if (auto* picture = static_cast<CStatic*>(GetDlgItem(kPicture))) {
            // Each draw loads a new bitmap and deletes the one it replaces; if loading fails the
            // old picture stays.
            HBITMAP bitmap = ::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(kFirstFrameBitmap + m_nFrame));
            if (bitmap)
                if (HBITMAP old = picture->SetBitmap(bitmap))
                    ::DeleteObject(old);
            picture->Invalidate();
        }
    }
}

void CRouterSearchDlg::Tick(int secondsLeft)
{
    const auto& stage = kStages[m_nStage];
    m_nStringId = stage.string;
    // Stage 0 runs from 1 to 5 and starts again at 1; stage 2 goes on from the frame reached and
    // holds at 11.
    if (m_nFrame >= stage.lastFrame) {
        if (stage.loops)
            m_nFrame = 1;
    } else {
        ++m_nFrame;
    }
    Draw();
    if (!IsMade())
        return;
    // With a range of 60 and 45 seconds left the bar stands at 15.
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(kProgress)))
        bar->SetPos(m_nRange - secondsLeft);
    CWizardTopic::SetRemainingString(this, nullptr, secondsLeft, kTimeText);
}

void CRouterSearchDlg::Finish()
{
    // The last frames are shown at once: the window thread never waits here.
    m_nFrame = kFrames - 1;
    m_nStringId = kStages[std::size(kStages) - 1].string;
    Draw();
    m_nFrame = kFrames;
    if (!IsMade())
        return;
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(kProgress)))
        bar->SetPos(m_nRange);
    CWizardTopic::SetRemainingString(this, nullptr, 0, kTimeText);
}
