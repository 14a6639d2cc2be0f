#include "Stagelink/PPPDlg.h"

#include "Window/Controls.h"

CPPPDlg::CPPPDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 2008;
}

BOOL CPPPDlg::OnInitDialog()
{
    SetHelpID(8060);
    SetHelpID(kUserName, 5031, 8061, kUserIndicator);
    SetHelpID(kPassword, 5032, 8062, kPasswordIndicator);
    SetHelpID(kCentral, 5041, 8067, kCentralIndicator);
    CWizardTopic::OnInitDialog();
    const struct {
        int id, limit;
    } limits[] = {{kUserName, kNameLimit}, {kPassword, kPasswordLimit}, {kCentral, kNameLimit}};
    for (const auto& l : limits)
        if (auto* field = static_cast<CEdit*>(GetDlgItem(l.id)))
            field->SetLimitText(static_cast<UINT>(l.limit));
    return TRUE;
}

HRESULT CPPPDlg::GetField(int id, CString& text)
{
    CWnd* field = ::IsWindow(m_hWnd) ? GetDlgItem(id) : nullptr;
    if (!field)
        return E_FAIL;
    field->GetWindowText(text);
    return S_OK;
}

HRESULT CPPPDlg::SetField(int id, const char* text)
{
    if (!text)
        return E_INVALIDARG;
    CWnd* field = ::IsWindow(m_hWnd) ? GetDlgItem(id) : nullptr;
    if (!field)
        return E_FAIL;
    field->SetWindowText(text);
    return S_OK;
}

HRESULT CPPPDlg::EnableCentralName(BOOL enable)
{
    CWnd* field = GetDlgItem(kCentral);
    if (!field)
        return E_FAIL;
    field->EnableWindow(enable);
    return S_OK;
}

HRESULT CPPPDlg::HideCentralName(int flag)
{
    for (int id : {kCentral, kCentralLabel}) {
        CWnd* w = GetDlgItem(id);
        if (!w)
            return E_FAIL;
        w->ShowWindow(flag == 1 ? SW_HIDE : SW_SHOW);
    }
    return S_OK;
}
