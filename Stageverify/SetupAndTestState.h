// CSetupAndTestState: "SetupTest\SetupAndTest", the page that sends the whole configuration to
// the router (or the chosen template) and then tests the first two WAN interfaces and the
// routing, each within its budget of seconds on the program's clock, which the router's answers
// renew while they come (the page then tells the commands sent instead of a time). Success marks setup and test complete, leaves on its folder whether
// tests ran and passed (STATE_DATA_SETUP_TESTED) and moves on; a failed test records the node
// under test (key 20000) and goes back to the state that claims the failure, with the Jump button
// returning here; a time-out, a lost session (told as the router not answering, as the connect
// pop-up tells it; out of reach only when no session could be opened), a refused login or command
// (named) or a request that failed stops the run at once with its help and counts as failed. A
// run clears the complete mark until it ends well. Passed over for a file target. When the wizard
// is started again on this page, the run waits for the user's Start.
#pragma once

#include "Cmdengine/AnsweredBudget.h"
#include "Wizcore/TopicState.h"

#include <cstdint>
#include <functional>

class CInterface;
class CSetupAndTestDlg;

class CSetupAndTestState : public CTopicState {
public:
    CSetupAndTestDlg* Dialog() const { return m_pPage; }
    DWORD ResultCode() const { return m_dwResult; }
    // Seconds left of the budgets on the program's clock: sending, first WAN, second WAN, routing
    // (a step still to come: its whole budget; 0: none).
    int Countdown(int index) const;

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;
    HRESULT OnOKToSkip() override;

private:
    void StartRun();
    void RoutingStep();
    void Complete();
    void FailNeutrally(UINT help);
    // Stops the run with help, or with the line of a command the router refused.
    void StopRun(UINT help);
    // Leaves on the folder whether the run tested the router (STATE_DATA_SETUP_TESTED).
    void SetTested(int tested);
    // Queues a request (given a place for its handle) as the one the run waits for; false when it
    // was not queued.
    bool Queued(const std::function<HRESULT(DWORD*)>& request);
    void FailTest(DWORD code);
    void ClearCountdowns();
    // Starts the clock of the first budget still to come when it is not the one running.
    void FollowPhase();
    HRESULT Handle(DWORD group, DWORD msg, LPARAM param);
    void Tick();
    void CancelAll();
    int SetupComplete();
    void Send(DWORD msg);

    CSetupAndTestDlg* m_pPage = nullptr;
    CInterface* m_pFirstWan = nullptr;
    CInterface* m_pSecondWan = nullptr;
    int m_bNeedRoutingTest = 0;
    int m_bNeedIpxSearch = 0;
    int m_countdown[4] = {0, 0, 0, 0};  // budgets (seconds) of the steps still to come
    CAnsweredBudget m_clock;             // ... the first of them, on the program's clock
    int m_nClockPhase = -1;
    int m_bSkipAllTests = 0;
    int m_nPassedTests = 0;      // tests of this run that passed
    bool m_bRequestOut = false;  // the run waits for the request m_dwRequest
    bool m_bSessionLost = false; // the session closed while the configuration was sent
    DWORD m_dwRequest = 0;
    DWORD m_dwResult = 15019;
    bool m_bRestored = false;    // made from the wizard-state archive and not entered since
};
