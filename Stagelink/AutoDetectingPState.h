// CAutoDetectingPState: "SetupLayer12\AutoDetectingPState": has the router find the ISDN switch
// type and SPIDs of the line by itself, under a pop-up with a 720-tick budget. It polls the
// interface's state every 20 ticks (a failed poll is retried on the next tick), lets the user stop
// once the router runs detection, and on Stop or the end of the budget switches detection off.
// The reason detection did not succeed goes back to the page that claims it. Once detection is
// ending, further stop, time-out and router messages change nothing.
#pragma once

#include "Wizcore/PopupState.h"

class CAutoDetectingDlg;
class CBRILine;
class CInterface;
class CModel;

class CAutoDetectingPState : public CPopupState {
public:
    ~CAutoDetectingPState() override;

    static constexpr int kBudget = 720;      // ticks of the frame's clock
    static constexpr int kPollTicks = 20;
    static constexpr DWORD kReadDelayMs = 5000;

    DWORD EndReason() const { return m_endReason; }
    int PollCountdown() const { return m_pollCountdown; }
    CAutoDetectingDlg* Dialog() const { return m_pDialog; }

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;

private:
    // 0: detection must run; 1: not; or an error.
    HRESULT NeededTest();
    HRESULT Parts(CModel*& model, CInterface*& itf, CBRILine** line);
    HRESULT Poll();
    HRESULT StopDetection(DWORD reason);
    void WaitCursor(bool on);
    void Finish();

    CAutoDetectingDlg* m_pDialog = nullptr;
    DWORD m_endReason = 0;
    int m_pollCountdown = -1;
    DWORD m_request = 0;
    bool m_busy = false;
    bool m_stopping = false;  // Stop or the budget's end switched detection off
    bool m_ending = false;    // MT_WIZARD_NEXT posted: late messages are ignored
};
