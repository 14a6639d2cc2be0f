// CRouterSearchDlg: the modeless "Searching for Router..." pop-up (template 3302) shown while the
// wizard opens the router session: the stage text, a 21-frame animation, a progress bar and the
// seconds left. The state moves it on each tick of the frame's clock, with the time really left.
#pragma once

#include "Window/Dialog.h"

class CRouterSearchDlg : public CDialog {
public:
    static constexpr UINT IDD = 3302;
    static constexpr int kStageText = 1043, kPicture = 3701, kProgress = 1039, kTimeText = 1006;
    static constexpr int kFrames = 21;
    static constexpr UINT kFirstFrameBitmap = 3703;

    // Creates the window at once, owned by owner (the wizard frame).
    explicit CRouterSearchDlg(CWnd* owner);
    ~CRouterSearchDlg() override;

    bool IsMade() const { return ::IsWindow(m_hWnd) != FALSE; }
    // Remaining time into 1006, the bar's range 0..seconds and its step.
    void SetRange(int seconds, int step);
    // The next frame of the stage, the stage's text, and the bar and the seconds at secondsLeft.
    void Tick(int secondsLeft);
    // Plays the remaining frames, fills the bar and shows 0 seconds. The pauses run on the clock.
    void Finish();
    // The stage (0 to 6) the next Tick shows.
    void SetStage(int stage);

    int Stage() const { return m_nStage; }
    int Frame() const { return m_nFrame; }
    UINT StageString() const { return m_nStringId; }

    BOOL OnInitDialog() override;

protected:
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void Draw();

    CWnd* m_pOwner;
    UINT m_nStringId = 3519;
    int m_nFrame = 0;
    int m_nStage = 0;
    int m_nRange = 0;
    bool m_bInitialised = false;
    HFONT m_hBold = nullptr;
};
