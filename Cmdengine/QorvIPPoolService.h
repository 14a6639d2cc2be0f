// The generator of the IP pool service: the IP layer-3 generator names the pool, so nothing is written here;
// the probe records nothing.
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvIPPoolService : public CQorvPlainService {
public:
    explicit CQorvIPPoolService(DWORD group) : CQorvPlainService(group, SERVICE_IP_POOL) {}
};
