// CRouterSecurityDlg: the router security page (template 3701): the router's host name, its login
// password and its enable password, each with its error indicator. Both password fields are
// password edits; the page keeps no copy of their texts.
#pragma once

#include "Platform/CString.h"
#include "Widgetry/WizardTopic.h"

class CRouterSecurityDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3701;
    static constexpr int kRouterName = 1011, kPassword = 1012, kEnablePassword = 1085;
    static constexpr int kNameIndicator = 1025, kPasswordIndicator = 1026, kEnableIndicator = 1027;
    static constexpr int kPicture = 1095, kHelpPane = 9990;
    static constexpr int kNameLimit = 29, kPasswordLimit = 25;

    explicit CRouterSecurityDlg(CWnd* parent);

    // E_FAIL when the page's window or the field is missing.
    HRESULT GetRouterName(CString& name);
    HRESULT SetRouterName(const CString& name);
    HRESULT GetPassword(CString& password);
    HRESULT SetPassword(const CString& password);
    HRESULT GetEnablePassword(CString& password);
    HRESULT SetEnablePassword(const CString& password);
    HRESULT EnableRouterName(BOOL enable);

    BOOL OnInitDialog() override;

private:
    HRESULT GetField(int id, CString& text);
    HRESULT SetField(int id, const CString& text);
};
