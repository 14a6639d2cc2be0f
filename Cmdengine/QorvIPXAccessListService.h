// The generator of an IPX access list: "access-list N permit|deny" per entry, N from 900
// (QorvAccessList.h), rewritten whole ("no access-list N" first) in the service pass before
// the interfaces. The list is bound to no interface.
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvIPXAccessListService : public CQorvPlainService {
public:
    explicit CQorvIPXAccessListService(DWORD group) : CQorvPlainService(group, SERVICE_IPXACCESSLIST) {}

    // Global configuration mode. S_OK (also for a disabled list: nothing sent); E_POINTER,
    // E_ABORT, E_FAIL without a service or when more IPX lists are enabled than 900..999 hold;
    // the send's code.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // Only reads whether the node is one of the list's; sends nothing.
    HRESULT ConfigureLayer2Node(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                CLayer2Node* node) override;
};
