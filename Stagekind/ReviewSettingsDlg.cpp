/*
 * Shows the two-button pop-up, created with the object, and on a click records the choice before
 * asking the wizard to move on.
 */
#include "Stagekind/ReviewSettingsDlg.h"

#include "Parcelo/MessageTarget.h"
#include "Widgetry/FrameMessages.h"

BEGIN_MESSAGE_MAP(ReviewSettingsDlg, CDialog)
    ON_BN_CLICKED(kReview, OnReview)
    ON_BN_CLICKED(kSkip, OnSkip)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

ReviewSettingsDlg::ReviewSettingsDlg(CWnd* parent) : m_pParent(parent)
{
    Create(IDD, parent);
}

ReviewSettingsDlg::~ReviewSettingsDlg()
{
    // The window may already be gone, as its owner can destroy it earlier than the object.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

void ReviewSettingsDlg::Choose(int choice)
{
    // Stored first, because the state reads it while the wizard moves on.
    m_nChoice = choice;
    CMessageTarget::SendMessageEx("ReviewSettingsDlg", __LINE__, MT_WIZARD_NEXT, 0, 0);
}

void ReviewSettingsDlg::OnReview() { Choose(1); }
void ReviewSettingsDlg::OnSkip() { Choose(0); }

void ReviewSettingsDlg::OnDestroy()
{
    if (m_pParent && ::IsWindow(m_pParent->m_hWnd))
        m_pParent->BringWindowToTop();
    CDialog::OnDestroy();
}
