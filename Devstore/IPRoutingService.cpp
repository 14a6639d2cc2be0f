/*
 * Holds a router's IP routing settings, derives them from the interface model, and copies,
 * compares and stores them. Setters change a field and, for most values, report the change;
 * reading from a file or an archive writes the fields directly instead. The default gateway is
 * held twice, as an interface identity and as an address text, and storing a new text drops the
 * identity. Static routes belong to the service, while the routing connections are references to
 * nodes held by their interfaces. GenerateRouting rebuilds the connection list and then picks
 * gateway and protocol, and GenerateProtectedLAN writes its result into access list services
 * instead of this one.
 */
#include "Devstore/IPRoutingService.h"

#include "Devstore/DataMessages.h"
#include "Devstore/DerivationOps.h"
#include "Devstore/IPAccessListService.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Layer3Node.h"
#include "Devstore/ModelErrors.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/RootMoveOps.h"
#include "Devstore/RoutingOps.h"
#include "Devstore/ServiceListOps.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IPNetwork.h"
#include "Localsys/IniFile.h"

using namespace devstore;

// ---- service ----

CIPRoutingService::CIPRoutingService(CRouterData** root) : CService(root) {}

CIPRoutingService::CIPRoutingService(CIPRoutingService& source) : CService(source)
{
    // The cast selects the overload written below. Without it the call would choose the implicit
    // memberwise assignment, which would copy the route pointers rather than the routes, leaving
    // two owners for each route.
    CIPRoutingService::operator=(static_cast<CService&>(source));
}

CIPRoutingService::~CIPRoutingService()
{
    // The last argument differs because of ownership: connections belong to their interfaces and
    // are only dropped from the list, while the static routes belong to this service.
    ListClear(&m_cs, m_routingNodes, false);
    ListClear(&m_cs, m_staticRoutes, true);
}

// Stricter than GetRouterDataPtr: a lookup that succeeds with a null root becomes E_UNEXPECTED.
// The derivation methods rely on this and use root without a further null check.
HRESULT CIPRoutingService::Root(CRouterData** root)
{
    *root = nullptr;
    HRESULT hr = GetRouterDataPtr(root);
    if (FAILED(hr))
        return hr;
    return *root == nullptr ? E_UNEXPECTED : S_OK;
}

// ---- default gateway ----

HRESULT CIPRoutingService::GetDefaultGateway(CInterface** itf)
{
    if (itf == nullptr)
        return E_POINTER;
    CRouterData* root = nullptr;
    HRESULT hr = GetRouterDataPtr(&root);
    // On this failure the caller's pointer has not been written yet, so callers should start it as
    // null, as operator= does.
    if (FAILED(hr))
        return hr;
    *itf = nullptr;
    long id = 0;
    GetField(m_lDefaultGatewayID, &id);
    // An identity of 0 means that no gateway interface is set. That is a normal answer, so the
    // result is null with S_OK.
    if (root == nullptr || id == 0)
        return S_OK;
    CInterface* found = nullptr;
    // An identity that root cannot resolve, for example after the interface is gone, also gives
    // null with S_OK. The stored identity is not cleared.
    if (SUCCEEDED(root->GetInterfaceByID(id, &found)))
        *itf = found;
    return S_OK;
}

HRESULT CIPRoutingService::SetDefaultGateway(CInterface* itf)
{
    long id = 0;
    if (itf != nullptr) {
        // A failure to get the identity returns before anything is stored, so the previous gateway
        // stays in place.
        HRESULT hr = itf->GetUniqueID(&id);
        if (FAILED(hr))
            return hr;
    }
    return SetField(m_lDefaultGatewayID, id, MT_DATA_IP_ROUTING_SERVICE_DEFAULT_GATEWAY_CHANGED);
}

HRESULT CIPRoutingService::GetDefaultGateway(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] { return CopyCut(m_strDefaultGateway, buffer, size); });
}

HRESULT CIPRoutingService::SetDefaultGateway(const char* address)
{
    if (address == nullptr)
        return E_POINTER;
    if (address[0] == '\0')
        return E_DEFAULT_GATEWAY_EMPTY;
    // The address goes into a router command.
    if (HasCommandBreaker(address))
        return E_INVALIDARG;
    // The canonical form is both compared and stored, so a different spelling with the same
    // canonical text counts as no change: the gateway interface is kept and no message goes out.
    const std::string canonical = CIPAddress::Canonical(address);
    bool changed = false;
    HRESULT hr = Locked([&] {
        if (m_strDefaultGateway != canonical) {
            m_strDefaultGateway = canonical;
            // Text and identity change together under the lock. A caller that wants both must
            // therefore set the address first and the interface second; the other order loses the
            // interface.
            m_lDefaultGatewayID = 0;
            changed = true;
        }
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    // The message is sent after Locked has returned, so whoever handles it can call back into this
    // service without meeting a half-finished update.
    if (changed)
        SendChangedMessage(MT_DATA_IP_ROUTING_SERVICE_DEFAULT_GATEWAY_CHANGED);
    return S_OK;
}

// ---- values ----

HRESULT CIPRoutingService::SetNumber(int& field, int value, unsigned int message)
{
    // The numbers start at -1, meaning not set. As negatives are refused here, a number that has
    // been set cannot go back to -1 through its setter; only reading a file or an archive can
    // store that.
    if (value < 0)
        return E_INVALIDARG;
    return SetField(field, value, message);
}

HRESULT CIPRoutingService::GetRoutingType(IP_ROUTING_TYPE* type) { return GetField(m_routingType, type); }
HRESULT CIPRoutingService::SetRoutingType(IP_ROUTING_TYPE type)
{
    if (static_cast<int>(type) < 0)
        return E_INVALIDARG;
    return SetField(m_routingType, type, MT_DATA_IP_ROUTING_SERVICE_ROUTING_TYPE_CHANGED);
}
HRESULT CIPRoutingService::GetAutonomousSystem(int* value) { return GetField(m_nAutonomousSystem, value); }
HRESULT CIPRoutingService::SetAutonomousSystem(int value)
{
    return SetNumber(m_nAutonomousSystem, value, MT_DATA_IP_ROUTING_SERVICE_AUTONOMOUS_SYSTEM_CHANGED);
}
HRESULT CIPRoutingService::GetArea(int* value) { return GetField(m_nArea, value); }
HRESULT CIPRoutingService::SetArea(int value)
{
    return SetNumber(m_nArea, value, MT_DATA_IP_ROUTING_SERVICE_AREA_CHANGED);
}
HRESULT CIPRoutingService::GetProcessID(int* value) { return GetField(m_nProcessID, value); }
HRESULT CIPRoutingService::SetProcessID(int value)
{
    return SetNumber(m_nProcessID, value, MT_DATA_IP_ROUTING_SERVICE_PROCESS_ID_CHANGED);
}
HRESULT CIPRoutingService::GetIPRouterCache(int* value) { return GetField(m_bIPRouterCache, value); }
HRESULT CIPRoutingService::SetIPRouterCache(int value)
{
    return SetField(m_bIPRouterCache, value, MT_DATA_IP_ROUTING_SERVICE_IP_ROUTER_CACHE_CHANGED);
}
HRESULT CIPRoutingService::GetIPProxyARP(int* value) { return GetField(m_bIPProxyARP, value); }
HRESULT CIPRoutingService::SetIPProxyARP(int value)
{
    return SetField(m_bIPProxyARP, value, MT_DATA_IP_ROUTING_SERVICE_IP_PROXY_ARP_CHANGED);
}
HRESULT CIPRoutingService::GetIPClassless(int* value) { return GetField(m_bIPClassless, value); }
HRESULT CIPRoutingService::SetIPClassless(int value)
{
    return SetField(m_bIPClassless, value, MT_DATA_IP_ROUTING_SERVICE_IP_CLASSLESS_CHANGED);
}
HRESULT CIPRoutingService::GetRIPVersion2(int* value) { return GetField(m_bRIPVersion2, value); }
HRESULT CIPRoutingService::SetRIPVersion2(int value) { return SetField(m_bRIPVersion2, value, 0); }

// ---- lists ----

HRESULT CIPRoutingService::AddRoutingLayer2Node(CLayer2Node* node)
{
    return ListAddRef(&m_cs, m_routingNodes, &node);
}
HRESULT CIPRoutingService::RemoveRoutingLayer2Node(int index)
{
    return ListRemoveAt(&m_cs, m_routingNodes, index, false);
}
HRESULT CIPRoutingService::RemoveRoutingLayer2Node(CLayer2Node* node)
{
    return RemoveEveryRef(&m_cs, m_routingNodes, node);
}
HRESULT CIPRoutingService::RemoveAllRoutingLayer2Nodes() { return ListClear(&m_cs, m_routingNodes, false); }
HRESULT CIPRoutingService::GetNumberOfRoutingLayer2Nodes(int* count)
{
    return ListCount(&m_cs, m_routingNodes, count);
}
HRESULT CIPRoutingService::GetRoutingLayer2Node(int index, CLayer2Node** node)
{
    return ListGet(&m_cs, m_routingNodes, index, node);
}

HRESULT CIPRoutingService::AddStaticRoute(CIPStaticRoute** route)
{
    CRouterData* root = nullptr;
    // The result is not checked: if the lookup fails, the route is still added, with root as the
    // lookup left it.
    GetRouterDataPtr(&root);
    return ListAddNew(&m_cs, m_staticRoutes, root, route);
}
HRESULT CIPRoutingService::RemoveStaticRoute(int index)
{
    return ListRemoveAt(&m_cs, m_staticRoutes, index, true);
}
HRESULT CIPRoutingService::RemoveStaticRoute(CIPStaticRoute* route)
{
    if (route == nullptr)
        return S_OK;
    return ListRemovePtr(&m_cs, m_staticRoutes, route, true);
}
HRESULT CIPRoutingService::RemoveAllStaticRoutes() { return ListClear(&m_cs, m_staticRoutes, true); }
HRESULT CIPRoutingService::GetNumberOfStaticRoutes(int* count)
{
    return ListCount(&m_cs, m_staticRoutes, count);
}
HRESULT CIPRoutingService::GetStaticRoute(int index, CIPStaticRoute** route)
{
    return ListGet(&m_cs, m_staticRoutes, index, route);
}

// ---- copy and comparison ----

CService& CIPRoutingService::operator=(CService& source)
{
    // The steps below refill this service's lists from the source's lists, so assigning an object
    // to itself has to stop here.
    if (&source == this)
        return *this;
    auto* from = dynamic_cast<CIPRoutingService*>(&source);
    // For another kind of service only the common service part can be copied; the routing values
    // here stay as they are.
    if (from == nullptr) {
        CService::operator=(source);
        return *this;
    }
    // The address first: storing a new address clears the gateway interface.
    char address[256] = {};
    // An empty source address is refused by the setter, and the result is ignored, so this service
    // then keeps its own address.
    if (SUCCEEDED(from->GetDefaultGateway(address, sizeof address)))
        SetDefaultGateway(address);
    CInterface* gateway = nullptr;
    from->GetDefaultGateway(&gateway);
    // This also runs for null, which stores 0. An identity that the source cannot resolve is
    // therefore copied as no gateway interface.
    SetDefaultGateway(gateway);
    IP_ROUTING_TYPE type = IP_ROUTING_UNKNOWN;
    if (SUCCEEDED(from->GetRoutingType(&type)))
        SetRoutingType(type);
    struct Pair {
        HRESULT (CIPRoutingService::*get)(int*);
        HRESULT (CIPRoutingService::*set)(int);
    };
    // Each row must pair the getter and setter of the same value. Results of the setters are
    // ignored: with a source area of -1 and an area of 5 here, SetArea(-1) is refused and 5
    // remains.
    const Pair pairs[] = {
        {&CIPRoutingService::GetAutonomousSystem, &CIPRoutingService::SetAutonomousSystem},
        {&CIPRoutingService::GetArea, &CIPRoutingService::SetArea},
        {&CIPRoutingService::GetProcessID, &CIPRoutingService::SetProcessID},
        {&CIPRoutingService::GetIPRouterCache, &CIPRoutingService::SetIPRouterCache},
        {&CIPRoutingService::GetIPProxyARP, &CIPRoutingService::SetIPProxyARP},
        {&CIPRoutingService::GetIPClassless, &CIPRoutingService::SetIPClassless},
        {&CIPRoutingService::GetRIPVersion2, &CIPRoutingService::SetRIPVersion2},
    };
    for (const Pair& p : pairs) {
        int value = 0;
        if (SUCCEEDED((from->*p.get)(&value)))
            (this->*p.set)(value);
    }
    // The source list is copied first and then walked without its lock, so adding to this list
    // does not need the locks of both services at once.
    std::vector<CLayer2Node*> nodes = ListSnapshot(&from->m_cs, from->m_routingNodes);
    if (SUCCEEDED(RemoveAllRoutingLayer2Nodes()))
        for (CLayer2Node* node : nodes)
            AddRoutingLayer2Node(node);
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    AssignOwnedList(&m_cs, m_staticRoutes, root, ListSnapshot(&from->m_cs, from->m_staticRoutes));
    CService::operator=(source);
    return *this;
}

int CIPRoutingService::operator==(CService& other)
{
    // The service part is compared even before the identity test below, so an object equals itself
    // only if the base comparison agrees.
    if (!CService::operator==(other))
        return 0;
    auto* theirs = dynamic_cast<CIPRoutingService*>(&other);
    if (theirs == nullptr)
        return 0;
    if (theirs == this)
        return 1;
    CInterface *a = nullptr, *b = nullptr;
    // Compares the interfaces found through each service's root, not the raw identities. A failed
    // lookup counts as a difference, as it does for the other values below.
    if (FAILED(GetDefaultGateway(&a)) || FAILED(theirs->GetDefaultGateway(&b)) || !SameObject(a, b))
        return 0;
    char ta[256] = {}, tb[256] = {};
    if (FAILED(GetDefaultGateway(ta, sizeof ta)) || FAILED(theirs->GetDefaultGateway(tb, sizeof tb)) ||
        std::string(ta) != tb)
        return 0;
    IP_ROUTING_TYPE ra = IP_ROUTING_UNKNOWN, rb = IP_ROUTING_UNKNOWN;
    if (FAILED(GetRoutingType(&ra)) || FAILED(theirs->GetRoutingType(&rb)) || ra != rb)
        return 0;
    // A new integer value has to be added here as well as to the table in operator=, or two
    // services that differ only in it would compare equal.
    HRESULT (CIPRoutingService::*getters[])(int*) = {
        &CIPRoutingService::GetAutonomousSystem, &CIPRoutingService::GetArea,
        &CIPRoutingService::GetProcessID,        &CIPRoutingService::GetIPRouterCache,
        &CIPRoutingService::GetIPProxyARP,       &CIPRoutingService::GetIPClassless,
        &CIPRoutingService::GetRIPVersion2,
    };
    for (auto get : getters) {
        int x = 0, y = 0;
        if (FAILED((this->*get)(&x)) || FAILED((theirs->*get)(&y)) || x != y)
            return 0;
    }
    if (!NodesMatch(ListSnapshot(&m_cs, m_routingNodes), ListSnapshot(&theirs->m_cs, theirs->m_routingNodes)))
        return 0;
    // Compares the route objects themselves, not their contents, so two lists with equal values in
    // separate objects differ.
    return SameObjectsAnyOrder(ListSnapshot(&m_cs, m_staticRoutes),
                               ListSnapshot(&theirs->m_cs, theirs->m_staticRoutes))
               ? 1
               : 0;
}

// ---- derivation ----

HRESULT CIPRoutingService::GenerateRouting()
{
    try {
        CRouterData* root = nullptr;
        HRESULT hr = Root(&root);
        if (FAILED(hr))
            return hr;
        // State gathered by the walk below: the PPP node that waits, whether it has been added,
        // the last ISP and primary connections seen, and how many primary and IP connections there
        // are.
        CLayer2Node* heldBack = nullptr;
        bool heldBackAdded = false;
        CLayer2Node* lastISP = nullptr;
        CLayer2Node* lastPrimary = nullptr;
        int primaryCount = 0;
        int ipCount = 0;
        // Emptied first so that repeated runs do not pile up entries. An error further down
        // returns without restoring the old list.
        if (FAILED(hr = RemoveAllRoutingLayer2Nodes()))
            return hr;
        hr = ForEachLayer2(*root, [&](CInterface* itf, CLayer2Node* node) -> HRESULT {
            INTERFACE_TYPE itfType = INTERFACE_NONE;
            HRESULT step = itf->GetType(&itfType);
            if (FAILED(step))
                return step;
            LAYER_2_TYPE type = LAYER_2_UNKNOWN;
            if (FAILED(step = node->GetType(&type)))
                return step;
            CLayer3Node* ip = nullptr;
            // A failed lookup here only means that the connection has no IP and is not counted; it
            // does not end the walk.
            if (SUCCEEDED(node->GetLayer3Node(&ip, LAYER_3_IP)) && ip != nullptr)
                ++ipCount;
            DEST_TYPE dest = DEST_NONE;
            if (FAILED(step = node->GetDestinationType(&dest)))
                return step;
            // Overwritten on each match, so with several ISP connections the last one in walking
            // order wins.
            if (dest == DEST_ISP)
                lastISP = node;
            if (type == LAYER_2_HDLC || type == LAYER_2_FRAME_RELAY || type == LAYER_2_ETHERNET) {
                if (FAILED(step = AddRoutingLayer2Node(node)))
                    return step;
            } else if (type == LAYER_2_PPP) {
                // The first PPP node of a BRI interface is held back and routed only after a
                // later PPP node.
                if (heldBack == nullptr && itfType == INTERFACE_BRI) {
                    // With PPP nodes A and B on BRI interfaces followed by C, A waits, B is added
                    // and then A, and finally C, giving B, A, C. If A is the only PPP node, it is
                    // never added.
                    heldBack = node;
                } else {
                    if (FAILED(step = AddRoutingLayer2Node(node)))
                        return step;
                    // Runs once: the flag stops later PPP nodes from adding the waiting node
                    // again.
                    if (heldBack != nullptr && !heldBackAdded) {
                        if (FAILED(step = AddRoutingLayer2Node(heldBack)))
                            return step;
                        heldBackAdded = true;
                    }
                }
            }
            // Counts the connections that could carry the default route: not on an Ethernet
            // interface and not a backup. A destination of DEST_NONE still counts.
            if (itfType != INTERFACE_ETHERNET && dest != DEST_BACKUP_ISP && dest != DEST_BACKUP_RCN) {
                lastPrimary = node;
                ++primaryCount;
            }
            return S_OK;
        });
        if (FAILED(hr))
            return hr;

        // Exactly one primary connection leaves a single way out, so its interface becomes the
        // gateway and static routing is enough. A router with one serial connection with IP and
        // one Ethernet LAN ends up here with a count of 1.
        if (primaryCount == 1) {
            CInterface* parent = nullptr;
            if (FAILED(hr = ParentOf(root, lastPrimary, &parent)))
                return hr;
            CLayer3Node* ip = nullptr;
            if (SUCCEEDED(lastPrimary->GetLayer3Node(&ip, LAYER_3_IP)) && ip != nullptr) {
                if (FAILED(hr = SetDefaultGateway(parent)))
                    return hr;
                if (FAILED(hr = SetRoutingType(IP_ROUTING_STATIC)))
                    return hr;
            } else {
                // The cast is needed because a plain nullptr would fit both the interface and the
                // address overload. Without IP the gateway interface is cleared, and the routing
                // type is left alone.
                SetDefaultGateway(static_cast<CInterface*>(nullptr));
            }
        } else if (lastISP != nullptr) {
            // Reached with no primary connection or with two or more. An ISP connection on an
            // Ethernet interface is not counted as primary but still sets lastISP, so it can
            // become the gateway here. The routing type is not touched in this branch.
            CInterface* parent = nullptr;
            if (FAILED(hr = ParentOf(root, lastISP, &parent)))
                return hr;
            if (FAILED(hr = SetDefaultGateway(parent)))
                return hr;
        }

        IP_ROUTING_TYPE type = IP_ROUTING_UNKNOWN;
        if (FAILED(hr = GetRoutingType(&type)))
            return hr;
        // RIP is only the fallback for a type that is still unknown. A type chosen earlier, by a
        // caller or by the static case above, is kept.
        if (type == IP_ROUTING_UNKNOWN && FAILED(hr = SetRoutingType(IP_ROUTING_RIP)))
            return hr;
        // The count covers every connection walked, including those that were not added to the
        // routing list; one with IP is enough to enable the service.
        return SetServiceEnabled(ipCount >= 1 ? 1 : 0);
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CIPRoutingService::GenerateProtectedLAN()
{
    try {
        CRouterData* root = nullptr;
        HRESULT hr = Root(&root);
        if (FAILED(hr))
            return hr;
        int lanCount = 0;
        if (FAILED(hr = root->get_NumberOfLANInterfaces(&lanCount)))
            return hr;
        int firewalls = 0;
        // If the services cannot be counted, the code goes on as though there were no firewall,
        // which adds the permit entries below.
        bool firewall = SUCCEEDED(root->GetNumberOfServices(&firewalls, SERVICE_FIREWALL)) && firewalls >= 1;

        for (int i = 0; i < lanCount; ++i) {
            CInterface* lan = nullptr;
            if (FAILED(hr = root->GetLANInterface(i, &lan)))
                return hr;
            if (lan == nullptr)
                return E_UNEXPECTED;
            int isProtected = 0;
            if (FAILED(hr = lan->GetProtected(&isProtected)))
                return hr;
            if (isProtected == 0)
                continue;
            CLayer2Node* ethernet = nullptr;
            if (FAILED(hr = lan->GetLayer2Node(&ethernet, LAYER_2_ETHERNET, nullptr)))
                return hr;
            if (ethernet == nullptr)
                return E_FAIL;

            // A list already tied to this Ethernet connection is reused, so its existing entries
            // stay and the new ones are appended after them.
            CIPAccessListService* list = nullptr;
            if (FAILED(hr = FindListOnNode(root, ethernet, &list)))
                return hr;
            bool created = false;
            if (list == nullptr) {
                if (FAILED(hr = AddIPAccessList(root, &list)))
                    return hr;
                if (FAILED(hr = list->AddOutsideLayer2Node(&ethernet)))
                    return hr;
                // Remembered until the end of the pass, because only a list made here gets the
                // closing permit.
                created = true;
            }

            // Adds entries for each other LAN in turn. With LANs 0, 1 and 2, only LAN 0 protected,
            // no firewall and no earlier list, the result is permit and deny for LAN 1, permit and
            // deny for LAN 2, then the closing permit: five entries, or three with a firewall.
            for (int j = 0; j < lanCount; ++j) {
                if (j == i)
                    continue;
                CInterface* other = nullptr;
                if (FAILED(hr = root->GetLANInterface(j, &other)))
                    return hr;
                if (other == nullptr)
                    return E_UNEXPECTED;
                CLayer2Node* otherNode = nullptr;
                if (FAILED(hr = other->GetLayer2Node(&otherNode, LAYER_2_ETHERNET, nullptr)))
                    return hr;
                if (otherNode == nullptr)
                    return E_FAIL;
                CLayer3Node* leaf = nullptr;
                // A LAN without IP has no network to name as a source, so it is skipped and not
                // treated as an error.
                if (FAILED(otherNode->GetLayer3Node(&leaf, LAYER_3_IP)) || leaf == nullptr)
                    continue;
                auto* ip = dynamic_cast<CIPNode*>(leaf);
                if (ip == nullptr)
                    continue;
                CIPNetwork network;
                if (FAILED(hr = ip->GetIPNetwork(&network)))
                    return hr;
                char address[64] = {}, wildcard[64] = {};
                if (FAILED(hr = network.GetNetworkAddress(address)) ||
                    FAILED(hr = network.GetInverseSubnetMask(wildcard)))
                    return hr;
                // Adds one entry from the other LAN's network to any destination. The entry joins
                // the list before its fields are filled in, and the capture by reference means it
                // uses the list and network of the current pass.
                auto append = [&](PERMIT_OR_DENY_TYPE action, SERVER_PROTOCOL_TYPE protocol, int established) {
                    CIPAccessListProtocol* entry = nullptr;
                    HRESULT added = list->AddProtocol(&entry);
                    if (FAILED(added))
                        return added;
                    entry->PermitOrDeny = action;
                    entry->Protocol = protocol;
                    entry->Source = address;
                    entry->SourceMask = wildcard;
                    entry->Destination = kAnyAddress;
                    entry->DestinationMask = kAnyMask;
                    entry->Established = established;
                    return S_OK;
                };
                // Must come before the deny, since a router applies the first entry that matches.
                // The established flag lets through TCP replies to connections opened from the
                // protected LAN, but not new connections from the other LAN.
                if (!firewall && FAILED(hr = append(PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_TCP, 1)))
                    return hr;
                if (FAILED(hr = append(PERMIT_OR_DENY_DENY, SERVER_PROTOCOL_IP, 0)))
                    return hr;
            }
            // An access list ends with an implied deny of everything, so without this entry a new
            // list would also block traffic that does not come from the other LANs. It has to
            // follow all the denies, or they would never be reached.
            if (created &&
                FAILED(hr = list->AddProtocol(PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, kAnyAddress, kAnyMask,
                                              kAnyAddress, kAnyMask, kNoPort, kNoPort, "", "")))
                return hr;
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CIPRoutingService::GetNeedSearchForStaticRoutes(int* need)
{
    if (need == nullptr)
        return E_POINTER;
    *need = 0;
    int routes = 0;
    HRESULT hr = GetNumberOfStaticRoutes(&routes);
    if (FAILED(hr))
        return hr;
    // Known routes, and a disabled service below, answer 0 before root is looked up, so these
    // cases succeed even without a usable root.
    if (routes >= 1)
        return S_OK;
    int enabled = 0;
    if (FAILED(hr = GetServiceEnabled(&enabled)))
        return hr;
    if (!enabled)
        return S_OK;
    CRouterData* root = nullptr;
    if (FAILED(hr = Root(&root)))
        return hr;
    int isp = 0, rcn = 0;
    // Only both kinds together ask for a search: two ISP connections and no corporate one give 0,
    // one of each gives 1.
    hr = CountBRIDestinations(root, LAYER_3_IP, &isp, &rcn);
    if (FAILED(hr))
        return hr;
    *need = (isp >= 1 && rcn >= 1) ? 1 : 0;
    return S_OK;
}

// ---- configuration file ----

long CIPRoutingService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        long gatewayID = 0;
        std::string gateway;
        int values[8] = {};
        // Takes all values under one lock so that they belong together, then writes the file from
        // the copies, without holding the lock during file access.
        Locked([&] {
            gatewayID = m_lDefaultGatewayID;
            gateway = m_strDefaultGateway;
            int v[8] = {static_cast<int>(m_routingType), m_nAutonomousSystem, m_nArea, m_nProcessID,
                        m_bIPRouterCache, m_bIPProxyARP, m_bIPClassless, m_bRIPVersion2};
            std::copy(v, v + 8, values);
            return S_OK;
        });
        // Matched by position with the array v above: the third key, Area, takes the third value,
        // m_nArea. A new value needs the same place in both arrays and a larger count in each of
        // them and in the loop.
        const char* keys[8] = {"RoutingType", "AutonomousSystem", "Area", "ProcessID",
                               "IPRouterCache", "IPProxyARP", "IPClassless", "RIPVersion2"};
        if (!WriteIniInt(file, section, "DefaultGatewayID", static_cast<int>(gatewayID)) ||
            !WriteIniString(file, section, "DefaultGateway", gateway.c_str()))
            return E_FAIL;
        for (int k = 0; k < 8; ++k)
            if (!WriteIniInt(file, section, keys[k], values[k]))
                return E_FAIL;
        // The lists are written from snapshots taken one after the other, separately from the
        // values above, so a change made in between can show up in one part and not in another.
        HRESULT hr = SaveNodeList(file, section, root, ListSnapshot(&m_cs, m_routingNodes),
                                  "RoutingLayer2NodeListCnt", "RoutingInterfaceMember", "RoutingLayer2NodeMember");
        if (FAILED(hr))
            return hr;
        if (FAILED(SaveOwnedList(ListSnapshot(&m_cs, m_staticRoutes), file, section, kRouteCountKey,
                                 kRouteMemberWord, CIPStaticRoute::kHeading)))
            return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
    return CService::SaveConfigFile(file, section);
}

long CIPRoutingService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        // The fields are written directly, not through the setters. That lets a saved -1 come
        // back, keeps the gateway identity next to its address and sends no messages. The current
        // value is passed as the default, so a missing key leaves the field as it was.
        HRESULT hr = Locked([&] {
            m_lDefaultGatewayID = ReadIniInt(file, section, "DefaultGatewayID", static_cast<int>(m_lDefaultGatewayID));
            m_strDefaultGateway =
                CIPAddress::Canonical(ReadSafeText(file, section, "DefaultGateway", m_strDefaultGateway, 127));
            m_routingType = static_cast<IP_ROUTING_TYPE>(
                ReadIniInt(file, section, "RoutingType", static_cast<int>(m_routingType)));
            m_nAutonomousSystem = ReadIniInt(file, section, "AutonomousSystem", m_nAutonomousSystem);
            m_nArea = ReadIniInt(file, section, "Area", m_nArea);
            m_nProcessID = ReadIniInt(file, section, "ProcessID", m_nProcessID);
            m_bIPRouterCache = ReadIniInt(file, section, "IPRouterCache", m_bIPRouterCache);
            m_bIPProxyARP = ReadIniInt(file, section, "IPProxyARP", m_bIPProxyARP);
            m_bIPClassless = ReadIniInt(file, section, "IPClassless", m_bIPClassless);
            m_bRIPVersion2 = ReadIniInt(file, section, "RIPVersion2", m_bRIPVersion2);
            return S_OK;
        });
        if (FAILED(hr))
            return hr;
        if (FAILED(hr = ReadNodeList(file, section, root, &m_cs, m_routingNodes, "RoutingLayer2NodeListCnt",
                                     "RoutingInterfaceMember", "RoutingLayer2NodeMember")))
            return hr;
        // Cleared before reading because the callback below appends; otherwise the routes from the
        // file would be added to those already here.
        if (FAILED(hr = ListClear(&m_cs, m_staticRoutes, true)))
            return hr;
        // Each route is made by AddStaticRoute, so it is already in this service's list when it is
        // read, and it stays there if a later one fails.
        if (FAILED(ReadOwnedList<CIPStaticRoute>(file, section, kind, kRouteCountKey, kRouteMemberWord,
                                                 [&](CIPStaticRoute** r) { return AddStaticRoute(r); })))
            return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
    return CService::ReadConfigFile(file, section, kind);
}

// ---- archive ----

long CIPRoutingService::OnSaveToArchive(CArchiver& ar)
{
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        // The archive holds no keys, only a sequence: connections, routes, the ten values, then
        // the service part. OnRestoreFromArchive must read in exactly this order.
        HRESULT hr = SaveNodeRefs(ar, root, ListSnapshot(&m_cs, m_routingNodes));
        if (FAILED(hr))
            return hr;
        SaveListToArchive(&m_cs, m_staticRoutes, ar);
        hr = Locked([&] {
            ar << m_lDefaultGatewayID << m_strDefaultGateway << static_cast<int>(m_routingType)
               << m_nAutonomousSystem << m_nArea << m_nProcessID << m_bIPRouterCache << m_bIPProxyARP
               << m_bIPClassless << m_bRIPVersion2;
            return S_OK;
        });
        if (FAILED(hr))
            return hr;
    } catch (const CArchiveException& e) {
        // Archive errors keep their own result through ArchiveFailure, while other exceptions
        // become a plain E_FAIL.
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnSaveToArchive(ar);
}

long CIPRoutingService::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        HRESULT hr = RestoreNodeRefs(ar, root, &m_cs, m_routingNodes);
        if (FAILED(hr))
            return hr;
        if (FAILED(hr = RestoreListFromArchive(&m_cs, m_staticRoutes, root, ar)))
            return hr;
        // Read into locals first, so an archive that breaks off here leaves the ten fields
        // unchanged. The two lists have already been restored by then.
        long gatewayID = 0;
        std::string gateway;
        int type = 0, as = 0, area = 0, process = 0, cache = 0, arp = 0, classless = 0, rip2 = 0;
        ar >> gatewayID >> gateway >> type >> as >> area >> process >> cache >> arp >> classless >> rip2;
        // This path does not use SetDefaultGateway, so the same check is repeated: the address
        // later becomes part of a router command.
        if (HasCommandBreaker(gateway.c_str()))
            return E_FAIL;
        // Stored directly for the same reasons as in ReadConfigFile: an unset -1 is accepted, and
        // the identity and address are both kept.
        Locked([&] {
            m_lDefaultGatewayID = gatewayID;
            m_strDefaultGateway = CIPAddress::Canonical(gateway);
            m_routingType = static_cast<IP_ROUTING_TYPE>(type);
            m_nAutonomousSystem = as;
            m_nArea = area;
            m_nProcessID = process;
            m_bIPRouterCache = cache;
            m_bIPProxyARP = arp;
            m_bIPClassless = classless;
            m_bRIPVersion2 = rip2;
            return S_OK;
        });
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnRestoreFromArchive(ar);
}

HRESULT CIPRoutingService::MoveToRoot(CRouterData* root)
{
    HRESULT hr = CService::MoveToRoot(root);
    // The service part moves first, then the routes it owns; a failure stops the move there,
    // without undoing the earlier steps.
    if (FAILED(hr) || FAILED(hr = MoveListToRoot(&m_cs, m_staticRoutes, root)))
        return hr;
    // Connections are not owned, so their references are matched to nodes on the new root. The
    // gateway needs no such step here, because it is kept as an identity and GetDefaultGateway
    // looks it up at each call.
    return MoveNodeRefs(&m_cs, m_routingNodes, root);
}
