// The generator of the security-server service: its settings stay in the model; nothing is written and the
// probe records nothing.
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvSecurityServerService : public CQorvPlainService {
public:
    explicit CQorvSecurityServerService(DWORD group) : CQorvPlainService(group, SERVICE_SECURITY) {}
};
