/*
 * Gives the router security state access to the page's three text fields by control id. The public
 * getters and setters go through GetField and SetField, which answer E_FAIL while the window or
 * the field is missing. OnInitDialog ties each field to its tip, help and error indicator and
 * limits what can be typed.
 */
#include "Stageextras/RouterSecurityDlg.h"

#include "Window/Controls.h"


CRouterSecurityDlg::CRouterSecurityDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 3002;
}

BOOL CRouterSecurityDlg::OnInitDialog()
{
    SetHelpID(8510);
    SetHelpID(kRouterName, 5501, 8511, kNameIndicator);
    SetHelpID(kPassword, 5502, 8512, kPasswordIndicator);
    SetHelpID(kEnablePassword, 5503, 8513, kEnableIndicator);
    CWizardTopic::OnInitDialog();
    const struct {
        int id, limit;
    } limits[] = {{kRouterName, kNameLimit}, {kPassword, kPasswordLimit}, {kEnablePassword, kPasswordLimit}};
    // The name takes 29 characters and either password 25. By the Win32 rules EM_LIMITTEXT
    // restrains typing, not a text put in with SetWindowText.
    for (const auto& l : limits)
        if (CWnd* field = GetDlgItem(l.id))
            field->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(l.limit), 0);
    return TRUE;
}

HRESULT CRouterSecurityDlg::GetField(int id, CString& text)
{
    CWnd* field = ::IsWindow(m_hWnd) ? GetDlgItem(id) : nullptr;
    if (!field)
        return E_FAIL;
    field->GetWindowText(text);
    return S_OK;
}

HRESULT CRouterSecurityDlg::SetField(int id, const CString& text)
{
    CWnd* field = ::IsWindow(m_hWnd) ? GetDlgItem(id) : nullptr;
    if (!field)
        return E_FAIL;
    field->SetWindowText(text);
    return S_OK;
}

HRESULT CRouterSecurityDlg::GetRouterName(CString& name) { return GetField(kRouterName, name); }
HRESULT CRouterSecurityDlg::SetRouterName(const CString& name) { return SetField(kRouterName, name); }
HRESULT CRouterSecurityDlg::GetPassword(CString& password) { return GetField(kPassword, password); }
HRESULT CRouterSecurityDlg::SetPassword(const CString& password) { return SetField(kPassword, password); }
HRESULT CRouterSecurityDlg::GetEnablePassword(CString& password) { return GetField(kEnablePassword, password); }
HRESULT CRouterSecurityDlg::SetEnablePassword(const CString& password)
{
    return SetField(kEnablePassword, password);
}

// A disabled field keeps its text and GetRouterName still reads it, so a locked name passes
// through the checks in CRouterSecurity::OnExitState and is stored again unchanged.
HRESULT CRouterSecurityDlg::EnableRouterName(BOOL enable)
{
    CWnd* field = ::IsWindow(m_hWnd) ? GetDlgItem(kRouterName) : nullptr;
    if (!field)
        return E_FAIL;
    field->EnableWindow(enable);
    return S_OK;
}
