/*
 * Owns the list of published servers and remembers which interface is the DMZ. A server made by
 * AddServer is handed the root, which it needs to look up its own interface, and belongs to the
 * service until it is removed or the service goes. The list work is done by shared helpers that
 * are given the service's lock. Files and archives hold the DMZ as a unique ID, so reading looks
 * it up on the current root, and MoveToRoot swaps the pointer for its counterpart.
 */
#include "Devstore/InetServerService.h"

#include "Devstore/NodeIdentity.h"
#include "Devstore/DataMessages.h"
#include "Devstore/Interface.h"
#include "Devstore/RootMoveOps.h"
#include "Devstore/ServiceListOps.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPAddress.h"

using namespace devstore;

CInetServerService::CInetServerService(CRouterData** root) : CService(root) {}

CInetServerService::CInetServerService(CInetServerService& source) : CService(source)
{
    // Set first, as the assignment goes through SetDMZ, which works on the existing pointer. The
    // cast picks the overload below that copies the list and the DMZ.
    m_pDMZ = nullptr;
    CInetServerService::operator=(static_cast<CService&>(source));
}

CInetServerService::~CInetServerService()
{
    ListClear(&m_cs, m_servers, true);
}

HRESULT CInetServerService::AddServer(CInetServer** server)
{
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    return ListAddNew(&m_cs, m_servers, root, server);
}

HRESULT CInetServerService::AddServer(SERVER_PROTOCOL_TYPE type, const char* outsideAddress, int outsidePort,
                                      const char* insideAddress, int insidePort, CInterface** itf)
{
    if (itf == nullptr || *itf == nullptr || outsideAddress == nullptr || insideAddress == nullptr)
        return E_POINTER;
    // The checks come before the server is added, so refused input leaves no empty server in the
    // list. Port 0 passes, but -1, the value in a new record, does not.
    if (type < SERVER_PROTOCOL_TCP || type > SERVER_PROTOCOL_FRAGMENT || outsidePort < 0 || insidePort < 0)
        return E_INVALIDARG;
    if (HasCommandBreaker(outsideAddress) || HasCommandBreaker(insideAddress))
        return E_INVALIDARG;
    CInetServer* server = nullptr;
    HRESULT hr = AddServer(&server);
    if (FAILED(hr))
        return hr;
    return Locked([&] {
        server->Interface = *itf;
        server->ProtocolType = type;
        server->OutsideIPAddress = outsideAddress;
        server->OutsidePort = outsidePort;
        server->InsideIPAddress = insideAddress;
        server->InsidePort = insidePort;
        return S_OK;
    });
}

bool CInetServerService::RangeMeetsDMZNetwork(const char* first, const char* last)
{
    if (first == nullptr || last == nullptr)
        return false;
    const CIPAddress low(first), high(last);
    // False also covers unreadable and reversed ranges, so it does not show that a range is
    // usable.
    if (!low.IsValid() || !high.IsValid() || low.GetAsDWORD() > high.GetAsDWORD())
        return false;
    const DWORD mask = CIPAddress::BitAddress(kDMZMask);
    const DWORD network = CIPAddress::BitAddress(kDMZRouterAddress) & mask;
    const DWORD broadcast = network | ~mask;
    // Two ranges meet when each begins no later than the other ends, both ends included. For a
    // network of 0 to 255, the range 250 to 260 meets it (250 <= 255 and 260 >= 0) and 256 to 300
    // does not.
    return low.GetAsDWORD() <= broadcast && high.GetAsDWORD() >= network;
}

HRESULT CInetServerService::GetServer(int index, CInetServer** server)
{
    return ListGet(&m_cs, m_servers, index, server);
}

HRESULT CInetServerService::GetNumberOfServers(int* count)
{
    return ListCount(&m_cs, m_servers, count);
}

HRESULT CInetServerService::RemoveServer(CInetServer* server)
{
    return ListRemovePtr(&m_cs, m_servers, server, true);
}

HRESULT CInetServerService::RemoveServer(int index)
{
    return ListRemoveAt(&m_cs, m_servers, index, true);
}

HRESULT CInetServerService::GetDMZ(CInterface** itf)
{
    return GetField(m_pDMZ, itf);
}

HRESULT CInetServerService::SetDMZ(CInterface** itf)
{
    // A null itf is an error, while a null *itf means that there is no DMZ.
    if (itf == nullptr)
        return E_POINTER;
    return SetField(m_pDMZ, *itf, MT_DATA_INET_SERVER_SERVICE_DMZ_CHANGED);
}

CService& CInetServerService::operator=(CService& source)
{
    if (&source == this)
        return *this;
    auto* other = dynamic_cast<CInetServerService*>(&source);
    if (other != nullptr) {
        CInterface* dmz = nullptr;
        // The pointer is taken as it stands, so after a copy between roots MoveToRoot has to find
        // its counterpart. The servers, in contrast, are copied for this service's own root.
        other->GetDMZ(&dmz);
        SetDMZ(&dmz);
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        if (FAILED(AssignOwnedList(&m_cs, m_servers, root, ListSnapshot(&other->m_cs, other->m_servers))))
            return *this;
    }
    CService::operator=(source);
    return *this;
}

int CInetServerService::operator==(CService& other)
{
    if (!CService::operator==(other))
        return 0;
    auto* o = dynamic_cast<CInetServerService*>(&other);
    if (o == nullptr)
        return 0;
    if (o == this)
        return 1;
    CInterface* mine = nullptr;
    CInterface* theirs = nullptr;
    GetDMZ(&mine);
    o->GetDMZ(&theirs);
    // Compared by identity, so the same interface on two roots matches; the servers may stand in
    // any order.
    if (!SameByIdentity(mine, theirs))
        return 0;
    return MatchAnyOrder(ListSnapshot(&m_cs, m_servers), ListSnapshot(&o->m_cs, o->m_servers)) ? 1 : 0;
}

namespace {

// Gives 0 for no interface or one without an ID, which LookUpInterface reads back as none.
long IdentityOf(CInterface* itf)
{
    long id = 0;
    if (itf == nullptr || FAILED(itf->GetUniqueID(&id)))
        return 0;
    return id;
}

// The interface of an identity read back (below 1: none; no match: none).
CInterface* LookUpInterface(CRouterData* root, long id)
{
    if (id < 1 || root == nullptr)
        return nullptr;
    CInterface* itf = nullptr;
    if (FAILED(root->GetInterfaceByID(id, &itf)))
        return nullptr;
    return itf;
}

}  // namespace

long CInetServerService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        CInterface* dmz = nullptr;
        GetDMZ(&dmz);
        // Written as 0 when there is no DMZ, so the section doesn't keep an earlier interface.
        if (!WriteIniInt(file, section, "DMZ", static_cast<int>(IdentityOf(dmz))))
            return E_FAIL;
        if (FAILED(SaveOwnedList(ListSnapshot(&m_cs, m_servers), file, section, "ServerListCnt", "ServerMember",
                                 CInetServer::kHeading)))
            return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
    return CService::SaveConfigFile(file, section);
}

long CInetServerService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        CInterface* dmz = LookUpInterface(root, ReadIniInt(file, section, "DMZ", 0));
        // Set directly and not through SetDMZ, so reading asks for no change message.
        Locked([&] {
            m_pDMZ = dmz;
            return S_OK;
        });
        // The file replaces the servers instead of adding to them. AddServer gives each new one
        // the root before it reads its own section, where it has to find its interface.
        HRESULT hr = ListClear(&m_cs, m_servers, true);
        if (FAILED(hr))
            return hr;
        hr = ReadOwnedList<CInetServer>(file, section, kind, "ServerListCnt", "ServerMember",
                                        [&](CInetServer** item) { return AddServer(item); });
        if (FAILED(hr))
            return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
    return CService::ReadConfigFile(file, section, kind);
}

long CInetServerService::OnSaveToArchive(CArchiver& ar)
{
    try {
        // Servers first, then the DMZ's ID, then the base part; OnRestoreFromArchive has to follow
        // the same order.
        SaveListToArchive(&m_cs, m_servers, ar);
        CInterface* dmz = nullptr;
        GetDMZ(&dmz);
        ar << IdentityOf(dmz);
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnSaveToArchive(ar);
}

long CInetServerService::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        if (FAILED(RestoreListFromArchive(&m_cs, m_servers, root, ar)))
            return E_FAIL;
        long id = 0;
        ar >> id;
        CInterface* dmz = LookUpInterface(root, id);
        Locked([&] {
            m_pDMZ = dmz;
            return S_OK;
        });
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnRestoreFromArchive(ar);
}

HRESULT CInetServerService::MoveToRoot(CRouterData* root)
{
    HRESULT hr = CService::MoveToRoot(root);
    // hr takes the second result inside the condition, so the code returned is that of the step
    // that failed.
    if (FAILED(hr) || FAILED(hr = MoveListToRoot(&m_cs, m_servers, root)))
        return hr;
    CInterface* dmz = nullptr;
    Locked([&] {
        dmz = m_pDMZ;
        return S_OK;
    });
    // The search runs between two locked steps, so the lock taken by Locked isn't held while root
    // is asked.
    dmz = InterfaceOnRoot(root, dmz);
    return Locked([&] {
        m_pDMZ = dmz;
        return S_OK;
    });
}
