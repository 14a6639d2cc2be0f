// CStartMonitorDlg: the page that asks whether the monitor starts when the wizard ends (template
// 3803): "Start Monitor Now" (choice 0) or "Run Monitor Later" (choice 1).
#pragma once

#include "Widgetry/WizardTopic.h"

class CStartMonitorDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3803;
    static constexpr int kStartNow = 1024, kRunLater = 1023, kHelpPane = 9990;

    explicit CStartMonitorDlg(CWnd* parent);

    // 0 start now, 1 later; -1 without the page's window.
    int GetChoice() const;
    void SetChoice(int choice);

    BOOL OnInitDialog() override;
};
