/*
 * Hands out what is typed into the page's three edit fields, reading the windows afresh each time,
 * and empties them on request. The values must therefore be fetched while the window exists and
 * before Wipe.
 */
#include "Stagereach/RouterLoginTopic.h"

#include "Window/Controls.h"

CRouterLoginTopic::CRouterLoginTopic(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
}

BOOL CRouterLoginTopic::OnInitDialog()
{
    SetHelpID(2240);
    SetHelpID(kRouterName, 3504, 2241, kNameIndicator);
    SetHelpID(kPassword, 3505, 2242, kPasswordIndicator);
    SetHelpID(kEnablePassword, 3506, 2243, kEnableIndicator);
    CWizardTopic::OnInitDialog();
    const struct {
        int id, limit;
    } limits[] = {{kRouterName, kNameLimit}, {kPassword, kPasswordLimit}, {kEnablePassword, kPasswordLimit}};
    // The limit stops typing: of a 40-character name 29 characters stay, of a password 25.
    for (const auto& l : limits)
        if (CWnd* field = GetDlgItem(l.id))
            field->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(l.limit), 0);
    return TRUE;
}

HRESULT CRouterLoginTopic::GetField(int id, CString& text)
{
    CWnd* field = ::IsWindow(m_hWnd) ? GetDlgItem(id) : nullptr;
    // A missing window and a missing field end alike, with the caller's text untouched.
    if (!field)
        return E_FAIL;
    field->GetWindowText(text);
    return S_OK;
}

HRESULT CRouterLoginTopic::GetRouterName(CString& name) { return GetField(kRouterName, name); }
HRESULT CRouterLoginTopic::GetRouterPassword(CString& password) { return GetField(kPassword, password); }
HRESULT CRouterLoginTopic::GetEnableSecret(CString& secret) { return GetField(kEnablePassword, secret); }

void CRouterLoginTopic::Wipe()
{
    // Once the window is gone there is no text left to empty.
    if (!::IsWindow(m_hWnd))
        return;
    for (int id : {kRouterName, kPassword, kEnablePassword})
        if (CWnd* field = GetDlgItem(id))
            field->SetWindowText("");
}
