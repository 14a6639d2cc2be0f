/*
 * Shows the DLCI page and converts between its text field and a number. The accessors check that
 * the window exists, so a call made before its creation returns E_FAIL.
 */
#include "Stagelink/FrameRelayDlg.h"

#include "Widgetry/ResourceText.h"
#include "Window/Controls.h"

#include <cctype>
#include <string>

CFrameRelayDlg::CFrameRelayDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 2007;
}

BOOL CFrameRelayDlg::OnInitDialog()
{
    SetHelpID(8070);
    SetHelpID(kDlci, 5034, 8071, kIndicator);
    CWizardTopic::OnInitDialog();
    if (auto* field = static_cast<CEdit*>(GetDlgItem(kDlci)))
        field->SetLimitText(4);
    return TRUE;
}

HRESULT CFrameRelayDlg::SetDLCI(int dlci)
{
    CWnd* field = ::IsWindow(m_hWnd) ? GetDlgItem(kDlci) : nullptr;
    if (!field)
        return E_FAIL;
    field->SetWindowText(dlci == -1 ? "" : std::to_string(dlci).c_str());
    return S_OK;
}

HRESULT CFrameRelayDlg::GetDLCI(int* dlci)
{
    if (!dlci)
        return E_INVALIDARG;
    CWnd* field = ::IsWindow(m_hWnd) ? GetDlgItem(kDlci) : nullptr;
    if (!field)
        return E_FAIL;
    CString text;
    field->GetWindowText(text);
    if (text.IsEmpty())
        return kEmpty;
    const std::string s = text.Str();
    // Leading blanks and one sign are skipped, then digits are taken up to the first other
    // character: "12ab" gives 12 and "-5" gives -5.
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    // Reading stops once the value reaches 100000, so it cannot pass 999999 or overflow; judging
    // the range is left to the caller.
    long value = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && value < 100000; ++i)
        value = value * 10 + (s[i] - '0');
    *dlci = static_cast<int>(negative ? -value : value);
    return S_OK;
}

HRESULT CFrameRelayDlg::SetPrompt(UINT stringId)
{
    CWnd* prompt = ::IsWindow(m_hWnd) ? GetDlgItem(kPrompt) : nullptr;
    if (!prompt)
        return E_FAIL;
    prompt->SetWindowText(widgetry::LoadText(stringId));
    return S_OK;
}
