// The cable-modem interface's generator. Before the interface it asks the router for the address
// the cable operator's DHCP server leased and announces that network to RIP; its test stores the
// leased address in the interface's IP node; its refresh reads the modem's MAC state and the
// reason of its last reset.
#pragma once

#include "Cmdengine/QorvInterface.h"

class CQorvCableInterface : public CQorvInterface {
public:
    using CQorvInterface::CQorvInterface;
    // The MAC state, the interface's status and counters, then the connections' tests.
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // The leased address and mask into the IP node (an unreadable lease stores nothing), then
    // the MAC state.
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // On a router: leaves configuration mode, waits 40 s for the modem, reads the lease, sends
    // RIP's network of the leased address, and returns to configuration mode; then the interface,
    // its connections and the services' commands. MT_QORV_CABLE_INTERFACE_CONFIGURED.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvCableInterface() override;

    // The modem's MAC state ("show controller cable N") and the reason of its last reset
    // ("... mac reset") into the model. E_FAIL (nothing stored) when no MAC state is named.
    HRESULT ParseMACState(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
};
