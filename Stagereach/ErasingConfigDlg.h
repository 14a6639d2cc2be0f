// CErasingConfigDlg: the pop-up shown while the router's configuration is erased (template 3306):
// a progress bar counting down the erase's budget on the program's clock. Enter and Escape do
// nothing.
#pragma once

#include "Platform/Countdown.h"
#include "Window/Dialog.h"

class CErasingConfigDlg : public CDialog {
public:
    static constexpr UINT IDD = 3306;
    static constexpr int kBar = 1040, kTime = 1006;

    // Creates the window at once, modeless, over parent (the wizard frame), hidden.
    explicit CErasingConfigDlg(CWnd* parent);
    ~CErasingConfigDlg() override;

    bool IsMade() const { return ::IsWindow(m_hWnd) != FALSE; }
    // E_INVALIDARG when total < 1, step < 1 or step > total (nothing changes).
    HRESULT SetRange(int total, int step);
    // One tick: shows the time left of the budget on the program's clock (the step is the bar's);
    // at 0 the budget is spent and MT_PROGRESS_TIMEOUT is sent (once). S_OK.
    HRESULT Tick();
    int Remaining() const { return m_nRemaining; }

    void OnOK() override {}
    void OnCancel() override {}

protected:
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    int m_nTotal = 0;
    int m_nStep = 0;
    int m_nRemaining = 0;
    CCountdown m_budget;
};
