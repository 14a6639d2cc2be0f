// CSetupTypeSState: the setup-type folder ("SetupType\SetupTypeSS"): the choice of how the router
// is set up, the template's field entry and the review pop-up. No task-list entry of its own.
#pragma once

#include "Wizcore/TrellanState.h"

class CSetupTypeSState : public CTrellanState {
protected:
    // A new folder adds its three children; a restored one nothing. 0, or the failure of the
    // first child that cannot be added.
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD, ITLState**) override { return 0; }
    HRESULT OnExitState(DWORD, ITLState** next) override
    {
        if (next)
            *next = nullptr;
        return 0;
    }
    HRESULT OnGetDisplayName(CString& text) override;
};
