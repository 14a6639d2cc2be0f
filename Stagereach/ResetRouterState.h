// CResetRouterState: the cable-modem reset page ("QorvConnect\ResetRouter"), shown only while a
// factory-fresh router is being discovered (and when that cannot be read). Skip name
// "ResetRouter".
#pragma once

#include "Wizcore/TopicState.h"

class CResetRouterState : public CTopicState {
protected:
    // Creates the page and loads the skip name (string 9037).
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    // 1 when the router data says no new router is being discovered; 0 otherwise.
    HRESULT OnOKToSkip() override;
};
