#include "Widgetry/LoginTopic.h"

#include <cstring>

namespace {

// Overwrites the text's bytes before it is let go.
void Wipe(CString& text)
{
    const int length = text.GetLength();
    if (length > 0) {
        char* bytes = text.GetBuffer(length);
        ::explicit_bzero(bytes, static_cast<size_t>(length));
        text.ReleaseBuffer(0);
    }
    text.Empty();
}

}  // namespace

BEGIN_MESSAGE_MAP(CLoginTopic, CWizardTopic)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CLoginTopic::CLoginTopic(CWnd* parent) : CWizardTopic(parent) {}

void CLoginTopic::OnDestroy()
{
    Wipe(m_strRouterPassword);
    Wipe(m_strEnableSecret);
    Default();
}

CLoginTopic::~CLoginTopic()
{
    Wipe(m_strRouterPassword);
    Wipe(m_strEnableSecret);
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
    Wipe(m_strRouterPassword);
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
    Wipe(m_strEnableSecret);
    m_strEnableSecret = secret;
    return S_OK;
}
