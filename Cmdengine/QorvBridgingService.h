// The generator of the bridging service: the bridge group's spanning-tree protocol (or the
// bridge's removal when bridging is off), and in every interface its bridge group.
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvBridgingService : public CQorvPlainService {
public:
    explicit CQorvBridgingService(DWORD group) : CQorvPlainService(group, SERVICE_BRIDGING) {}

    // Global configuration mode: "bridge N protocol ieee|ibm|dec" and
    // MT_QORV_BRIDGING_SERVICE_CONFIGURED; disabled: "no bridge N" (nothing for a group below 0).
    // S_OK (protocol "none": nothing sent); E_POINTER, E_ABORT, E_FAIL without a service or for
    // an unknown protocol, the send's code.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // Inside an interface: its bridge group with spanning tree on or off ("cable-modem compliant
    // bridge" first on a cable interface); disabled: only a cable interface leaves the bridge.
    HRESULT ConfigureInterface(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                               CInterface* itf) override;
};
