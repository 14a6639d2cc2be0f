/*
 * Holds the IPX routing part of a router model: a routing type, an autonomous system number, a SAP
 * interval and three lists. The static routes and servers belong to the service, while the routing
 * connections are borrowed from the model and just referenced; the true or false passed to the
 * list helpers marks that difference. GenerateRouting derives the connections, the type and the
 * enabled flag from what the root holds at the time of the call. Configuration file and archive
 * carry the same content, with the service's own part first and the CService part last.
 */
#include "Devstore/IPXRoutingService.h"

#include "Devstore/DataMessages.h"
#include "Devstore/IPXNode.h"
#include "Devstore/RootMoveOps.h"
#include "Devstore/RoutingOps.h"

using namespace devstore;

namespace {

// Handed to SetIPXNodeFactory while the variables of this namespace are initialised; the comma
// expression there makes the call and then yields true for the constant. The node is created with
// new, so whoever calls the factory takes it over.
CLayer3Node* MakeIPXNode(CRouterData** root) { return new CIPXNode(root); }

// The layer-3 factory makes the IPX class for LAYER_3_IPX (here, beside the service factory's
// class, so the node class is always linked in).
const bool g_ipxNodeFactory = (SetIPXNodeFactory(&MakeIPXNode), true);

}  // namespace

// ---- service ----

CIPXRoutingService::CIPXRoutingService(CRouterData** root) : CService(root) {}

CIPXRoutingService::CIPXRoutingService(CIPXRoutingService& source) : CService(source)
{
    // The setters refuse negative values, so a source interval of -1 is not carried over by the
    // assignment below. Starting from -1 gives the copy the right value anyway: a source with -1
    // leaves -1, a source with 60 gives 60.
    m_nSAPInterval = -1;
    CIPXRoutingService::operator=(source);
}

CIPXRoutingService::~CIPXRoutingService()
{
    // The connections belong to the model and outlive their entry here, hence false; routes and
    // servers go together with the service, hence true.
    ListClear(&m_cs, m_routingNodes, false);
    ListClear(&m_cs, m_staticRoutes, true);
    ListClear(&m_cs, m_servers, true);
}

HRESULT CIPXRoutingService::GetRoutingType(IP_ROUTING_TYPE* type) { return GetField(m_routingType, type); }
HRESULT CIPXRoutingService::SetRoutingType(IP_ROUTING_TYPE type)
{
    // Both ends of the range are accepted. The check matters for callers that cast a plain integer
    // to the enum.
    if (type < IP_ROUTING_UNKNOWN || type > IP_ROUTING_EIGRP)
        return E_INVALIDARG;
    return SetField(m_routingType, type, MT_DATA_IPX_ROUTING_SERVICE_ROUTING_TYPE_CHANGED);
}
HRESULT CIPXRoutingService::GetAutonomousSystem(int* value) { return GetField(m_nAutonomousSystem, value); }
HRESULT CIPXRoutingService::SetAutonomousSystem(int value)
{
    // Zero is accepted. The default -1 stands for a number not set and cannot be put back through
    // this setter.
    if (value < 0)
        return E_INVALIDARG;
    return SetField(m_nAutonomousSystem, value, MT_DATA_IPX_ROUTING_SERVICE_AUTONOMOUS_SYSTEM_CHANGED);
}
HRESULT CIPXRoutingService::GetSAPInterval(int* value) { return GetField(m_nSAPInterval, value); }
HRESULT CIPXRoutingService::SetSAPInterval(int value)
{
    if (value < 0)
        return E_INVALIDARG;
    return SetField(m_nSAPInterval, value, MT_DATA_IPX_ROUTING_SERVICE_SAP_INTERVAL_CHANGED);
}

HRESULT CIPXRoutingService::AddRoutingLayer2Node(CLayer2Node* node)
{
    return ListAddRef(&m_cs, m_routingNodes, &node);
}
HRESULT CIPXRoutingService::RemoveRoutingLayer2Node(int index)
{
    return ListRemoveAt(&m_cs, m_routingNodes, index, false);
}
HRESULT CIPXRoutingService::RemoveRoutingLayer2Node(CLayer2Node* node)
{
    return RemoveEveryRef(&m_cs, m_routingNodes, node);
}
HRESULT CIPXRoutingService::RemoveAllRoutingLayer2Nodes() { return ListClear(&m_cs, m_routingNodes, false); }
HRESULT CIPXRoutingService::GetNumberOfRoutingLayer2Nodes(int* count)
{
    return ListCount(&m_cs, m_routingNodes, count);
}
HRESULT CIPXRoutingService::GetRoutingLayer2Node(int index, CLayer2Node** node)
{
    return ListGet(&m_cs, m_routingNodes, index, node);
}

HRESULT CIPXRoutingService::AddStaticRoute(CIPXStaticRoute** route)
{
    // The new route is created for the same root as the service, so that its connection can later
    // be looked up in the same model.
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    return ListAddNew(&m_cs, m_staticRoutes, root, route);
}
HRESULT CIPXRoutingService::RemoveStaticRoute(int index)
{
    return ListRemoveAt(&m_cs, m_staticRoutes, index, true);
}
HRESULT CIPXRoutingService::RemoveStaticRoute(CIPXStaticRoute* route)
{
    // Removing a null route counts as done and does not touch the list.
    if (route == nullptr)
        return S_OK;
    return ListRemovePtr(&m_cs, m_staticRoutes, route, true);
}
HRESULT CIPXRoutingService::RemoveAllStaticRoutes() { return ListClear(&m_cs, m_staticRoutes, true); }
HRESULT CIPXRoutingService::GetNumberOfStaticRoutes(int* count)
{
    return ListCount(&m_cs, m_staticRoutes, count);
}
HRESULT CIPXRoutingService::GetStaticRoute(int index, CIPXStaticRoute** route)
{
    return ListGet(&m_cs, m_staticRoutes, index, route);
}

HRESULT CIPXRoutingService::AddServer(CIPXServer** server)
{
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    return ListAddNew(&m_cs, m_servers, root, server);
}
HRESULT CIPXRoutingService::RemoveServer(int index) { return ListRemoveAt(&m_cs, m_servers, index, true); }
HRESULT CIPXRoutingService::RemoveServer(CIPXServer* server)
{
    if (server == nullptr)
        return S_OK;
    return ListRemovePtr(&m_cs, m_servers, server, true);
}
HRESULT CIPXRoutingService::RemoveAllServers() { return ListClear(&m_cs, m_servers, true); }
HRESULT CIPXRoutingService::GetNumberOfServers(int* count) { return ListCount(&m_cs, m_servers, count); }
HRESULT CIPXRoutingService::GetServer(int index, CIPXServer** server)
{
    return ListGet(&m_cs, m_servers, index, server);
}

// ---- copy and comparison ----

CService& CIPXRoutingService::operator=(CService& source)
{
    // The overload is chosen by the static type: a caller that holds both objects as CService
    // copies no routing values, routes or servers, even when both are IPX routing services.
    return CService::operator=(source);
}

int CIPXRoutingService::operator==(CService& other)
{
    return CService::operator==(other);
}

CIPXRoutingService& CIPXRoutingService::operator=(CIPXRoutingService& source)
{
    // Self-assignment must leave here, before the lists are cleared and refilled from their own
    // content.
    if (&source == this)
        return *this;
    IP_ROUTING_TYPE type = IP_ROUTING_STATIC;
    if (SUCCEEDED(source.GetRoutingType(&type)))
        SetRoutingType(type);
    int value = 0;
    if (SUCCEEDED(source.GetAutonomousSystem(&value)))
        SetAutonomousSystem(value);
    if (SUCCEEDED(source.GetSAPInterval(&value)))
        SetSAPInterval(value);
    // The list is copied under the source's lock, which is released before this service's own list
    // changes, so the two locks are not held together here. The pointers themselves are taken
    // over: both services then refer to the same connections.
    std::vector<CLayer2Node*> nodes = ListSnapshot(&source.m_cs, source.m_routingNodes);
    // Nodes are added just when the old list could be emptied, so old and new references do not
    // mix.
    if (SUCCEEDED(RemoveAllRoutingLayer2Nodes()))
        for (CLayer2Node* node : nodes)
            AddRoutingLayer2Node(node);
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    // Unlike the connections, routes and servers are owned, so they go through AssignOwnedList
    // with this service's root instead of having their pointers shared.
    AssignOwnedList(&m_cs, m_staticRoutes, root, ListSnapshot(&source.m_cs, source.m_staticRoutes));
    AssignOwnedList(&m_cs, m_servers, root, ListSnapshot(&source.m_cs, source.m_servers));
    CService::operator=(static_cast<CService&>(source));
    return *this;
}

int CIPXRoutingService::operator==(CIPXRoutingService& other)
{
    // The service part is compared before the identity shortcut, so even a comparison with itself
    // depends on that result.
    if (!CService::operator==(static_cast<CService&>(other)))
        return 0;
    if (&other == this)
        return 1;
    IP_ROUTING_TYPE ta = IP_ROUTING_STATIC, tb = IP_ROUTING_STATIC;
    int asA = 0, asB = 0, sapA = 0, sapB = 0;
    // A getter that fails on either side counts as a difference. The chain stops at the first
    // mismatch, before the lists are copied.
    if (FAILED(GetRoutingType(&ta)) || FAILED(other.GetRoutingType(&tb)) || ta != tb ||
        FAILED(GetAutonomousSystem(&asA)) || FAILED(other.GetAutonomousSystem(&asB)) || asA != asB ||
        FAILED(GetSAPInterval(&sapA)) || FAILED(other.GetSAPInterval(&sapB)) || sapA != sapB)
        return 0;
    if (!NodesMatch(ListSnapshot(&m_cs, m_routingNodes), ListSnapshot(&other.m_cs, other.m_routingNodes)))
        return 0;
    if (!SameObjectsAnyOrder(ListSnapshot(&m_cs, m_staticRoutes), ListSnapshot(&other.m_cs, other.m_staticRoutes)))
        return 0;
    return SameObjectsAnyOrder(ListSnapshot(&m_cs, m_servers), ListSnapshot(&other.m_cs, other.m_servers)) ? 1 : 0;
}

// ---- derivation ----

HRESULT CIPXRoutingService::GenerateRouting()
{
    try {
        CRouterData* root = nullptr;
        HRESULT hr = GetRouterDataPtr(&root);
        if (FAILED(hr))
            return hr;
        if (root == nullptr)
            return E_UNEXPECTED;
        int nodeCount = 0, ipxCount = 0;
        // Emptied first so that a repeated call does not add the same connections again. A failure
        // further down returns with the list empty or partly filled.
        if (FAILED(hr = RemoveAllRoutingLayer2Nodes()))
            return hr;
        hr = ForEachLayer2(*root, [&](CInterface*, CLayer2Node* node) -> HRESULT {
            // Counted before the type is looked at, so connections of types that are not listed
            // below still count towards the choice between NONE and RIP.
            ++nodeCount;
            LAYER_2_TYPE type = LAYER_2_UNKNOWN;
            HRESULT step = node->GetType(&type);
            if (FAILED(step))
                return step;
            CLayer3Node* ipx = nullptr;
            // A connection without IPX is a normal case: a failed lookup or a null result just
            // leaves the count alone, whereas a failed GetType above ends the step with its error.
            if (SUCCEEDED(node->GetLayer3Node(&ipx, LAYER_3_IPX)) && ipx != nullptr)
                ++ipxCount;
            // Membership depends on the layer-2 type alone; whether the connection carries IPX
            // affects ipxCount, not this list.
            if (type == LAYER_2_HDLC || type == LAYER_2_FRAME_RELAY || type == LAYER_2_ETHERNET)
                return AddRoutingLayer2Node(node);
            return S_OK;
        });
        if (FAILED(hr))
            return hr;
        // Forced by the number of connections, whatever was chosen before.
        if (FAILED(hr = SetRoutingType(nodeCount < 2 ? IP_ROUTING_NONE : IP_ROUTING_RIP)))
            return hr;
        return SetServiceEnabled(ipxCount >= 1 ? 1 : 0);
    } catch (...) {
        return E_FAIL;
    }
}

// The answer is set to 0 first, so the early returns mean no search. The cheap questions come
// before the model is examined: an existing static route or a disabled service settles the matter.
HRESULT CIPXRoutingService::GetNeedSearchForStaticRoutes(int* need)
{
    if (need == nullptr)
        return E_POINTER;
    *need = 0;
    int routes = 0, enabled = 0;
    HRESULT hr = GetNumberOfStaticRoutes(&routes);
    if (FAILED(hr))
        return hr;
    if (routes >= 1)
        return S_OK;
    if (FAILED(hr = GetServiceEnabled(&enabled)))
        return hr;
    if (!enabled)
        return S_OK;
    CRouterData* root = nullptr;
    if (FAILED(hr = GetRouterDataPtr(&root)))
        return hr;
    if (root == nullptr)
        return E_UNEXPECTED;
    // CountBRIDestinations fills both counts, but just rcn decides: isp 3 and rcn 0 give 0, isp 0
    // and rcn 2 give 1.
    int isp = 0, rcn = 0;
    if (FAILED(hr = CountBRIDestinations(root, LAYER_3_IPX, &isp, &rcn)))
        return hr;
    *need = rcn >= 1 ? 1 : 0;
    return S_OK;
}

// ---- configuration file ----

long CIPXRoutingService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        int sap = 0, as = 0, type = 0;
        // The three values are copied together under the lock and written after it is released, so
        // they fit each other and file work does not hold the lock.
        Locked([&] {
            sap = m_nSAPInterval;
            as = m_nAutonomousSystem;
            type = m_routingType;
            return S_OK;
        });
        if (!WriteIniInt(file, section, "SAPInterval", sap) || !WriteIniInt(file, section, "AutonomousSystem", as) ||
            !WriteIniInt(file, section, "RoutingType", type))
            return E_FAIL;
        // Connections are written as references, not as content. The count key, interface word and
        // member key must stay the same as in ReadConfigFile, or the list is not found again.
        HRESULT hr = SaveNodeList(file, section, root, ListSnapshot(&m_cs, m_routingNodes),
                                  "RoutingLayer2NodeListCnt", CIPXStaticRoute::kInterfaceWord,
                                  "RoutingLayer2NodeMember");
        if (FAILED(hr))
            return hr;
        if (FAILED(SaveOwnedList(ListSnapshot(&m_cs, m_staticRoutes), file, section, "StaticRouteListCnt",
                                 "StaticRouteMember", CIPXStaticRoute::kHeading)) ||
            FAILED(SaveOwnedList(ListSnapshot(&m_cs, m_servers), file, section, "ServerListCnt", "ServerMember",
                                 CIPXServer::kHeading)))
            return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
    return CService::SaveConfigFile(file, section);
}

long CIPXRoutingService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        HRESULT hr = Locked([&] {
            // The present value serves as the fallback for an absent key. The members are written
            // directly because a saved -1 has to come back, which the setters would refuse.
            m_nSAPInterval = ReadIniInt(file, section, "SAPInterval", m_nSAPInterval);
            m_nAutonomousSystem = ReadIniInt(file, section, "AutonomousSystem", m_nAutonomousSystem);
            m_routingType =
                static_cast<IP_ROUTING_TYPE>(ReadIniInt(file, section, "RoutingType", static_cast<int>(m_routingType)));
            return S_OK;
        });
        if (FAILED(hr))
            return hr;
        if (FAILED(hr = ReadNodeList(file, section, root, &m_cs, m_routingNodes, "RoutingLayer2NodeListCnt",
                                     CIPXStaticRoute::kInterfaceWord, "RoutingLayer2NodeMember")))
            return hr;
        // Reading replaces the lists. Without this step the entries from the file would be added
        // behind the ones already there.
        if (FAILED(hr = RemoveAllStaticRoutes()) || FAILED(hr = RemoveAllServers()))
            return hr;
        // Entries are created through AddStaticRoute and AddServer, so they get the service's root
        // and are owned by its lists like those added by hand.
        if (FAILED(ReadOwnedList<CIPXStaticRoute>(file, section, kind, "StaticRouteListCnt", "StaticRouteMember",
                                                  [&](CIPXStaticRoute** r) { return AddStaticRoute(r); })) ||
            FAILED(ReadOwnedList<CIPXServer>(file, section, kind, "ServerListCnt", "ServerMember",
                                             [&](CIPXServer** s) { return AddServer(s); })))
            return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
    return CService::ReadConfigFile(file, section, kind);
}

// ---- archive ----

long CIPXRoutingService::OnSaveToArchive(CArchiver& ar)
{
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        HRESULT hr = Locked([&] {
            // The archive has no keys, so the order is the format: autonomous system, type,
            // interval, connections, routes, servers, service part. OnRestoreFromArchive must read
            // in exactly this order.
            ar << m_nAutonomousSystem << static_cast<int>(m_routingType) << m_nSAPInterval;
            return S_OK;
        });
        if (FAILED(hr))
            return hr;
        if (FAILED(hr = SaveNodeRefs(ar, root, ListSnapshot(&m_cs, m_routingNodes))))
            return hr;
        SaveListToArchive(&m_cs, m_staticRoutes, ar);
        SaveListToArchive(&m_cs, m_servers, ar);
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnSaveToArchive(ar);
}

long CIPXRoutingService::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        // Read into locals first: if the archive throws halfway, the three members keep their old
        // values. They are then set together under the lock.
        int as = 0, type = 0, sap = 0;
        ar >> as >> type >> sap;
        Locked([&] {
            m_nAutonomousSystem = as;
            m_routingType = static_cast<IP_ROUTING_TYPE>(type);
            m_nSAPInterval = sap;
            return S_OK;
        });
        HRESULT hr = RestoreNodeRefs(ar, root, &m_cs, m_routingNodes);
        if (FAILED(hr))
            return hr;
        if (FAILED(hr = RestoreListFromArchive(&m_cs, m_staticRoutes, root, ar)) ||
            FAILED(hr = RestoreListFromArchive(&m_cs, m_servers, root, ar)))
            return hr;
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnRestoreFromArchive(ar);
}

// The service itself moves first, then the routes and servers it owns. The connections are not
// moved, since they belong to the model; their references are exchanged last. The first failure
// ends the sequence, and hr holds its code.
HRESULT CIPXRoutingService::MoveToRoot(CRouterData* root)
{
    HRESULT hr = CService::MoveToRoot(root);
    if (FAILED(hr) || FAILED(hr = MoveListToRoot(&m_cs, m_staticRoutes, root)) ||
        FAILED(hr = MoveListToRoot(&m_cs, m_servers, root)))
        return hr;
    return MoveNodeRefs(&m_cs, m_routingNodes, root);
}
