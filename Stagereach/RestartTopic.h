// CRestartTopic: the page asking to restart the PC so that its new network settings take effect
// (template 3305; choice 0 restart now, 1 exit and restart later). On a Linux PC the settings are
// changed at once through the host object; when that cannot be done the page shows the change the
// user has to make by hand (control 1017).
#pragma once

#include "Platform/CString.h"
#include "Widgetry/WizardTopic.h"

class CRestartTopic : public CWizardTopic {
public:
    static constexpr UINT IDD = 3305;
    static constexpr int kRestart = 1015, kLater = 1016, kManual = 1017, kHelpPane = 1004;

    explicit CRestartTopic(CWnd* parent);

    HRESULT GetChoice(int* choice);
    HRESULT SetChoice(int choice);
    // The change to make by hand; empty hides it.
    void ShowManualChange(const CString& text);
    CString ManualChange();

    BOOL OnInitDialog() override;
};
