// The generator of the auto-SPID service: the basic-rate generators read it, so nothing is written here; the
// probe asks "isdn autodetect ?" inside basic-rate interface 0.
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvAutoSPIDService : public CQorvPlainService {
public:
    explicit CQorvAutoSPIDService(DWORD group) : CQorvPlainService(group, SERVICE_AUTO_SPID) {}
};
