/*
 * Runs the provider's success page and the two modal dialogs opened from it. A button click only
 * marks the page busy and sends a message to the rest of the program; the dialog opens when a
 * private command is posted back. While a dialog is open, its message loop still delivers commands
 * to this page, which passes them on through the pointer to the open dialog. The texts and button
 * states are plain fields that reach the controls only on a refresh.
 */
#include "Stageverify/GermanSuccessDlg.h"

#include "Parcelo/MessageTarget.h"
#include "Platform/Path.h"
#include "Stageverify/SuccessMessages.h"
#include "Stageverify/TechInfoDlg.h"
#include "Stageverify/TestConnectionDlg.h"
#include "Widgetry/ResourceText.h"
#include "Window/App.h"

#include <fstream>
#include <string>

BEGIN_MESSAGE_MAP(CGermanSuccessDlg, CWizardTopic)
    ON_BN_CLICKED(kTestButton, OnTest)
    ON_BN_CLICKED(kTechButton, OnTechInfo)
    ON_MESSAGE(kCommand, OnCommandMessage)
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CGermanSuccessDlg::CGermanSuccessDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nWinHelpID = 5003;
}

BOOL CGermanSuccessDlg::OnInitDialog()
{
    SetHelpID(kTestButton, 6040, 0, 0);
    SetHelpID(kTechButton, 6041, 0, 0);
    return CWizardTopic::OnInitDialog();
}

// m_routerName must be set before the call, since its text is copied into the third line. The
// dialog pointers are only cleared, not deleted, because the page does not own the dialogs through
// them.
void CGermanSuccessDlg::ResetTexts()
{
    m_showTech = m_showTest = SW_SHOW;
    m_busy = false;
    m_pTechInfo = nullptr;
    m_pTest = nullptr;
    m_lines[0] = widgetry::LoadText(6044);
    m_lines[1] = widgetry::LoadText(9062);  // the template's own line; 9061 repeats the router line
    m_lines[2] = widgetry::LoadText(6027) + m_routerName + ".";
    m_lines[3] = widgetry::LoadText(9063);
    Refresh();
}

// Both values share one WPARAM, so each must fit in 16 bits. Without a window the command is
// dropped.
void CGermanSuccessDlg::Post(Command command, UINT helpTextId)
{
    if (::IsWindow(m_hWnd))
        PostMessage(kCommand, MAKEWPARAM(command, helpTextId), 0);
}

void CGermanSuccessDlg::Refresh()
{
    // Before the window exists the fields simply keep their values for a later refresh.
    if (!::IsWindow(m_hWnd))
        return;
    GetDlgItem(kTechButton)->ShowWindow(m_showTech);
    GetDlgItem(kTestButton)->ShowWindow(m_showTest);
    for (int i = 0; i < 4; ++i)
        SetDlgItemText(kLines[i], m_lines[i].GetString());
    for (int i = 0; i < 3; ++i)
        if (CWnd* bullet = GetDlgItem(kBullets[i]))
            bullet->ShowWindow(m_lines[i + 1].IsEmpty() ? SW_HIDE : SW_SHOW);
}

void CGermanSuccessDlg::OnTest()
{
    // Set before sending, so the wait cursor already shows while the receivers work; it is cleared
    // after the dialog closes.
    m_busy = true;
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_SUCCESS_RETEST, 0, 0);
}

void CGermanSuccessDlg::OnTechInfo()
{
    m_busy = true;
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_SUCCESS_SUPPORT_INFO, 0, 0);
}

BOOL CGermanSuccessDlg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (m_busy) {
        ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        // TRUE ends the cursor handling, so nothing sets another cursor over the hourglass.
        return TRUE;
    }
    return CWizardTopic::OnSetCursor(wnd, hitTest, message);
}

CString CGermanSuccessDlg::WithTranscript() const
{
    std::string out(m_techText.GetString());
    const std::string stars = "/" + std::string(60, '*') + "/";
    out += "\r\n\r\n\r\n\r\n" + stars + std::string(widgetry::LoadText(6039).GetString()) + "\r\n\r\n" + stars + "\r\n";
    // The session names its transcript "router.out"; the name is matched on disk without regard
    // to case, as every file of the program is.
    std::ifstream in(platform::ResolvePath("Router.Out"));
    std::string line;
    // If the transcript cannot be opened the loop does not run, and the result is the support text
    // with its heading alone.
    while (in && std::getline(in, line)) {
        // getline removes only the line feed; without this, adding "\r\n" below would double the
        // carriage return.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Longer lines are cut: of 600 characters the first 511 are kept and the rest is lost.
        if (line.size() > 511)
            line.resize(511);
        out += line + "\r\n";
    }
    return CString(out.c_str());
}

LRESULT CGermanSuccessDlg::OnCommandMessage(WPARAM wParam, LPARAM)
{
    const UINT help = HIWORD(wParam);
    switch (LOWORD(wParam)) {
    case kOpenTest: {
        CTestConnectionDlg dialog(this);
        // The dialog lives on the stack, so this pointer is valid only during DoModal and must be
        // null again before the block ends.
        m_pTest = &dialog;
        EnableWindow(FALSE);
        dialog.DoModal();
        EnableWindow(TRUE);
        m_pTest = nullptr;
        m_busy = false;
        break;
    }
    case kOpenTechInfo: {
        CTechInfoDlg dialog(this);
        // The details are passed on only as a complete set of 11.
        if (m_details.size() == 11)
            dialog.SetContactDetails(m_details);
        m_pTechInfo = &dialog;
        EnableWindow(FALSE);
        dialog.DoModal();
        EnableWindow(TRUE);
        m_pTechInfo = nullptr;
        m_busy = false;
        break;
    }
    case kProblem:
        // With neither dialog open, the problem is ignored.
        if (m_pTechInfo)
            m_pTechInfo->ShowHelpTextAsText(help);
        else if (m_pTest)
            m_pTest->ShowProblem(help, 0);
        break;
    case kPassed:
        if (m_pTest)
            m_pTest->ShowPassed();
        break;
    case kTechText:
        // The text is put together when the command is handled, so m_techText has to be filled
        // before kTechText is posted.
        if (m_pTechInfo)
            m_pTechInfo->SetText(WithTranscript());
        break;
    case kRefresh:
        Refresh();
        break;
    default:
        break;
    }
    return 0;
}
