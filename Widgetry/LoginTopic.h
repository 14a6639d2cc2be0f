// CLoginTopic: the base of the login page of the connection states, a wizard page keeping the
// router name, the login password and the enable secret the user typed. The secrets are wiped
// from memory when they are replaced and when the page's window or the page is destroyed.
#pragma once

#include "Platform/CString.h"
#include "Widgetry/WizardTopic.h"

class CLoginTopic : public CWizardTopic {
public:
    explicit CLoginTopic(CWnd* parent);
    ~CLoginTopic() override;

    HRESULT GetRouterName(CString& name);
    HRESULT SetRouterName(const CString& name);
    HRESULT GetRouterPassword(CString& password);
    HRESULT SetRouterPassword(const CString& password);
    HRESULT GetEnableSecret(CString& secret);
    HRESULT SetEnableSecret(const CString& secret);

protected:
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CString m_strRouterName;
    CString m_strRouterPassword;
    CString m_strEnableSecret;
};
