// The IPX node's generator: the interface's IPX network number and, where the interface's kind
// allows it, the IPX frame encapsulation, as one line.
#pragma once

#include "Cmdengine/QorvLayer3.h"

class CQorvIPXLayer3 : public CQorvLayer3 {
public:
    using CQorvLayer3::CQorvLayer3;
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // A basic-rate connection without IP first drops its negotiated address (on a router).
    // MT_QORV_IPX_NODE_CONFIGURED.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvIPXLayer3() override;
};
