/*
 * Stores the login values behind plain getters and setters that return S_OK, wiping the two secret
 * strings before their storage is replaced or given up.
 */
#include "Widgetry/LoginTopic.h"

#include "Platform/WipeText.h"

#include <cstring>

BEGIN_MESSAGE_MAP(CLoginTopic, CWizardTopic)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CLoginTopic::CLoginTopic(CWnd* parent) : CWizardTopic(parent) {}

void CLoginTopic::OnDestroy()
{
    platform::WipeText(m_strRouterPassword);
    platform::WipeText(m_strEnableSecret);
    Default();
}

CLoginTopic::~CLoginTopic()
{
    // Wiping here too covers a page whose window was never made, and secrets set after OnDestroy
    // ran.
    platform::WipeText(m_strRouterPassword);
    platform::WipeText(m_strEnableSecret);
}

HRESULT CLoginTopic::GetRouterName(CString& name)
{
    name = m_strRouterName;
    return S_OK;
}

HRESULT CLoginTopic::SetRouterName(const CString& name)
{
    m_strRouterName = name;
    return S_OK;
}

HRESULT CLoginTopic::GetRouterPassword(CString& password)
{
    password = m_strRouterPassword;
    return S_OK;
}

HRESULT CLoginTopic::SetRouterPassword(const CString& password)
{
    // The wipe must come before the assignment, which may let go of the old buffer with the
    // password still in it.
    platform::WipeText(m_strRouterPassword);
    m_strRouterPassword = password;
    return S_OK;
}

HRESULT CLoginTopic::GetEnableSecret(CString& secret)
{
    secret = m_strEnableSecret;
    return S_OK;
}

HRESULT CLoginTopic::SetEnableSecret(const CString& secret)
{
    platform::WipeText(m_strEnableSecret);
    m_strEnableSecret = secret;
    return S_OK;
}
