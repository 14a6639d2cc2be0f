// The generator of the AppleTalk routing service: nothing is written; the probe asks "appletalk ?".
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvAppleTalkRoutingService : public CQorvPlainService {
public:
    explicit CQorvAppleTalkRoutingService(DWORD group) : CQorvPlainService(group, SERVICE_APPLETALKROUTING) {}
};
