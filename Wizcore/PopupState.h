// CPopupState: a state that shows a dialog over the wizard frame while it is current. A pop-up
// state shows its dialog and then calls the base's OnEnterState; it hides it and ends with the
// base's OnExitState, which keeps a *next the state has set.
#pragma once

#include "Wizcore/TrellanState.h"

class CPopupState : public CTrellanState {
public:
    bool IsPoppedUp() const { return m_bPoppedUp; }

protected:
    // Marks the pop-up as up; answers 0 and leaves *next alone.
    HRESULT OnEnterState(DWORD transitionFlags, ITLState** next) override;
    // Marks it as down; answers 0 and leaves *next alone.
    HRESULT OnExitState(DWORD transitionFlags, ITLState** next) override;

private:
    bool m_bPoppedUp = false;
};
