/*
 * Stores one static route: destination, next hop and a pointer to the connection it uses. The
 * connection belongs to the model, so the route does not delete it, and it is saved as a reference
 * that is resolved against the router root on loading. For that reason the connections should be
 * on the root before a route is loaded or moved there. Snapshot gives copying, comparing and
 * saving a consistent set of the three values.
 */
#include "Devstore/IPXStaticRoute.h"

#include "Devstore/Layer2Node.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/RootMoveOps.h"
#include "Devstore/RoutingOps.h"
#include "Devstore/ServiceListOps.h"
#include "Devstore/routerdata.h"
#include "Localsys/IniFile.h"

using namespace devstore;

CIPXStaticRoute::CIPXStaticRoute(CRouterData** root) : CUniqueListMember(root) {}

CIPXStaticRoute::CIPXStaticRoute(CIPXStaticRoute& source) : CUniqueListMember(source)
{
    operator=(source);
}

CIPXStaticRoute::~CIPXStaticRoute() = default;

CIPXStaticRoute::Values CIPXStaticRoute::Snapshot()
{
    Values values;
    Locked([&] {
        values = {Destination, NextHop, Layer2Node};
        return S_OK;
    });
    return values;
}

CIPXStaticRoute& CIPXStaticRoute::operator=(CIPXStaticRoute& source)
{
    if (&source == this)
        return *this;
    CUniqueListMember::operator=(static_cast<CUniqueListMember&>(source));
    // The pointer is copied as it is, so both routes refer to the same connection object. A copy
    // meant for another root gets its own connection through MoveToRoot.
    const Values v = source.Snapshot();
    Locked([&] {
        Layer2Node = v.node;
        Destination = v.destination;
        NextHop = v.nextHop;
        return S_OK;
    });
    return *this;
}

CUniqueListMember& CIPXStaticRoute::operator=(CUniqueListMember& source)
{
    // Keeps destination, next hop and connection from being lost when a route is assigned through
    // its base type.
    if (auto* route = dynamic_cast<CIPXStaticRoute*>(&source))
        return operator=(*route);
    return CUniqueListMember::operator=(source);
}

int CIPXStaticRoute::operator==(CUniqueListMember& other)
{
    if (!CUniqueListMember::operator==(other))
        return 0;
    auto* route = dynamic_cast<CIPXStaticRoute*>(&other);
    if (route == nullptr)
        return 0;
    if (route == this)
        return 1;
    const Values theirs = route->Snapshot();
    const Values mine = Snapshot();
    // The nodes are compared after leaving the routes' locks.
    const bool same = mine.destination == theirs.destination && mine.nextHop == theirs.nextHop;
    // The connections are compared just when both texts are equal, since && stops at the first
    // false operand.
    return same && SameNode(mine.node, theirs.node) ? 1 : 0;
}

long CIPXStaticRoute::OnSaveToArchive(CArchiver& ar)
{
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        const Values v = Snapshot();
        // The connection reference goes in front of the two texts, and OnRestoreFromArchive takes
        // them out in that order. The snapshot lets the archive work run without the route's lock.
        HRESULT hr = SaveNodeRef(ar, root, v.node);
        if (FAILED(hr))
            return hr;
        ar << v.destination << v.nextHop;
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CIPXStaticRoute::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        CLayer2Node* node = nullptr;
        RestoreNodeRef(ar, root, &node);
        std::string d, n;
        ar >> d >> n;
        // Both texts are checked before the members are set, so a refused record changes neither
        // the texts nor the connection.
        if (HasCommandBreaker(d.c_str()) || HasCommandBreaker(n.c_str()))
            return E_FAIL;
        Locked([&] {
            Layer2Node = node;
            Destination = d;
            NextHop = n;
            return S_OK;
        });
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CIPXStaticRoute::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        const Values v = Snapshot();
        // A route may have no connection; then no connection keys are written, just the two texts
        // and the base part.
        if (v.node != nullptr) {
            HRESULT hr = WriteNodeKeys(file, section, root, v.node, kInterfaceWord, "RoutingLayer2Node");
            if (FAILED(hr))
                return hr;
        }
        if (!WriteIniString(file, section, "Destination", v.destination.c_str()) ||
            !WriteIniString(file, section, "NextHop", v.nextHop.c_str()))
            return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CIPXStaticRoute::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        // The connection is looked up before the lock is taken. Its result replaces Layer2Node in
        // any case, whereas the two texts fall back to their present values.
        CLayer2Node* node = ReadNodeKeys(file, section, root, kInterfaceWord, "RoutingLayer2Node");
        Locked([&] {
            Layer2Node = node;
            Destination = ReadSafeText(file, section, "Destination", Destination, 255);
            NextHop = ReadSafeText(file, section, "NextHop", NextHop, 255);
            return S_OK;
        });
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::ReadConfigFile(file, section, kind);
}

// After the base part has moved, the connection pointer is exchanged for the one NodeOnRoot gives
// for the new root. Without this the route would go on pointing into the old model. The lookup
// runs between two short locks, not under one.
HRESULT CIPXStaticRoute::MoveToRoot(CRouterData* root)
{
    HRESULT hr = CUniqueListMember::MoveToRoot(root);
    if (FAILED(hr))
        return hr;
    CLayer2Node* node = nullptr;
    GetField(Layer2Node, &node);
    node = NodeOnRoot(root, node);
    return Locked([&] {
        Layer2Node = node;
        return S_OK;
    });
}
