// The AppleTalk node's generator: the node gets no commands of its own.
#pragma once

#include "Cmdengine/QorvLayer3.h"

class CQorvAppleTalkLayer3 : public CQorvLayer3 {
public:
    using CQorvLayer3::CQorvLayer3;
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvAppleTalkLayer3() override;
};
