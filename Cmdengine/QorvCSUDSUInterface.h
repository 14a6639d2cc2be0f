// The 56K CSU/DSU serial interface's generator: the interface with its encapsulation and clock
// source, a subinterface per Frame Relay connection, and the bounce of a PPP link.
// Its status is read with "show interface serial N".
#pragma once

#include "Cmdengine/QorvInterface.h"

class CQorvCSUDSUInterface : public CQorvInterface {
public:
    using CQorvInterface::CQorvInterface;
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // The status read back, then the connections' tests.
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // MT_QORV_CSUDSU_INTERFACE_CONFIGURED.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvCSUDSUInterface() override;
};
