// The generator of the firewall: one named inspection rule per inspected protocol and the idle
// times, written with the services before the interfaces; the binding of the rule set
// ("ip inspect NAME in|out") inside each connection the firewall guards.
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvFirewallService : public CQorvPlainService {
public:
    explicit CQorvFirewallService(DWORD group) : CQorvPlainService(group, SERVICE_FIREWALL) {}

    // Global configuration mode; each rule and each set idle time is one command. S_OK (a
    // disabled firewall: nothing sent); E_POINTER, E_FAIL without a service, E_INVALIDARG for a
    // rule-set name that is not one word (nothing sent), the failing read or send.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // " ip inspect NAME in" in an inside connection; " ... out" in an outside one of a firewall
    // without inside connections.
    HRESULT ConfigureLayer2Node(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                CLayer2Node* node) override;
};
