// CEraseConfigDState: "QorvConnect\EraseConfigDState", asks whether the setup is appended to the
// configuration the connected router already carries or the configuration is erased first; the
// answer becomes the current connection's erase flag. Passed over (flag 0) for a file target, a
// router the session did not flag as set up, and a service file that asks for the router's
// defaults. Leaving it forward completes its task-list entry, which it has only where it applies.
// When the erase that followed failed or took too long, the page says so when it is shown again
// (help 2313, 2314), also where it would be passed over (the erase a service file asked for); else,
// where the PC holds no record of what an earlier setup wrote there, that an Append takes nothing
// back (2319).
// Skip name "EraseConfiguration".
#pragma once

#include "Wizcore/TopicState.h"

class CEraseConfigTopic;

class CEraseConfigDState : public CTopicState {
public:
    CEraseConfigTopic* Page() const { return m_pPage; }

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT OnOKToSkip() override;
    // Claims MT_CONNECT_ERASE_FAILED, MT_CONNECT_ERASE_TIMED_OUT and MT_CONNECT_ERASE_OTHER_ROUTER.
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;

private:
    static constexpr UINT kEraseFailed = 2313, kEraseTimedOut = 2314, kEraseOtherRouter = 2315;
    // The PC holds no record of the lines an earlier setup wrote on the router: an Append takes
    // nothing back (help 2319, shown when the page is).
    static constexpr UINT kNoRecord = 2319;
    CEraseConfigTopic* m_pPage = nullptr;
    UINT m_eraseFailure = 0;  // the help to show on the next entry
};
