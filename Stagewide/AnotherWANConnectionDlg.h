// CAnotherWANConnectionDlg: the page that asks for one more WAN connection (template 3504): No
// (1011) or Yes (1012).
#pragma once

#include "Widgetry/WizardTopic.h"

class CAnotherWANConnectionDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3504;
    static constexpr int kNo = 1011, kYes = 1012, kHelpPane = 9990;

    explicit CAnotherWANConnectionDlg(CWnd* parent);

    // E_FAIL when the page's controls are missing.
    HRESULT SetYes(BOOL yes);
    HRESULT GetYes(BOOL* yes);

    BOOL OnInitDialog() override;
};
