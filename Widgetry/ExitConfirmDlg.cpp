/*
 * Asks whether to leave: OnInitDialog picks the text by m_kept, and OnShowWindow makes No the
 * default whenever the box is shown, so that Enter declines.
 */
#include "Widgetry/ExitConfirmDlg.h"

#include "Widgetry/ResourceText.h"
#include "Window/DataExchange.h"
#include "Window/Resources.h"

BEGIN_MESSAGE_MAP(CExitConfirmDlg, CDialog)
    ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CExitConfirmDlg::CExitConfirmDlg(CWnd* parent, bool kept) : CDialog(kTemplateId, parent), m_kept(kept) {}

void CExitConfirmDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_yes);
    DDX_Control(dx, IDCANCEL, m_no);
    DDX_Control(dx, 1508, m_text);
    DDX_Control(dx, 1509, m_icon);
}

BOOL CExitConfirmDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_text.SetWindowText(widgetry::LoadText(m_kept ? 2511 : 2512));
    m_icon.SetIcon(::LoadIcon(nullptr, IDI_WARNING));
    // The focus is placed when the question shows (on No).
    return FALSE;
}

void CExitConfirmDlg::OnShowWindow(BOOL show, UINT)
{
    // Lets the default handling run before the buttons and the focus are changed.
    Default();
    if (!show)
        return;
    m_yes.SetButtonStyle(BS_PUSHBUTTON, TRUE);
    m_no.SetButtonStyle(BS_DEFPUSHBUTTON, TRUE);
    // The button styles change only the look; this makes Enter answer No.
    SetDefID(IDCANCEL);
    m_no.SetFocus();
}
