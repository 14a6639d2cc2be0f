// The Frame Relay connection's generator: the circuit's DLCI inside its point-to-point
// subinterface and the backup lines. Its test watches the serial line and then the circuit until
// the router reports it active.
#pragma once

#include "Cmdengine/QorvLayer2.h"

class CQorvFrameRelayLayer2 : public CQorvLayer2 {
public:
    using CQorvLayer2::CQorvLayer2;
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // Tells its outcome through the interface's status and the node's DLCI-valid flag; S_OK
    // whenever the commands could be sent. MT_QORV_VERIFYING_FR_ENCAPSULATION and
    // MT_QORV_VERIFYING_FR_DLCI (parameter and group 0).
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // MT_QORV_FRAME_RELAY_NODE_CONFIGURED.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvFrameRelayLayer2() override;
};
