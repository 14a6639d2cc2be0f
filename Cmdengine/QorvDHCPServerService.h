// The generator of the router's DHCP server: "service dhcp", one address pool per pool of the
// service (network, DNS and WINS servers, default routers, lease) and the excluded addresses,
// in one run of commands.
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvDHCPServerService : public CQorvPlainService {
public:
    explicit CQorvDHCPServerService(DWORD group) : CQorvPlainService(group, SERVICE_DHCPSERVER) {}

    // Global configuration mode; MT_QORV_DHCP_SERVER_SERVICE_CONFIGURED with the service when
    // sent. S_OK (disabled or without pools: nothing sent); E_POINTER, E_ABORT, E_FAIL without a
    // service or for a pool without a name, network or mask, E_INVALIDARG for a value that cannot
    // go into a command; nothing is sent before every value passed; the send's code.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
};
