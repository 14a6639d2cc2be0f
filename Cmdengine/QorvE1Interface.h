// The E1 CSU/DSU interface's generator: the line's switch type, the interface with its
// encapsulation as one command, a subinterface per Frame Relay connection, and the bounce of a
// PPP link.
// Its status is read with "show interface serial N".
#pragma once

#include "Cmdengine/QorvInterface.h"

class CQorvE1Interface : public CQorvInterface {
public:
    using CQorvInterface::CQorvInterface;
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // The status read back, then the connections' tests.
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // MT_QORV_E1_INTERFACE_CONFIGURED.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvE1Interface() override;
};
