// CPPPDlg: the PPP authentication page (template 3604): the user name, the password (a password
// edit: the page keeps no copy of it) and the name of the central router.
#pragma once

#include "Platform/CString.h"
#include "Widgetry/BitmapControl.h"
#include "Widgetry/WizardTopic.h"

class CPPPDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3604;
    static constexpr int kUserName = 1024, kPassword = 1025, kCentral = 1041, kCentralLabel = 1048;
    static constexpr int kUserIndicator = 1026, kPasswordIndicator = 1027, kCentralIndicator = 1042;
    static constexpr int kHelpPane = 9990, kConnections = 1034;
    static constexpr int kNameLimit = 64, kPasswordLimit = 25;

    explicit CPPPDlg(CWnd* parent);

    // E_INVALIDARG for a null text; E_FAIL when the field is missing.
    HRESULT SetUserName(const char* text) { return SetField(kUserName, text); }
    HRESULT GetUserName(CString& text) { return GetField(kUserName, text); }
    HRESULT SetPassword(const char* text) { return SetField(kPassword, text); }
    HRESULT GetPassword(CString& text) { return GetField(kPassword, text); }
    HRESULT SetCentralName(const char* text) { return SetField(kCentral, text); }
    HRESULT GetCentralName(CString& text) { return GetField(kCentral, text); }
    HRESULT EnableCentralName(BOOL enable);
    // 1 hides the central router's field and label; any other value shows them.
    HRESULT HideCentralName(int flag);
    // The connection picture: the LAN, the router and the router's first and second destination
    // (kind 1 a provider, 2 a corporate network, 0 none); the one of this page (the second when
    // second is set) is drawn lit.
    void ShowConnections(int kind1, int kind2, bool second);
    const CBitmapControl& Connections() const { return m_connections; }

    BOOL OnInitDialog() override;

private:
    HRESULT GetField(int id, CString& text);
    CBitmapControl m_connections;
    HRESULT SetField(int id, const char* text);
};
