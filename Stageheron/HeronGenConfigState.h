// CHeronGenConfigState: a state without a page ("HeronSetup\HeronGenConfigState"): passing it
// forward generates the router's configuration from the answers. Added by name only.
#pragma once

#include "Wizcore/TrellanState.h"

class CHeronGenConfigState : public CTrellanState {
protected:
    // E_INVALIDARG for null next; backward 1; forward the generation's failure (E_POINTER without
    // a model), else 1: the state is never shown.
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
};
