// CCostControlTopic: the cost control page (template 3081): "one data channel", "restrict the
// time of day", and the window's start and end in two time-of-day fields with their indicators.
#pragma once

#include "Stagenet/TimeEdit.h"
#include "Widgetry/WizardTopic.h"

class CCostControlTopic : public CWizardTopic {
public:
    static constexpr UINT IDD = 3081;
    static constexpr int kOneChannel = 3304, kRestrictTime = 3305, kStart = 3306, kEnd = 3307;
    static constexpr int kStartIndicator = 3310, kEndIndicator = 3311, kHelpPane = 9990;

    explicit CCostControlTopic(CWnd* parent);
    BOOL OnInitDialog() override;

    BOOL GetOneChannel() const { return IsDlgButtonChecked(kOneChannel) == BST_CHECKED; }
    void SetOneChannel(BOOL on) { CheckDlgButton(kOneChannel, on ? BST_CHECKED : BST_UNCHECKED); }
    BOOL GetRestrictTime() const { return IsDlgButtonChecked(kRestrictTime) == BST_CHECKED; }
    // Also makes both time fields editable and enabled (on) or read-only and disabled.
    void SetRestrictTime(BOOL on);
    // The field's 24-hour "HH:MM"; FALSE when it holds no complete time.
    BOOL GetTime(int field, CString& time);
    void SetTime(int field, const CString& time);
    CTimeEdit& TimeField(int field) { return field == kStart ? m_start : m_end; }

protected:
    afx_msg void OnOneChannel();
    afx_msg void OnRestrictTime();
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bOneChannel = FALSE;
    CTimeEdit m_start;
    CTimeEdit m_end;
};
