/*
 * Runs dialogs through the main frame when there is one, so that the frame holds them in its list,
 * and takes each off again in WM_DESTROY. Without a main frame, a dialog simply runs by itself.
 * Enter and Esc reach the base class only when their flags allow it, while a forced close ends the
 * dialog whatever the flags say. The tooltip control is made at the first AddToolTip and fed from
 * PreTranslateMessage.
 */
#include "Watchcore/MonBaseDlg.h"

#include "Watchcore/MainFrame.h"
#include "Watchcore/MonitorIds.h"
#include "Watchcore/MonitorModule.h"
#include "Window/App.h"

BEGIN_MESSAGE_MAP(CMonBaseDlg, CDialog)
    ON_MESSAGE(WM_MON_FORCE_CLOSE, OnForceClose)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

CMainFrame* MainFrame()
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

}  // namespace

// The comma operator runs UseResourceModule before the base constructor starts, which a statement
// in the body could not do.
CMonBaseDlg::CMonBaseDlg(UINT templateId, CWnd* parent) : CDialog((watchcore::UseResourceModule(), templateId), parent) {}

CMonBaseDlg::~CMonBaseDlg() = default;

INT_PTR CMonBaseDlg::DoModal()
{
    watchcore::UseResourceModule();
    if (CMainFrame* frame = MainFrame())
        return frame->RunPopup(this);
    return CDialog::DoModal();
}

void CMonBaseDlg::OnOK()
{
    if (m_bAllowOK)
        CDialog::OnOK();
}

void CMonBaseDlg::OnCancel()
{
    if (m_bAllowCancel)
        CDialog::OnCancel();
}

LRESULT CMonBaseDlg::OnForceClose(WPARAM, LPARAM)
{
    EndDialog(IDCANCEL);
    return 1;
}

void CMonBaseDlg::OnDestroy()
{
    if (CMainFrame* frame = MainFrame())
        frame->RemovePopup(this);
    Default();
}

BOOL CMonBaseDlg::PreTranslateMessage(MSG* msg)
{
    if (m_pTips && ::IsWindow(m_pTips->GetSafeHwnd()))
        m_pTips->RelayEvent(msg);
    return CDialog::PreTranslateMessage(msg);
}

void CMonBaseDlg::SetToolTips(HINSTANCE module, const _TIPS tips[])
{
    for (int i = 0; tips && tips[i].controlId != 0; ++i) {
        if (CWnd* control = GetDlgItem(static_cast<int>(tips[i].controlId)))
            AddToolTip(control, module, tips[i].stringId);
    }
}

void CMonBaseDlg::AddToolTip(CWnd* control, HINSTANCE module, UINT stringId)
{
    if (!m_pTips) {
        auto tips = std::make_unique<CToolTipCtrl>();
        if (!tips->Create(this, TTS_ALWAYSTIP))
            return;
        // m_pTips is set only once Create has succeeded, so after a failure the next call tries
        // again.
        tips->SetDelayTime(500);
        tips->Activate(TRUE);
        m_pTips = std::move(tips);
    }
    char text[256] = {};
    ::LoadString(module, stringId, text, sizeof text);
    if (!control || !::IsWindow(control->GetSafeHwnd()))
        return;
    control->EnableToolTips(TRUE);
    m_pTips->AddTool(control, text);
    // Mouse messages go to the child under the pointer, so direct children, such as the edit field
    // of a combo box, need the text too.
    for (CWnd* child = control->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        m_pTips->AddTool(child, text);
}

void CMonBaseDlg::EnableControls(const UINT ids[], BOOL enable)
{
    for (int i = 0; ids && ids[i] != 0; ++i) {
        if (CWnd* control = GetDlgItem(static_cast<int>(ids[i])))
            control->EnableWindow(enable);
    }
}

CString RemainingText(int seconds)
{
    int minutes = 0;
    // Exactly 60 keeps the seconds form; 61 gives 1 minute and 1 second, 120 gives 2 minutes and 0
    // seconds.
    if (seconds > 60) {
        minutes = seconds / 60;
        seconds %= 60;
    }
    if (minutes == 0)
        return watchcore::FormatText(3774, seconds);
    return watchcore::FormatText(minutes == 1 ? 3773 : 3772, minutes, seconds);
}

void CMonBaseDlg::SetRemainingString(int seconds, int controlId)
{
    SetDlgItemText(controlId, RemainingText(seconds).GetString());
}

BOOL CMonBaseDlg::ShowHelp(HELPINFO* info, UINT defaultId)
{
    const UINT id = info && info->dwContextId ? static_cast<UINT>(info->dwContextId) : defaultId;
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(id, HELP_CONTEXT);
    return TRUE;
}
