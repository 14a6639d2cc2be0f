/*
 * Turns each button into a stored choice plus a wizard message and leaves the window open, so it
 * lives until its owner deletes the object.
 */
#include "Stageverify/StartSetupDlg.h"

#include "Parcelo/MessageTarget.h"
#include "Widgetry/FrameMessages.h"

BEGIN_MESSAGE_MAP(CStartSetupDlg, CDialog)
    ON_BN_CLICKED(kSetupAndTest, OnSetupAndTest)
    ON_BN_CLICKED(kSetupOnly, OnSetupOnly)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CStartSetupDlg::CStartSetupDlg(CWnd* parent) : m_pParent(parent)
{
    Create(IDD, parent);
}

CStartSetupDlg::~CStartSetupDlg()
{
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

void CStartSetupDlg::OnSetupAndTest()
{
    // Choice and mark are set before the send, so a handler that runs during it already finds the
    // new answer.
    m_nChoice = 0;
    m_bChosen = true;
    CMessageTarget::SendMessageEx("StartSetupDlg", __LINE__, MT_WIZARD_NEXT, 0, 0);
}

void CStartSetupDlg::OnSetupOnly()
{
    m_nChoice = 1;
    m_bChosen = true;
    CMessageTarget::SendMessageEx("StartSetupDlg", __LINE__, MT_WIZARD_NEXT, 0, 0);
}

void CStartSetupDlg::OnCancel()
{
    CMessageTarget::SendMessageEx("StartSetupDlg", __LINE__, MT_WIZARD_BACK, 0, 0);
}

void CStartSetupDlg::OnDestroy()
{
    if (m_pParent && ::IsWindow(m_pParent->m_hWnd))
        m_pParent->BringWindowToTop();
    Default();
}
