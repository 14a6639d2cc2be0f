// CNameServersDlg: the DNS page (template 3700) and the WINS page (template 3702): a primary and a
// secondary address field, each with its error indicator.
#pragma once

#include "Platform/CString.h"
#include "Widgetry/IPEditControl.h"
#include "Widgetry/WizardTopic.h"

class CNameServersDlg : public CWizardTopic {
public:
    struct Layout {
        UINT templateId;
        int primary, secondary, primaryIndicator, secondaryIndicator;
        UINT primaryTip, secondaryTip, primaryHelp, secondaryHelp, defaultHelp;
        int winHelp;
    };
    static const Layout kDns, kWins;

    CNameServersDlg(const Layout& layout, CWnd* parent);
    BOOL OnInitDialog() override;

    // E_FAIL while the fields are not there.
    HRESULT GetPrimary(CString& address);
    HRESULT GetSecondary(CString& address);
    HRESULT SetPrimary(const CString& address);
    HRESULT SetSecondary(const CString& address);
    const Layout& GetLayout() const { return m_layout; }

private:
    Layout m_layout;
    CIPEditControl m_primary;
    CIPEditControl m_secondary;
};

// The two pages, made by CTopicState::CreateTopic.
class CDNSIPDlg : public CNameServersDlg {
public:
    explicit CDNSIPDlg(CWnd* parent) : CNameServersDlg(kDns, parent) {}
};

class CWINSAddressDlg : public CNameServersDlg {
public:
    explicit CWINSAddressDlg(CWnd* parent) : CNameServersDlg(kWins, parent) {}
};
