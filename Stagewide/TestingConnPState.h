// CTestingConnPState: "SetupWAN\TestingConnPState": tests the connection on the router under a
// pop-up with a 240-second budget, which the router's answers renew while they come, and then moves
// the wizard: forward when the link works, back to the page that claims the failure otherwise;
// Skip All passes over every later test. An HDLC connection whose encapsulation was undecided and
// did not come up becomes PPP through CLayer2Replace. Every end but a pass waits until the test's
// request has wound down (what the test changed on the router put back) before the wizard moves,
// and a lost router or a spent budget is told in words first. Every wait runs on the frame's tick;
// once a run has ended, late test messages are ignored. Started again on this page, the wizard
// shows the pop-up waiting: the test runs only on the user's Start.
#pragma once

#include "Wizcore/PopupState.h"

class CTestingConnDlg;
class CLayer2Node;
class CModel;

class CTestingConnPState : public CPopupState {
public:
    ~CTestingConnPState() override;

    static constexpr int kBudget = 240;  // seconds on the program's clock, renewed by the answers

    DWORD Result() const { return m_result; }
    DWORD Phase() const { return m_phase; }
    CTestingConnDlg* Dialog() const { return m_pDialog; }

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT IsSkippable(int* skippable) override;
    HRESULT OnRegisterStateForSkipping(BSTR* name, int* registered) override;
    HRESULT OnSetStateUnskippable() override;

private:
    HRESULT Connection(CLayer2Node*& node);
    // Starts the test request and the countdown; a refused request is the answer.
    HRESULT StartRun(CModel* model, CLayer2Node* node);
    void ChooseSkipName();
    // Ends the run: requests cancelled, result kept, the wizard moved.
    void End(CModel* model, DWORD result, DWORD move);
    // Stop and Skip All: WindDown with no result and nothing told.
    void Stop(CModel* model, DWORD move);
    // Every end but a pass: the request is cancelled and, once it has wound down (what the test
    // changed put back), the text told (0: none) is told and the wizard moves (move) with the
    // result; a router lost meanwhile is told as lost and sends the wizard back instead.
    void WindDown(CModel* model, DWORD move, DWORD result, UINT told);
    void Stopped(CModel* model);
    // A text of the test's end, told before the page is left.
    void Tell(UINT text);
    // The successful end: the closing animation runs on the ticks, then the wizard moves on.
    void Finish(CModel* model);
    HRESULT SwitchToPPP(CModel* model, CLayer2Node* node);
    void Phase(DWORD required, DWORD next, UINT text, bool fast, bool any = false);

    CTestingConnDlg* m_pDialog = nullptr;
    DWORD m_phase = 0;
    DWORD m_result = 15019;
    bool m_running = false;  // a run is on: its messages count
    bool m_waiting = false;  // shown again after a restart: the test waits for Start
    bool m_restored = false; // made from the wizard-state archive and not entered since
    DWORD m_stopping = 0;    // a run winding down: the move made once the request has ended
    DWORD m_stopResult = 0;  // ... the result it then keeps
    UINT m_told = 0;         // ... and what it tells first (0: nothing)
    DWORD m_lost = 0;        // the loss the request reported meanwhile
    bool m_otherRouter = false;  // another router answered: its session closed, which is no loss
    bool m_hadSession = false;
};
