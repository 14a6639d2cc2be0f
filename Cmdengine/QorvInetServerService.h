// The generator of the internet-server service: the published servers reach the router through the access
// lists and translations derived from them, so nothing is written; always recorded as supported.
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvInetServerService : public CQorvPlainService {
public:
    explicit CQorvInetServerService(DWORD group) : CQorvPlainService(group, SERVICE_INETSERVER) {}
};
