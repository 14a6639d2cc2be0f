// The generator of IP routing: IP routing on or off with classless routing and subnet zero;
// the route cache and proxy ARP of each connection; after the interfaces the routing protocol
// with its network and passive-interface statements, the default route and the static routes;
// and the apply step's IP test (a cable modem's learnt gateway, or the DNS test target pinged),
// which first learns the corporate network's routes over the ISDN dialer when the model asks.
#pragma once

#include "Cmdengine/QorvPlainService.h"

#include <string>
#include <string_view>
#include <vector>

class CQorvIPRoutingService : public CQorvPlainService {
public:
    explicit CQorvIPRoutingService(DWORD group) : CQorvPlainService(group, SERVICE_IPROUTING) {}

    // Routing protocol, default route, static routes (global configuration mode). S_OK;
    // E_POINTER, E_ABORT, E_FAIL without a service or for a routing type not set, E_INVALIDARG
    // for a value that cannot go into a command (nothing sent), the failing read or send.
    HRESULT ConfigureAfter(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // Route cache and proxy ARP inside a connection with an IP node.
    HRESULT ConfigureLayer2Node(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                CLayer2Node* node) override;
    // The IP test (privileged mode): MT_QORV_DEFAULT_GATEWAY_PINGED or ..._NOT_PINGED. S_OK
    // whenever it got so far; E_POINTER, E_ABORT, E_FAIL without a service, E_INVALIDARG (after
    // ..._NOT_PINGED) for a DNS test target that is not a host name, the session's or the model's
    // failure.
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // "ip routing", "ip classless", "ip subnet-zero" or "no ip routing";
    // MT_QORV_IP_ROUTING_SERVICE_CONFIGURED with the service.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvIPRoutingService() override = default;

    // "ip route DEST MASK EXIT" for each static route (the exit: the route's connection, else
    // its next hop). S_OK (none: nothing sent), E_INVALIDARG (nothing sent), the send's code.
    virtual HRESULT ConfigureStaticRoutes(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Learns the corporate network's routes over ISDN, holding the connection lock throughout:
    // the default route moves to the corporate dialer, RIP listens on its network, a ping of
    // the setting "ISDNCallAddress" brings the call up, the routes over that dialer or the
    // provider's are read from "show ip route" (those already recorded and those that fail the
    // checks are passed over), written, and the default route, RIP and the dialer are put back;
    // then the configuration is saved. Without both an ISP and a corporate connection on the
    // first basic-rate interface: S_OK, nothing sent. A failure after the default route moved
    // puts it back before it is answered. S_OK, E_ABORT, E_FAIL for a save the router did not
    // confirm, the failing read or send.
    virtual HRESULT SearchForStaticRoutes(CAsyncObject* request, CRouterData* root, CCommandTarget* target);

    // One route of "show ip route" that leaves by a dialer.
    struct LearntRoute {
        std::string network, mask;
        int dialer = -1;
    };
    // The routes of a "show ip route" listing that leave by a dialer ("R 10.2.0.0/16 [120/1] via
    // 10.1.1.2, 00:00:05, Dialer2"), at most 1000 lines; a line whose network is not an address
    // or whose prefix length is not 0..32 is passed over.
    static std::vector<LearntRoute> ReadLearntRoutes(std::string_view listing);
    // The gateway address in a cable modem's "show ip redirect" (the line holding "gateway",
    // from its first digit); empty when there is none or it is not a plain address.
    static std::string ReadGateway(std::string_view reply);

private:
    HRESULT StaticRoutesText(std::string* text);
    HRESULT NetworkStatements(int area, std::string* text);
    HRESULT DefaultRouteText(bool router, std::string* text);
    // One ping of the DNS test target; *skipped when the provider address cannot be read.
    HRESULT PingTarget(CRouterData* root, CCommandTarget* target, const std::string& ping, bool* answered,
                       bool* skipped);
    HRESULT CableTest(CCommandTarget* target);
    void Report(bool pinged);
};
