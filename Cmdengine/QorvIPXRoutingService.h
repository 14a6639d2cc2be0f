// The generator of IPX routing: IPX routing on or off, the SAP interval of each IPX connection,
// after the interfaces the routing protocol (RIP or EIGRP) with its networks, the static routes
// and the static SAP entries; its test learns the routes and servers that the corporate network
// announces over the ISDN dialer, records and writes them, and saves the configuration.
#pragma once

#include "Cmdengine/QorvPlainService.h"

#include <string>
#include <string_view>
#include <vector>

class CQorvIPXRoutingService : public CQorvPlainService {
public:
    explicit CQorvIPXRoutingService(DWORD group) : CQorvPlainService(group, SERVICE_IPXROUTING) {}

    // Routing protocol block, static routes and servers (global configuration mode). S_OK
    // (disabled: nothing sent); E_POINTER, E_ABORT, E_FAIL without a service or for a routing
    // type without an IPX form, E_INVALIDARG for a value that cannot go into a command (nothing
    // sent), the failing read or send.
    HRESULT ConfigureAfter(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // " ipx sap-interval N" inside a connection with an IPX node.
    HRESULT ConfigureLayer2Node(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                CLayer2Node* node) override;
    // Privileged mode: when the model asks for it, SearchForStaticRoutes then SearchForServers.
    // MT_QORV_IPX_ROUTE_SEARCH_SUCCEEDED, or ..._FAILED with the failure answered.
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // "ipx routing" or "no ipx routing"; MT_QORV_IPX_ROUTING_SERVICE_CONFIGURED with the service.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvIPXRoutingService() override = default;

    // The servers the corporate network announces over its dialer (the last corporate connection
    // of the first basic-rate interface), read from "show ipx servers" after a ping has brought
    // the call up, added with 2 hops unless already recorded, written, and saved after the dialer
    // is cleared. The connection lock is held throughout. S_OK (also without a corporate
    // connection: nothing sent); E_POINTER, E_ABORT, E_FAIL without a service or a basic-rate
    // interface, or for a save the router did not confirm; the failing read or send.
    virtual HRESULT SearchForServers(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // "ipx sap TYPE NAME ADDRESS SOCKET HOPS" for each server.
    virtual HRESULT ConfigureServers(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // The routes over the corporate dialer, read from "show ipx route" (up to three calls),
    // added unless already recorded, and written. Answers as SearchForServers (no save).
    virtual HRESULT SearchForStaticRoutes(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // "ipx route NETWORK EXIT floating-static" for each static route.
    virtual HRESULT ConfigureStaticRoutes(CAsyncObject* request, CRouterData* root, CCommandTarget* target);

    // What "show ipx route" and "show ipx servers" list, with the dialer each entry came over
    // (-1: none named).
    struct LearntRoute {
        std::string destination, nextHop;
        int dialer = -1;
    };
    struct LearntServer {
        std::string type, name, address, port;
        int dialer = -1;
    };
    // The routes of the lines holding "via" ("R  BB [07/01] via AA.0000.0c00.0001, 22s, Di1": the
    // network is the last word before "via" that is one, so neither the route's code letter nor
    // its metric is taken for it), at most 1000; a line whose network or next hop is not an IPX
    // network or address is passed over.
    static std::vector<LearntRoute> ReadLearntRoutes(std::string_view listing);
    // The servers of the lines holding "P  " ("P  4 FS1  AA.0000.0000.0001:0451  2/01  1  Di1"),
    // at most 1000; a line with a type that is not a number, a name that is not one word (or
    // longer than 47), or an address or socket that is not one is passed over.
    static std::vector<LearntServer> ReadLearntServers(std::string_view listing);

private:
    HRESULT StaticRoutesText(std::string* text);
    HRESULT ServersText(std::string* text);
    // The corporate dialer: its number (0: no corporate connection), its IPX network and the
    // name of its basic-rate interface.
    HRESULT CorporateDialer(CRouterData* root, int* dialer, std::string* network, std::string* bri);
    // Ping over the dialer, a wait of ms, then the show command's reply.
    HRESULT CallAndShow(CAsyncObject* request, CCommandTarget* target, const std::string& network, DWORD ms,
                        const char* show, std::string* reply);
    void Report(bool succeeded);
};
