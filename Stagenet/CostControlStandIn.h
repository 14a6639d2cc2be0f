// CCostControlStandIn: "SetupLayer3\CostControl" until the cost-control page exists: a state that
// is always passed over, so that the LAN folder can place it first on a router with a BRI line.
#pragma once

#include "Wizcore/TopicState.h"

class CCostControlStandIn : public CTopicState {
protected:
    HRESULT OnEnterState(DWORD, ITLState** next) override
    {
        if (next)
            *next = nullptr;
        return 1;
    }
    HRESULT OnOKToSkip() override { return 1; }
};
