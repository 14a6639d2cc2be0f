// CRestartTopic: the page asking to restart the PC so that its new network settings take effect
// (template 3305; choice 0 restart now, 1 exit and restart later). A Linux PC is never restarted:
// the page says its settings change when Next is clicked (through the host object) and offers no
// restart; when the change cannot be made the page shows the change the user has to make by hand
// (control 1017).
#pragma once

#include "Platform/CString.h"
#include "Widgetry/WizardTopic.h"

class CRestartTopic : public CWizardTopic {
public:
    static constexpr UINT IDD = 3305;
    static constexpr int kRestart = 1015, kLater = 1016, kManual = 1017, kText = 1018, kHelpPane = 1004;

    explicit CRestartTopic(CWnd* parent);

    HRESULT GetChoice(int* choice);
    HRESULT SetChoice(int choice);
    // On a Linux PC (changeNow): the text says the settings change now and the restart choice is
    // hidden; otherwise the template's restart page.
    void ShowChangeNow(bool changeNow);
    // The change to make by hand; empty hides it.
    void ShowManualChange(const CString& text);
    CString ManualChange();

    BOOL OnInitDialog() override;

private:
    static constexpr UINT kChangeNowText = 3526;
    CString m_restartText;  // the template's text
};
