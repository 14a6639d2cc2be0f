// The IP node's generator: the address command by the node's address mode, the DHCP relay's
// helper address on a LAN that does not serve DHCP itself, and RIP versions 1 and 2 on every
// link but the one to the service provider. Its test reads a negotiated address back.
#pragma once

#include "Cmdengine/QorvLayer3.h"

#include <string>
#include <string_view>

class CQorvIPLayer3 : public CQorvLayer3 {
public:
    using CQorvLayer3::CQorvLayer3;
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // A negotiated address: "show prot <interface>" gives the address and its prefix length,
    // which the node keeps; an unreadable one leaves the node without an address.
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // MT_QORV_IP_NODE_CONFIGURED after the RIP commands (none on the provider's link).
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvIPLayer3() override;
};

namespace cmdengine {

// "Internet address is 10.0.0.2/30" in a router's reply: the address and the mask of the prefix
// length the router prints. False (nothing stored) when the line is missing or its address or
// prefix length cannot be read.
bool ReadInternetAddress(std::string_view reply, std::string* address, std::string* mask);

} // namespace cmdengine
