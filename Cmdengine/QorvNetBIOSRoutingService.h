// The generator of the NetBIOS routing service: nothing is written; the probe asks "netbios ?".
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvNetBIOSRoutingService : public CQorvPlainService {
public:
    explicit CQorvNetBIOSRoutingService(DWORD group) : CQorvPlainService(group, SERVICE_NETBIOSROUTING) {}
};
