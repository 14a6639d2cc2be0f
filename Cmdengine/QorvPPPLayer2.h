// The PPP connection's generator: the encapsulation, the dial-on-demand settings of a dialled
// link, the authentication with its credentials (kept out of the session transcript), multilink
// and the backup lines. Its test reads back the address the provider gave a basic-rate link.
#pragma once

#include "Cmdengine/QorvLayer2.h"
#include "Devstore/InterfaceTypes.h"

class CQorvPPPLayer2 : public CQorvLayer2 {
public:
    using CQorvLayer2::CQorvLayer2;
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // A basic-rate link with a negotiated address: "show ip interface dialer N" gives the address
    // and its prefix length, which the IP node keeps (MT_QORV_IPCP_ADDRESS_NOT_DISCOVERED when
    // none can be read); other links MT_QORV_VERIFYING_PASSWORD only.
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // Off a basic-rate interface: MT_QORV_PPP_NODE_CONFIGURED, MT_QORV_VERIFYING_PPP_ENCAPSULATION
    // and MT_QORV_VERIFYING_USER_NAME as it goes.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvPPPLayer2() override;
};

namespace cmdengine {

// The words " ppp authentication" takes for type ("chap pap"); null for a type without words.
const char* PPPAuthenticationWords(AUTHENTICATION_TYPE type);

} // namespace cmdengine
