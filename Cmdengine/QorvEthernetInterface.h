// The Ethernet interface's generator: "interface ethernet N", keep-alive and shutdown state,
// then its connections and the services' commands; its status and counters read back.
#pragma once

#include "Cmdengine/QorvInterface.h"

class CQorvEthernetInterface : public CQorvInterface {
public:
    using CQorvInterface::CQorvInterface;
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // The status read back, then the connections' tests.
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // MT_QORV_ETHERNET_INTERFACE_CONFIGURED.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvEthernetInterface() override;
};
