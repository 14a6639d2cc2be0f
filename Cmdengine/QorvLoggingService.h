// The generator of the logging service: nothing is written; every router is recorded as supporting it.
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvLoggingService : public CQorvPlainService {
public:
    explicit CQorvLoggingService(DWORD group) : CQorvPlainService(group, SERVICE_LOGGING) {}
};
