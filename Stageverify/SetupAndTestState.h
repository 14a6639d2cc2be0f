// CSetupAndTestState: "SetupTest\SetupAndTest", the page that sends the whole configuration to
// the router (or the chosen template) and then tests the first two WAN interfaces and the
// routing, each within its budget of frame ticks. Success marks setup and test complete and
// moves on; a failed test records the node under test (key 20000) and goes back to the state that
// claims the failure, with the Jump button returning here; a time-out, a lost session or a test
// that could not run stops the run with its help and counts as failed. Passed over for a file
// target.
#pragma once

#include "Wizcore/TopicState.h"

class CInterface;
class CSetupAndTestDlg;

class CSetupAndTestState : public CTopicState {
public:
    CSetupAndTestDlg* Dialog() const { return m_pPage; }
    DWORD ResultCode() const { return m_dwResult; }
    // Budgets in ticks: sending, first WAN, second WAN, routing.
    int Countdown(int index) const { return m_countdown[index]; }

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
    void FailTest(DWORD code);
    void ClearCountdowns();
    void Tick();
    void CancelAll();
    int SetupComplete();
    void Send(DWORD msg);

    CSetupAndTestDlg* m_pPage = nullptr;
    CInterface* m_pFirstWan = nullptr;
    CInterface* m_pSecondWan = nullptr;
    int m_bNeedRoutingTest = 0;
    int m_bNeedIpxSearch = 0;
    int m_countdown[4] = {0, 0, 0, 0};
    int m_bSkipAllTests = 0;
    DWORD m_dwResult = 15019;
};
