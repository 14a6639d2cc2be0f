// CConnectToRouterState: the connection folder ("QorvConnect\ConnectToRouter"). It shows nothing:
// a new folder names the messages 21001 to 21005 on the bus and adds its pages (connection type,
// restart, cable instructions, login, reset modem in the cable-modem variant, the connect pop-up,
// and outside that variant the two erase states); it relays 21001 to 21005 between its children
// and its parent. It has no task-list entry of its own.
#pragma once

#include "Wizcore/TrellanState.h"

class CConnectToRouterState : public CTrellanState {
public:
    // Bit of the init flags that selects the cable-modem variant.
    static constexpr DWORD kCableModemVariant = 0x4000;

    int ChildCount();

protected:
    // Always 0; adding a child that cannot be made is passed over.
    HRESULT OnInit(DWORD initFlags) override;
    // 0, *next untouched.
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    // 21001 takes out the connection-type, restart and reset pages; 21002 and 21004 go to the cable
    // and login pages; 21003 and 21005 to the parent. 0 for those, 1 for others.
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;

private:
    // Borrowed children (the host owns them); null when absent.
    ITLState* m_pConnectionType = nullptr;
    ITLState* m_pRestart = nullptr;
    ITLState* m_pReset = nullptr;
    ITLState* m_pCableInstructions = nullptr;
    ITLState* m_pLogin = nullptr;
    ITLState* m_pEraseChoice = nullptr;
    ITLState* m_pErasing = nullptr;
};
