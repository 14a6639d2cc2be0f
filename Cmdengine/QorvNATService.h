// The generator of address translation (NAT and PAT alike): inside and outside marks in each
// connection, and after the interfaces each pool's translation rule (a pool, or the outside
// interface with overload), the standard access list 18 of the inside networks and the static
// translations.
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvNATService : public CQorvPlainService {
public:
    explicit CQorvNATService(DWORD group) : CQorvPlainService(group, SERVICE_NAT) {}

    // Global configuration mode, one run of commands; MT_QORV_NAT_SERVICE_CONFIGURED with the
    // service when sent. S_OK (disabled, or nothing to write: nothing sent, no message);
    // E_POINTER, E_ABORT, E_FAIL without a service or without an outside connection to name,
    // E_INVALIDARG for a value that cannot go into a command (nothing sent), the send's code.
    HRESULT ConfigureAfter(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // " ip nat inside" in an inside connection, " ip nat outside" in the outside one (it wins)
    // and in the ISP backup connection of the outside one's backup interface.
    HRESULT ConfigureLayer2Node(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                CLayer2Node* node) override;
};
