// ReviewSettingsDlg: the modeless "Review Settings" pop-up (template 3401) over the wizard frame:
// "Review" (1040) goes through the pages, "Skip Screens" (1041) straight to the apply and test.
// Either choice moves the wizard on (101 on the bus).
#pragma once

#include "Window/Dialog.h"

class ReviewSettingsDlg : public CDialog {
public:
    static constexpr UINT IDD = 3401;
    static constexpr int kReview = 1040, kSkip = 1041;

    explicit ReviewSettingsDlg(CWnd* parent);
    ~ReviewSettingsDlg() override;
    // 1 review, 0 skip; 1 until a button is clicked.
    int Choice() const { return m_nChoice; }

protected:
    afx_msg void OnReview();
    afx_msg void OnSkip();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void Choose(int choice);

    CWnd* m_pParent;
    int m_nChoice = 1;
};
