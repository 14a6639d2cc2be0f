// CTestingConnPState: "SetupWAN\TestingConnPState": tests the connection on the router under a
// pop-up with a 240-tick budget and then moves the wizard: forward when the link works, back to
// the page that claims the failure otherwise; Skip All passes over every later test. An HDLC
// connection whose encapsulation was undecided and did not come up becomes PPP through
// CLayer2Replace. Every wait runs on the frame's tick; once a run has ended, late test messages
// are ignored and every pending request was cancelled. Started again on this page, the wizard shows
// the pop-up waiting: the test runs only on the user's Start.
#pragma once

#include "Wizcore/PopupState.h"

class CTestingConnDlg;
class CLayer2Node;
class CModel;

class CTestingConnPState : public CPopupState {
public:
    ~CTestingConnPState() override;

    static constexpr int kBudget = 240;  // ticks of the frame's clock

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
    // Stop and Skip All: the request is cancelled and the wizard moves (move) once it has wound
    // down; a router lost meanwhile sends the wizard back with the loss instead.
    void Stop(CModel* model, DWORD move);
    void Stopped(CModel* model);
    // The router was lost or the test could not be run on it: told before the page is left.
    void TellLost(UINT text = 4554);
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
    DWORD m_stopping = 0;    // Stop or Skip All: the move made once the request has ended
    DWORD m_lost = 0;        // the loss the request reported meanwhile
    bool m_hadSession = false;
};
