/*
 * Copies, compares, saves and loads a static route made of three address texts and a pointer to a
 * layer 2 node. Assignment, comparison and saving work on a Snapshot taken under the route's lock,
 * so that lock is not held while files, archives or other routes are handled. The node pointer
 * belongs to one root, so it is saved as a reference and looked up again when the route is loaded
 * or moved. Saving and loading handle the route's own values first and the base class's part last,
 * and both sides must keep that order.
 */
#include "Devstore/IPStaticRoute.h"

#include "Devstore/Layer2Node.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/RootMoveOps.h"
#include "Devstore/RoutingOps.h"
#include "Devstore/ServiceListOps.h"
#include "Devstore/routerdata.h"
#include "Localsys/IniFile.h"

using namespace devstore;

CIPStaticRoute::CIPStaticRoute(CRouterData** root) : CUniqueListMember(root) {}

CIPStaticRoute::CIPStaticRoute(CIPStaticRoute& source) : CUniqueListMember(source)
{
    operator=(source);
}

CIPStaticRoute::~CIPStaticRoute() = default;

CIPStaticRoute::Values CIPStaticRoute::Snapshot()
{
    Values values;
    Locked([&] {
        // The braces follow the field order of Values, with the node last, although the class
        // declares Layer2Node before NextHop.
        values = {Destination, DestinationMask, NextHop, Layer2Node};
        return S_OK;
    });
    return values;
}

void CIPStaticRoute::Store(const Values& values)
{
    Locked([&] {
        Layer2Node = values.node;
        Destination = values.destination;
        DestinationMask = values.mask;
        NextHop = values.nextHop;
        return S_OK;
    });
}

CIPStaticRoute& CIPStaticRoute::operator=(CIPStaticRoute& source)
{
    if (&source == this)
        return *this;
    // The source's lock is released before Store takes this one, so two routes assigned to each
    // other on two threads cannot block each other at this step.
    Store(source.Snapshot());
    CUniqueListMember::operator=(source);
    return *this;
}

CUniqueListMember& CIPStaticRoute::operator=(CUniqueListMember& source)
{
    // Reached through a base reference; a source that is not a static route gives only its base
    // part and leaves the four values alone.
    if (auto* route = dynamic_cast<CIPStaticRoute*>(&source))
        return operator=(*route);
    return CUniqueListMember::operator=(source);
}

int CIPStaticRoute::operator==(CUniqueListMember& other)
{
    if (!CUniqueListMember::operator==(other))
        return 0;
    auto* route = dynamic_cast<CIPStaticRoute*>(&other);
    if (route == nullptr)
        return 0;
    if (route == this)
        return 1;
    const Values theirs = route->Snapshot();
    const Values mine = Snapshot();
    // The nodes are compared after leaving the routes' locks.
    const bool same =
        mine.destination == theirs.destination && mine.mask == theirs.mask && mine.nextHop == theirs.nextHop;
    return same && SameNode(mine.node, theirs.node) ? 1 : 0;
}

HRESULT CIPStaticRoute::GetConfigHeading(char* buffer, unsigned long size)
{
    return CopyWhole(kHeading, buffer, size);
}

long CIPStaticRoute::OnSaveToArchive(CArchiver& ar)
{
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        const Values v = Snapshot();
        // The node reference goes ahead of the texts because OnRestoreFromArchive reads it first;
        // the archive holds no names that could put a changed order right.
        HRESULT hr = SaveNodeRef(ar, root, v.node);
        if (FAILED(hr))
            return hr;
        ar << v.destination.GetText() << v.mask.GetText() << v.nextHop.GetText();
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CIPStaticRoute::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        CLayer2Node* node = nullptr;
        RestoreNodeRef(ar, root, &node);
        CString d, m, n;
        ar >> d >> m >> n;
        // The texts are checked while still in locals, so one refused text fails the restore with
        // the route's old values untouched.
        if (HasCommandBreaker(d) || HasCommandBreaker(m) || HasCommandBreaker(n))
            return E_FAIL;
        Locked([&] {
            Layer2Node = node;
            Destination = static_cast<const char*>(d);
            DestinationMask = static_cast<const char*>(m);
            NextHop = static_cast<const char*>(n);
            return S_OK;
        });
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CIPStaticRoute::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        const Values v = Snapshot();
        // A route without a node writes no node keys but still writes its three texts.
        if (v.node != nullptr) {
            HRESULT hr =
                WriteNodeKeys(file, section, root, v.node, "RoutingInterfaceMember", "RoutingLayer2NodeMember");
            if (FAILED(hr))
                return hr;
        }
        if (!WriteIniString(file, section, "Destination", v.destination) ||
            !WriteIniString(file, section, "DestinationMask", v.mask) ||
            !WriteIniString(file, section, "NextHop", v.nextHop))
            return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CIPStaticRoute::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        // The node is looked up before the lock is taken. Unlike the texts below, which hand in
        // their present value as the default, the node is replaced by whatever this returns, null
        // included.
        CLayer2Node* node = ReadNodeKeys(file, section, root, "RoutingInterfaceMember", "RoutingLayer2NodeMember");
        Locked([&] {
            Layer2Node = node;
            Destination = ReadSafeText(file, section, "Destination", Destination.GetText().Str(), 255).c_str();
            DestinationMask =
                ReadSafeText(file, section, "DestinationMask", DestinationMask.GetText().Str(), 255).c_str();
            NextHop = ReadSafeText(file, section, "NextHop", NextHop.GetText().Str(), 255).c_str();
            return S_OK;
        });
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::ReadConfigFile(file, section, kind);
}

HRESULT CIPStaticRoute::MoveToRoot(CRouterData* root)
{
    // The base moves first; if it fails, the route still points at its old node.
    HRESULT hr = CUniqueListMember::MoveToRoot(root);
    if (FAILED(hr))
        return hr;
    CLayer2Node* node = nullptr;
    GetField(Layer2Node, &node);
    // The search on the new root runs between two short locks, one to read the pointer and one to
    // store the result.
    node = NodeOnRoot(root, node);
    return Locked([&] {
        Layer2Node = node;
        return S_OK;
    });
}
