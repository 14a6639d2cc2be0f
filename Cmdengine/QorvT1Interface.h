// The T1 CSU/DSU interface's generator: the line's switch type, the interface with its
// encapsulation, a subinterface per Frame Relay connection, and the bounce of a PPP link.
// Its status is read with "show interface serial N".
#pragma once

#include "Cmdengine/QorvInterface.h"

class CQorvT1Interface : public CQorvInterface {
public:
    using CQorvInterface::CQorvInterface;
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // The status read back, then the connections' tests.
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // MT_QORV_T1_INTERFACE_CONFIGURED.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvT1Interface() override;
};
