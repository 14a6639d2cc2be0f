// The generator of the DNS service: the router's name servers ("ip name-server"); on a router
// the old ones are removed first ("no ip name-server").
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvDNSService : public CQorvPlainService {
public:
    explicit CQorvDNSService(DWORD group) : CQorvPlainService(group, SERVICE_DNS) {}

    // Global configuration mode, one run of commands. S_OK (disabled: nothing sent); E_POINTER,
    // E_ABORT, E_FAIL without a service, E_INVALIDARG for a server that is not an address
    // (nothing sent), the send's code.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
};
