// CStartSetupDlg: the "Start Router Setup" pop-up (template 3800): Setup + Test (choice 0) and
// Setup Only (choice 1) send Next; Cancel sends Back and leaves the choice as it was.
#pragma once

#include "Window/Dialog.h"

class CStartSetupDlg : public CDialog {
public:
    static constexpr UINT IDD = 3800;
    static constexpr int kSetupAndTest = 1040, kSetupOnly = 1042, kCancel = 1001;

    // Creates the window at once, modeless, over parent (the wizard frame).
    explicit CStartSetupDlg(CWnd* parent);
    ~CStartSetupDlg() override;

    bool IsMade() const { return ::IsWindow(m_hWnd) != FALSE; }
    // 0 setup and test, 1 setup only.
    int GetChoice() const { return m_nChoice; }
    // Whether one of the two setup buttons was pressed (Cancel chooses nothing).
    bool Chosen() const { return m_bChosen; }

    void OnCancel() override;

protected:
    afx_msg void OnSetupAndTest();
    afx_msg void OnSetupOnly();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_pParent;
    int m_nChoice = 0;
    bool m_bChosen = false;
};
