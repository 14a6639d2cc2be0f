// CAutoDetectingDlg: the detection pop-up (template 3608): a progress bar counting down the
// budget on the program's clock, the remaining time and the Stop button, which is enabled only once the router
// runs detection. Escape does nothing; the pop-up closes when its state hides it.
#pragma once

#include "Platform/Countdown.h"
#include "Window/Dialog.h"

class CAutoDetectingDlg : public CDialog {
public:
    static constexpr UINT IDD = 3608;
    static constexpr int kProgress = 1040, kRemaining = 1006, kStop = 1039;

    explicit CAutoDetectingDlg(CWnd* parent) : CDialog(IDD, parent) {}

    // E_INVALIDARG unless 0 < step <= total.
    HRESULT Start(int total, int step);
    // Shows the time left of the budget (the step is the bar's); posts MT_AUTODETECT_TIMEOUT once,
    // when none is left.
    HRESULT Step();
    HRESULT EnableStop(BOOL enable);
    HRESULT SetBusy(BOOL busy)
    {
        m_busy = busy != FALSE;
        return S_OK;
    }
    int Remaining() const { return m_remaining; }
    bool Busy() const { return m_busy; }

    BOOL OnInitDialog() override;
    void OnCancel() override {}

protected:
    afx_msg void OnStop();
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    int m_total = 0, m_step = 0, m_remaining = 0;
    CCountdown m_budget;
    bool m_busy = false;
};
