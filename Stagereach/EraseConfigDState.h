// CEraseConfigDState: "QorvConnect\EraseConfigDState", asks whether the setup is appended to the
// configuration the connected router already carries or the configuration is erased first; the
// answer becomes the current connection's erase flag. Passed over (flag 0) for a file target, a
// router the session did not flag as set up, and a service file that asks for the router's
// defaults. Skip name "EraseConfiguration".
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

private:
    CEraseConfigTopic* m_pPage = nullptr;
};
