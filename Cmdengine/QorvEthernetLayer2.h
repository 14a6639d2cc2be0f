// The Ethernet connection's generator: only the connection's backup lines (its description and
// layer-3 commands come from the interface's walk).
#pragma once

#include "Cmdengine/QorvLayer2.h"

class CQorvEthernetLayer2 : public CQorvLayer2 {
public:
    using CQorvLayer2::CQorvLayer2;
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // MT_QORV_ETHERNET_NODE_CONFIGURED.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvEthernetLayer2() override;
};
