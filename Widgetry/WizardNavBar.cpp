/*
 * Passes the bar's clicks and keys on to the frame and runs the bar's tooltips. Buttons, Enter and
 * Escape go through PostToFrame, which queues a WM_COMMAND, so the frame's own message map acts on
 * it after the bar's handler has returned. The bar keeps a plain pointer to the frame and checks
 * its window before posting.
 */
#include "Widgetry/WizardNavBar.h"

#include "Parcelo/MessageTarget.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/WizardFrame.h"
#include "Window/Controls.h"
#include "Window/DC.h"

BEGIN_MESSAGE_MAP(CWizardNavBar, CDialog)
    ON_WM_PAINT()
    ON_COMMAND_RANGE(CWizardNavBar::kBack, CWizardNavBar::kExit, OnButton)
    ON_COMMAND_RANGE(CWizardNavBar::kHelp, CWizardNavBar::kHelp, OnButton)
    ON_COMMAND_RANGE(CWizardNavBar::kJump, CWizardNavBar::kJump, OnButton)
END_MESSAGE_MAP()

CWizardNavBar::CWizardNavBar(CWizardFrame* frame) : CDialog(kTemplateId, frame), m_pFrame(frame) {}

BOOL CWizardNavBar::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_toolTip.Create(this);
    m_toolTip.Activate(TRUE);
    m_toolTip.SetDelayTime(500);
    const struct {
        int id;
        UINT tip;
    } tools[] = {{kBack, 2500}, {kNext, 2501}, {kExit, 2503}, {kHelp, 2504}};
    for (const auto& t : tools)
        if (CWnd* button = GetDlgItem(t.id))
            m_toolTip.AddTool(button, t.tip);
    for (int id : {kBack, kExit})
        if (auto* button = dynamic_cast<CButton*>(GetDlgItem(id)))
            button->SetButtonStyle(BS_PUSHBUTTON, TRUE);
    // Next is drawn as the default button, matching Enter, which the frame turns into OnNext.
    if (auto* next = dynamic_cast<CButton*>(GetDlgItem(kNext)))
        next->SetButtonStyle(BS_DEFPUSHBUTTON, TRUE);
    GetClientRect(&m_rect);
    return TRUE;
}

namespace {

// Whether leaving now keeps the setup to come back to, as the exit question asks it.
bool LeavingKeeps()
{
    BOOL kept = FALSE;
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_SETUP_WILL_KEEP, reinterpret_cast<LPARAM>(&kept), 0);
    return kept != FALSE;
}

}  // namespace

BOOL CWizardNavBar::PreTranslateMessage(MSG* msg)
{
    // Exit's tip says what leaving keeps now, as the exit question does.
    if (msg && msg->message == WM_MOUSEMOVE && ::IsWindow(m_toolTip.m_hWnd))
        if (CWnd* exit = GetDlgItem(kExit); exit && msg->hwnd == exit->m_hWnd)
            m_toolTip.UpdateTipText(LeavingKeeps() ? 2503 : 2505, exit);
    // The tooltip learns of mouse movement through this relay alone; it comes before the base
    // call, which may consume the message.
    if (::IsWindow(m_toolTip.m_hWnd))
        m_toolTip.RelayEvent(msg);
    return CDialog::PreTranslateMessage(msg);
}

void CWizardNavBar::PostToFrame(UINT id)
{
    if (m_pFrame && ::IsWindow(m_pFrame->m_hWnd))
        m_pFrame->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
}

void CWizardNavBar::OnButton(UINT id)
{
    PostToFrame(id);
}

void CWizardNavBar::OnOK()
{
    // The frame's OnOK receives this and tests whether Next is enabled. The base method is not
    // called, since it would close the bar itself.
    PostToFrame(IDOK);
}

void CWizardNavBar::OnCancel()
{
    PostToFrame(kExit);
}

void CWizardNavBar::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.DrawEdge(&r, EDGE_RAISED, BF_TOP);
    r.top += 4;
    dc.DrawEdge(&r, EDGE_SUNKEN, BF_TOP);
}
