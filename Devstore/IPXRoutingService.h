// IPX routing: the routing protocol with its numbers, the connections IPX routing runs over,
// the IPX static routes and the IPX servers.
#pragma once

#include "Devstore/IPRoutingService.h"
#include "Devstore/IPXServer.h"
#include "Devstore/IPXStaticRoute.h"
#include "Devstore/Service.h"

#include <string>
#include <vector>

class CLayer2Node;

class CIPXRoutingService : public CService {
public:
    // Moves and removes the references to a connection in one place.
    friend class CLayer2Replace;

    explicit CIPXRoutingService(CRouterData** root);
    // The defaults with SAPInterval -1, then the typed assignment.
    CIPXRoutingService(CIPXRoutingService& source);
    ~CIPXRoutingService() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CService::operator=;
    using CService::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The service, its routes and servers and, found again on root, its routing connections.
    HRESULT MoveToRoot(CRouterData* root) override;
    // The service part only.
    CService& operator=(CService& source) override;
    int operator==(CService& other) override;
    // Values through the setters, nodes, routes and servers (identities included), service part.
    virtual CIPXRoutingService& operator=(CIPXRoutingService& source);
    // Routes and servers are matched as the very same objects.
    virtual int operator==(CIPXRoutingService& other);

    HRESULT GetRoutingType(IP_ROUTING_TYPE* type);
    // 1..7.
    HRESULT SetRoutingType(IP_ROUTING_TYPE type);
    HRESULT GetAutonomousSystem(int* value);
    HRESULT SetAutonomousSystem(int value);
    HRESULT GetSAPInterval(int* value);
    HRESULT SetSAPInterval(int value);

    HRESULT AddRoutingLayer2Node(CLayer2Node* node);
    HRESULT RemoveRoutingLayer2Node(int index);
    HRESULT RemoveRoutingLayer2Node(CLayer2Node* node);
    HRESULT RemoveAllRoutingLayer2Nodes();
    HRESULT GetNumberOfRoutingLayer2Nodes(int* count);
    HRESULT GetRoutingLayer2Node(int index, CLayer2Node** node);

    HRESULT AddStaticRoute(CIPXStaticRoute** route);
    HRESULT RemoveStaticRoute(int index);
    HRESULT RemoveStaticRoute(CIPXStaticRoute* route);
    HRESULT RemoveAllStaticRoutes();
    HRESULT GetNumberOfStaticRoutes(int* count);
    HRESULT GetStaticRoute(int index, CIPXStaticRoute** route);

    HRESULT AddServer(CIPXServer** server);
    HRESULT RemoveServer(int index);
    HRESULT RemoveServer(CIPXServer* server);
    HRESULT RemoveAllServers();
    HRESULT GetNumberOfServers(int* count);
    HRESULT GetServer(int index, CIPXServer** server);

    // Routing connections (HDLC, Frame Relay, Ethernet), the routing type from the number of
    // connections, and the enabled flag when some connection carries IPX.
    HRESULT GenerateRouting();
    // 1 when enabled, without static routes, and a BRI connection with IPX leads to a corporate
    // network.
    HRESULT GetNeedSearchForStaticRoutes(int* need);

protected:
    std::vector<CIPXServer*> m_servers;
    std::vector<CIPXStaticRoute*> m_staticRoutes;
    IP_ROUTING_TYPE m_routingType = IP_ROUTING_STATIC;
    int m_nAutonomousSystem = -1;
    int m_nSAPInterval = 1;
    std::vector<CLayer2Node*> m_routingNodes;
};
