// The loopback interface's generator: "interface loopback N", then its connections and the
// services' commands; no encapsulation, no shutdown state, no slot.
#pragma once

#include "Cmdengine/QorvInterface.h"

class CQorvLoopbackInterface : public CQorvInterface {
public:
    using CQorvInterface::CQorvInterface;
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // Nothing to test: S_OK.
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // MT_QORV_LOOPBACK_INTERFACE_CONFIGURED.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvLoopbackInterface() override;
};
