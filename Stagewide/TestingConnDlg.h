// CTestingConnDlg: the connection test pop-up (template 3502): a countdown of the test's budget
// on the program's clock (shown on the frame's ticks), which the router's answers renew while they
// come (the commands sent are then shown in place of a time that is no bound), an animation of the
// link coming up, the step the router reports, Stop Test and Skip All Testing. Every wait runs on the tick: the closing frames after success
// are shown one a tick and the end is announced two ticks after "Testing completed.".
#pragma once

#include "Cmdengine/AnsweredBudget.h"
#include "Window/Dialog.h"

class CTestingConnDlg : public CDialog {
public:
    static constexpr UINT IDD = 3502;
    static constexpr int kProgress = 1005, kRemaining = 1006, kStop = 1007, kSkipAll = 1008, kAnimation = 1048,
                         kStatus = 1049;
    static constexpr int kLastFrame = 12;
    static constexpr int kClosingTicks = 2;  // "Testing completed." stays this long

    explicit CTestingConnDlg(CWnd* parent) : CDialog(IDD, parent) {}
    ~CTestingConnDlg() override;

    // E_INVALIDARG when either value is 0 or less or total < step.
    HRESULT Start(int totalSeconds, int stepSeconds);
    // One tick: the budget renewed while the router answers, the time really left (or the commands
    // sent once renewed) and the animation; sends MT_PROGRESS_TIMEOUT once, when the countdown ends. While completing: the next closing frame; S_FALSE once completing is over.
    HRESULT Tick();
    // Begins the closing animation (the rest of the frames, then "Testing completed.").
    HRESULT Complete();
    bool Completing() const { return m_completing; }
    HRESULT Reset();
    // The test stops and puts back what it changed on the router, which takes as long as the router
    // does: the pop-up says so, with no time left and no count, and its buttons wait (Start puts
    // them back).
    HRESULT PuttingBack(UINT status);
    bool IsPuttingBack() const { return m_puttingBack; }
    // The test waits for the user: no countdown and no time shown, the Stop button reads Start Test (a click still
    // sends MT_TESTDLG_CANCEL, which the state takes as the start); Start puts the button back.
    HRESULT WaitForStart();
    HRESULT SetFastForward();
    HRESULT SetAnimation(int row);
    // disable non-zero: Skip All Testing is disabled.
    HRESULT EnableSkipAll(BOOL disable);
    HRESULT SetStatusText(UINT id);

    int Frame() const { return m_frame; }
    int Row() const { return m_row; }
    int Remaining() const { return m_remaining; }
    // The router's answers renewed the budget: the commands sent are shown, not a time.
    bool Renewed() const { return m_budget.Renewed(); }
    // The bitmap id of the current row and frame.
    UINT FrameBitmap() const;

    BOOL OnInitDialog() override;
    void OnCancel() override {}

protected:
    afx_msg void OnStop();
    afx_msg void OnSkipAll();
    DECLARE_MESSAGE_MAP()

private:
    HRESULT ShowFrame();
    void SetButtonText(int id, UINT text);
    void StepProgress();
    void ShowRemaining(int seconds);

    int m_total = 0, m_step = 0, m_remaining = 0;
    CAnsweredBudget m_budget;
    int m_frame = 0, m_row = 3;
    bool m_fastForward = false;
    bool m_completing = false;
    int m_closing = 0;  // ticks left of "Testing completed."
    bool m_puttingBack = false;
    bool m_skipAllWasEnabled = true;  // before the put-back
    HBITMAP m_bitmap = nullptr;
};
