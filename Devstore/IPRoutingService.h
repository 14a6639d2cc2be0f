// IP routing: default gateway, routing protocol and its numbers, the switches, the connections
// the routing protocol runs over and the static routes. Most of it is derived from the model
// (GenerateRouting, GenerateProtectedLAN).
#pragma once

#include "Devstore/IPStaticRoute.h"
#include "Devstore/Service.h"
#include "Localsys/IPAddress.h"

#include <string>
#include <vector>

class CInterface;
class CLayer2Node;

enum IP_ROUTING_TYPE : int {
    IP_ROUTING_UNKNOWN = 1,
    IP_ROUTING_STATIC = 2,
    IP_ROUTING_NONE = 3,
    IP_ROUTING_OSPF = 4,
    IP_ROUTING_IGRP = 5,
    IP_ROUTING_RIP = 6,
    IP_ROUTING_EIGRP = 7,
};

class CIPRoutingService : public CService {
public:
    // Moves and removes the references to a connection in one place.
    friend class CLayer2Replace;

    // Routes: "StaticRouteListCnt" and "StaticRouteMember(i)".
    static constexpr const char* kRouteCountKey = "StaticRouteListCnt";
    static constexpr const char* kRouteMemberWord = "StaticRouteMember";

    explicit CIPRoutingService(CRouterData** root);
    // A new identity, then the typed assignment.
    CIPRoutingService(CIPRoutingService& source);
    ~CIPRoutingService() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CService::operator=;
    using CService::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The service, its static routes and, found again on root, its routing connections.
    HRESULT MoveToRoot(CRouterData* root) override;
    // Values through this service's setters (refused values keep this one's), nodes, routes
    // (copies carry the source routes' identities), then the service part.
    CService& operator=(CService& source) override;
    // Routes are matched as the very same route objects, so a copy with routes is not equal.
    int operator==(CService& other) override;

    // ---- default gateway ----
    // The interface whose identity is stored, null when none has it.
    HRESULT GetDefaultGateway(CInterface** itf);
    // Stores the interface's identity (0 for null); the address text stays.
    HRESULT SetDefaultGateway(CInterface* itf);
    HRESULT GetDefaultGateway(char* buffer, unsigned long size);
    // Empty: E_DEFAULT_GATEWAY_EMPTY. A new address clears the gateway interface.
    HRESULT SetDefaultGateway(const char* address);

    // ---- values ----
    HRESULT GetRoutingType(IP_ROUTING_TYPE* type);
    HRESULT SetRoutingType(IP_ROUTING_TYPE type);
    HRESULT GetAutonomousSystem(int* value);
    HRESULT SetAutonomousSystem(int value);
    HRESULT GetArea(int* value);
    HRESULT SetArea(int value);
    HRESULT GetProcessID(int* value);
    HRESULT SetProcessID(int value);
    HRESULT GetIPRouterCache(int* value);
    HRESULT SetIPRouterCache(int value);
    HRESULT GetIPProxyARP(int* value);
    HRESULT SetIPProxyARP(int value);
    HRESULT GetIPClassless(int* value);
    HRESULT SetIPClassless(int value);
    HRESULT GetRIPVersion2(int* value);
    // No change message.
    HRESULT SetRIPVersion2(int value);

    // ---- routing connections (held by their interfaces) ----
    HRESULT AddRoutingLayer2Node(CLayer2Node* node);
    HRESULT RemoveRoutingLayer2Node(int index);
    // Drops every entry holding that node.
    HRESULT RemoveRoutingLayer2Node(CLayer2Node* node);
    HRESULT RemoveAllRoutingLayer2Nodes();
    HRESULT GetNumberOfRoutingLayer2Nodes(int* count);
    HRESULT GetRoutingLayer2Node(int index, CLayer2Node** node);

    // ---- static routes ----
    HRESULT AddStaticRoute(CIPStaticRoute** route);
    HRESULT RemoveStaticRoute(int index);
    // A route not in the list (null included) changes nothing; S_OK.
    HRESULT RemoveStaticRoute(CIPStaticRoute* route);
    HRESULT RemoveAllStaticRoutes();
    HRESULT GetNumberOfStaticRoutes(int* count);
    HRESULT GetStaticRoute(int index, CIPStaticRoute** route);

    // ---- derivation ----
    // Routing connections, default gateway, routing type and the enabled flag from the model.
    HRESULT GenerateRouting();
    // One IP access list per protected LAN that keeps the other LANs out.
    HRESULT GenerateProtectedLAN();
    // 1 when BRI connections with IP lead both to an ISP and a corporate network and no static
    // route is known yet.
    HRESULT GetNeedSearchForStaticRoutes(int* need);

protected:
    HRESULT SetNumber(int& field, int value, unsigned int message);
    HRESULT Root(CRouterData** root);

    std::vector<CIPStaticRoute*> m_staticRoutes;
    long m_lDefaultGatewayID = 0;
    std::string m_strDefaultGateway;
    IP_ROUTING_TYPE m_routingType = IP_ROUTING_UNKNOWN;
    int m_nAutonomousSystem = -1;
    int m_nArea = -1;
    int m_nProcessID = -1;
    int m_bIPRouterCache = 1;
    int m_bIPProxyARP = 0;
    int m_bIPClassless = 1;
    int m_bRIPVersion2 = 0;
    std::vector<CLayer2Node*> m_routingNodes;
};
