// CISPNATServiceState: an invisible state of each connection folder ("SetupWAN\ISPNATServiceState")
// that keeps the NAT or PAT service of the folder's connection in step with its destination. It
// is always passed over.
#pragma once

#include "Wizcore/TrellanState.h"

class CISPNATServiceState : public CTrellanState {
protected:
    // E_INVALIDARG for null next; backward 1; else the NAT set-up's error, otherwise 1.
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
};
