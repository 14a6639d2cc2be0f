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

CIPXStaticRoute& CIPXStaticRoute::operator=(CIPXStaticRoute& source)
{
    if (&source == this)
        return *this;
    CUniqueListMember::operator=(static_cast<CUniqueListMember&>(source));
    std::string d, n;
    CLayer2Node* node = nullptr;
    source.Locked([&] {
        d = source.Destination;
        n = source.NextHop;
        node = source.Layer2Node;
        return S_OK;
    });
    Locked([&] {
        Layer2Node = node;
        Destination = d;
        NextHop = n;
        return S_OK;
    });
    return *this;
}

CUniqueListMember& CIPXStaticRoute::operator=(CUniqueListMember& source)
{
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
    std::string d, n;
    CLayer2Node* node = nullptr;
    route->Locked([&] {
        d = route->Destination;
        n = route->NextHop;
        node = route->Layer2Node;
        return S_OK;
    });
    bool same = false;
    CLayer2Node* mine = nullptr;
    Locked([&] {
        same = Destination == d && NextHop == n;
        mine = Layer2Node;
        return S_OK;
    });
    // The nodes are compared after leaving this route's lock.
    return same && SameNode(mine, node) ? 1 : 0;
}

long CIPXStaticRoute::OnSaveToArchive(CArchiver& ar)
{
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        std::string d, n;
        CLayer2Node* node = nullptr;
        Locked([&] {
            d = Destination;
            n = NextHop;
            node = Layer2Node;
            return S_OK;
        });
        HRESULT hr = SaveNodeRef(ar, root, node);
        if (FAILED(hr))
            return hr;
        ar << d << n;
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
        std::string d, n;
        CLayer2Node* node = nullptr;
        Locked([&] {
            d = Destination;
            n = NextHop;
            node = Layer2Node;
            return S_OK;
        });
        if (node != nullptr) {
            HRESULT hr = WriteNodeKeys(file, section, root, node, kInterfaceWord, "RoutingLayer2Node");
            if (FAILED(hr))
                return hr;
        }
        if (!WriteIniString(file, section, "Destination", d.c_str()) ||
            !WriteIniString(file, section, "NextHop", n.c_str()))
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

HRESULT CIPXStaticRoute::MoveToRoot(CRouterData* root)
{
    HRESULT hr = CUniqueListMember::MoveToRoot(root);
    if (FAILED(hr))
        return hr;
    CLayer2Node* node = nullptr;
    Locked([&] {
        node = Layer2Node;
        return S_OK;
    });
    node = NodeOnRoot(root, node);
    return Locked([&] {
        Layer2Node = node;
        return S_OK;
    });
}
