// The NetBIOS node's generator: the node gets no commands of its own (NetBIOS filtering and
// routing are services).
#pragma once

#include "Cmdengine/QorvLayer3.h"

class CQorvNetBIOSLayer3 : public CQorvLayer3 {
public:
    using CQorvLayer3::CQorvLayer3;
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvNetBIOSLayer3() override;
};
