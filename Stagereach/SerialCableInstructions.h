// CSerialCableInstructionsState: the console-cable page ("QorvConnect\SerialCableInstructions").
// Passed over unless it claimed a failed connection (23001) of a router target; shown, it makes the
// console cable the desired connection and explains why it appears (2232 after a network attempt,
// 2231 after a console attempt, as an error); leaving it forward while still not connected keeps
// the console for the next attempt. A router that was reached and then stopped answering (23007)
// gets 2231, one too slow for the pop-up's budget (23008) 2233; both are tried again the way they
// were reached.
#pragma once

#include "Wizcore/TopicState.h"

class CSerialCableTopic;

class CSerialCableInstructionsState : public CTopicState {
public:
    bool SentBack() const { return m_bSentBack; }

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    // 23001, 23007 and 23008 claim (write themselves where param points); 21002 takes param as
    // its page; 21001 goes to the parent; 20501 asks the parent (21003). Others 1.
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;
    // 1 unless a router target's failure was claimed; the model's errors.
    HRESULT OnOKToSkip() override;

private:
    CSerialCableTopic* m_pPage = nullptr;
    bool m_bSentBack = false;
    bool m_bNoAnswer = false;  // the failure claimed was a router that stopped answering
    bool m_bTooSlow = false;   // ... or one too slow for the budget
    bool m_bOtherRouter = false;  // ... or another router where the run's router was
    bool m_bKeepWay = false;   // shown for it: leaving keeps the desired connection
};
