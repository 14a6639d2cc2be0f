// CConnectState: the connect pop-up of the connection folder ("QorvConnect\Connect"). Entered
// forward while the model is not connected to a router, it shows the search dialog and asks the
// model to open the session (or first to erase the router when the chosen service file asks for
// it), counting a budget of seconds on the program's clock (the frame's ticks only show what is
// left). It leaves by sending Next itself when the router is connected, not connected, or the
// budget is spent and the cancelled requests have ended. A failure goes back to the earlier page
// that can mend it (23001 cable, 23002 login, 23003 and 23004 the selection pages); a budget spent
// while the router was still sending is told as too slow, one spent after a silence as not
// answering. A connection is followed by the model check and the chosen service file. An erase
// the service file asked for that failed is followed by a connection without it, and the wizard
// goes on to the erase page, which says so (MT_CONNECT_ERASE_FAILED).
//
// Only one session opening runs at a time: no further request is started while one is pending,
// once the budget is spent (or the state left) late reports of the abandoned attempt are
// ignored, and a search left with Back is stopped as the state is left.
#pragma once

#include "Platform/Countdown.h"
#include "Wizcore/PopupState.h"

#include <cstdint>

#include <memory>

class CRouterData;
class CRouterSearchDlg;

class CConnectState : public CPopupState {
public:
    CConnectState();
    ~CConnectState() override;

    // Seconds of the budgets.
    static constexpr int kBudget = 360, kCableModemBudget = 200, kDelayedStart = 120;

    // Not-connected reason of the last attempt (1 to 7); 0 none.
    int Reason() const { return m_nReason; }
    // Seconds of the budget left on the program's clock (0: none running).
    int Budget() const { return m_budget.Left(); }
    bool RequestPending() const { return m_bRequestPending; }
    CRouterSearchDlg* SearchDialog() const { return m_pDlg; }

    // Loads the chosen service file into the model when it fits the connected router, else tries it
    // as a configuration template. 1 applied, 0 not.
    int ApplyServiceFile();
    // Whether entering reads the chosen service file for the login and the erase: a file is
    // chosen and the host was not started as the monitor (its command line names "Monitor").
    bool ReadsServiceFile();

protected:
    HRESULT OnInit(DWORD initFlags) override { return 0; }
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;

private:
    // EstablishConnection unless one is pending. The model's answer (E_PENDING when started).
    HRESULT StartConnection();
    HRESULT StartErase();
    // The erase or the connection, once no request of an earlier attempt runs: the close of an
    // abandoned attempt would end the new session or cancel its search. E_PENDING while it waits.
    HRESULT StartWhenIdle(bool erase);
    // A start that waits, tried again as requests end; one that cannot start ends the attempt.
    void StartIfIdle();
    // The attempt ended without a connection (reason 0: the connection failed); leaves.
    void EndUnconnected(int reason);
    // Ends the wait cursor and gives the frame its Next button back.
    void Leave();
    void CloseDialog();
    // The service file's read and its erase flag (step of the entry).
    void ReadServiceFile(CModel& model, CRouterData& data, bool& erase);
    bool EraseByFlags(CModel& model, CRouterData& data, int setDefault);
    // The budget is spent and nothing of the attempt runs any more: restores the router data,
    // closes the session and leaves for the cable page.
    void EndAbandonedAttempt(CModel& model, CRouterData& data);

    CRouterSearchDlg* m_pDlg = nullptr;
    int m_nReason = 0;
    CCountdown m_budget;
    bool m_bDelayedStart = false;   // the attempt starts when kDelayedStart seconds are left
    uint64_t m_heardAtStart = 0;    // characters the routers had sent when the attempt began
    std::unique_ptr<CRouterData> m_pSaved;
    bool m_bCancelPending = false;  // the budget's cancel waits for the requests to end
    bool m_bAbandoned = false;      // the budget is spent: the attempt's reports are ignored
    bool m_bReached = false;        // the attempt's session reached the router
    bool m_bTooSlow = false;        // the budget ran out while the router was still sending
    bool m_bUnfinished = false;     // the last attempt ended without a connection
    bool m_bEraseWanted = false;
    bool m_bErasing = false;
    bool m_bEraseFailed = false;      // the erase asked for failed; the session is opened without it
    bool m_bConnectWhenIdle = false;  // the start waits for the requests before it to end
    bool m_bEraseWhenIdle = false;    // ... and is the erase
    bool m_bRequestPending = false;
    bool m_bActive = false;  // between an entry that showed the pop-up and the exit
};
