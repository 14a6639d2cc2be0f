// The generator of the technical-support information: its keep-current fetches the router's
// report ("show tech") into the model. Every router is recorded as supporting it.
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvTechSupportInfoService : public CQorvPlainService {
public:
    explicit CQorvTechSupportInfoService(DWORD group) : CQorvPlainService(group, SERVICE_TECH_SUPPORT_INFO) {}

    // Privileged mode: "show tech" with a 145 s time-out and a 131072-character reply ending at
    // the privileged prompt, kept out of the transcript (the report holds the configuration),
    // under one holding of the connection lock. The report is stored only after a complete
    // exchange. S_OK; E_POINTER, E_ABORT (the stored report stays), E_FAIL without a service,
    // the exchange's or the store's code.
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
};
