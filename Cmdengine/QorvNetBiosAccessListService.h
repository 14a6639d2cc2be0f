// The generator of the NetBIOS filter: an extended IP list numbered from 120 (QorvAccessList.h)
// that is written after the interfaces and bound inbound on its inside connections (outbound on
// its outside ones when it has no inside ones). The list is rewritten whole ("no access-list N"
// first) while it is lifted from the PC's own Ethernet interface.
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvNetBiosAccessListService : public CQorvPlainService {
public:
    explicit CQorvNetBiosAccessListService(DWORD group) : CQorvPlainService(group, SERVICE_NETBIOSACCESSLIST) {}

    // The list's lines (global configuration mode); answers as CQorvIPAccessListService's.
    HRESULT ConfigureAfter(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // The binding in one connection.
    HRESULT ConfigureLayer2Node(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                CLayer2Node* node) override;
};
