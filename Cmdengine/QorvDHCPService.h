// The generator of the DHCP relay service: the relay address reaches the router as an interface's helper
// address (IP layer-3 generator), so nothing is written; the probe records nothing.
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvDHCPService : public CQorvPlainService {
public:
    explicit CQorvDHCPService(DWORD group) : CQorvPlainService(group, SERVICE_DHCP) {}
};
