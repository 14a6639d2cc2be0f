// CErasingConfigPState: "QorvConnect\ErasingConfigPState", runs the model's erase request when the
// current connection's erase flag is set and shows its countdown of 240 ticks. The erase's end
// moves the wizard on; its error or a spent budget sends it back, after offering the erase page
// the reason (MT_CONNECT_ERASE_FAILED, MT_CONNECT_ERASE_TIMED_OUT). A spent budget cancels the
// request, and completions that arrive after the pop-up has given up are ignored. The erase flag
// is cleared on every exit.
#pragma once

#include "Wizcore/PopupState.h"

class CErasingConfigDlg;

class CErasingConfigPState : public CPopupState {
public:
    static constexpr int kBudget = 240;

    ~CErasingConfigPState() override;
    CErasingConfigDlg* Dialog() const { return m_pDlg; }

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnOKToSkip() override;

private:
    void Rebuild();
    // Moves the wizard (101 or 102); a failure is first offered back to the erase page.
    void Finish(DWORD move, DWORD failure = 0);

    CErasingConfigDlg* m_pDlg = nullptr;
    bool m_bWaiting = false;  // the erase request runs and the pop-up waits for it
};
