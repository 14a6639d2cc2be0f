// CTestConnectionDlg: "Testing Connections" (template 3806): a ten-minute countdown while the
// success page retests the connection, then "passed" or the help text of the problem found. The
// router's answers renew the ten minutes while they come; the time text then tells the commands
// sent. Close sends MT_TESTDLG_CANCEL. The troubleshooting area stays folded away until a problem
// is shown.
#pragma once

#include "Cmdengine/AnsweredBudget.h"
#include "Stageverify/TimeText.h"
#include "Widgetry/RichControlDlg.h"
#include "Window/Controls.h"
#include "Window/Dialog.h"

class CTestConnectionDlg : public CDialog {
public:
    static constexpr UINT IDD = 3806;
    static constexpr int kBar = 3302, kStatus = 1053, kTimeLeft = 1054, kTroubleGroup = 1055, kMax = 1056,
                         kHelpArea = 9990;
    static constexpr int kClose = 1;
    static constexpr UINT_PTR kTimer = 1040;
    static constexpr int kLimitSeconds = 600;

    explicit CTestConnectionDlg(CWnd* parent);

    // Ends the test with the help text of the problem; kind 1 a milder colour.
    void ShowProblem(UINT helpTextId, int kind);
    void ShowPassed();
    bool Finished() const { return m_finished; }
    int Elapsed() const { return m_elapsed; }
    CRichControlDlg& ProblemView() { return m_problem; }

    BOOL OnInitDialog() override;

protected:
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    // Once finished, a window folded shorter than its full height is unfolded again.
    afx_msg void OnMove(int x, int y);
    DECLARE_MESSAGE_MAP()

private:
    void Unfold();

    CProgressCtrl m_bar;
    CRichControlDlg m_problem;
    int m_elapsed = 0;  // seconds of the limit passed on the program's clock
    CAnsweredBudget m_limit;
    CTimeText m_time{kTimeLeft, kMax};
    bool m_finished = false;
    CRect m_fullWindow, m_closeAt;
};
