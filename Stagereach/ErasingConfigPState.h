// CErasingConfigPState: "QorvConnect\ErasingConfigPState", runs the model's erase request when the
// current connection's erase flag is set and shows its countdown of 240 ticks. The erase's end
// moves the wizard on; its error or a spent budget sends it back. A spent budget cancels the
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
    void Finish(DWORD move);

    CErasingConfigDlg* m_pDlg = nullptr;
    bool m_bWaiting = false;  // the erase request runs and the pop-up waits for it
};
