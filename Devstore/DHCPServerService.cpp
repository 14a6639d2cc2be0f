/*
 * Keeps two owned lists, address pools and excluded address ranges, and carries both through
 * copying, comparison, the configuration file, the archive and a change of root. List access goes
 * through shared helpers that are handed m_cs, and the two loading methods add their members
 * through the same Add methods that callers use. GenerateDHCP rebuilds both lists from the
 * router's LAN interfaces and published servers, saving the first pool's servers and lease before
 * the old pools go. Saving and loading must agree on one order: pools, ranges, then the inherited
 * service part.
 */
#include "Devstore/DHCPServerService.h"

#include "Devstore/IPNode.h"
#include "Devstore/InetServerService.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/RootMoveOps.h"
#include "Devstore/ServiceListOps.h"
#include "Localsys/IPAddress.h"

#include <cstring>
#include <string>
#include <vector>

using namespace devstore;

namespace {

// Reads a text through a buffer getter whole, growing the buffer until the text fits.
template <class T>
HRESULT ReadWhole(T* object, HRESULT (T::*get)(char*, unsigned long), std::string& out)
{
    std::vector<char> buffer(64);
    for (;;) {
        HRESULT hr = (object->*get)(buffer.data(), static_cast<unsigned long>(buffer.size()));
        if (FAILED(hr))
            return hr;
        // The length is only meaningful because the getter terminates the buffer even when it cuts
        // the text.
        size_t length = std::strlen(buffer.data());
        // A text that exactly fills the buffer can't be told from a cut one, so one byte must stay
        // free beyond the terminator. With 64 bytes, 62 characters are accepted at once, while 63
        // lead to another try with 128.
        if (length + 1 < buffer.size()) {
            out.assign(buffer.data(), length);
            return S_OK;
        }
        // Ends the doubling at 1 MiB, so a getter that keeps filling the buffer gives E_FAIL
        // instead of an endless loop.
        if (buffer.size() >= (1u << 20))
            return E_FAIL;
        buffer.assign(buffer.size() * 2, '\0');
    }
}

// The network of an address under a mask, bit by bit, as a dotted quad.
std::string NetworkOf(const char* address, const char* mask)
{
    DWORD network = CIPAddress::BitAddress(address) & CIPAddress::BitAddress(mask);
    return platform::FormatString("%u.%u.%u.%u", (network >> 24) & 0xFFu, (network >> 16) & 0xFFu,
                                  (network >> 8) & 0xFFu, network & 0xFFu);
}

}  // namespace

CDHCPServerService::CDHCPServerService(CRouterData** root) : CService(root) {}

CDHCPServerService::CDHCPServerService(CDHCPServerService& source) : CService(source)
{
    // The cast selects the overload that copies the lists member by member. Without it, overload
    // resolution would prefer the class's implicit copy assignment, which doesn't do that.
    CDHCPServerService::operator=(static_cast<CService&>(source));
}

CDHCPServerService::~CDHCPServerService()
{
    // The vectors hold raw pointers that this service owns, so the members must be deleted here;
    // pointers handed out by the Get methods end with them.
    ListClear(&m_cs, m_pools, true);
    ListClear(&m_cs, m_ranges, true);
}

// ---- pools ----

HRESULT CDHCPServerService::AddDHCPPool(CDHCPPool** pool)
{
    if (pool == nullptr)
        return E_INVALIDARG;
    // A new pool gets the same root as the service, so both belong to one router model.
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    return ListAddNew(&m_cs, m_pools, root, pool);
}

HRESULT CDHCPServerService::AddDHCPPool(const char* name)
{
    if (name == nullptr)
        return E_INVALIDARG;
    CDHCPPool* pool = nullptr;
    HRESULT hr = AddDHCPPool(&pool);
    if (FAILED(hr))
        return hr;
    return pool->SetPoolName(name);
}

HRESULT CDHCPServerService::RemoveDHCPPool(int index)
{
    return ListRemoveAt(&m_cs, m_pools, index, true);
}

HRESULT CDHCPServerService::GetNumberOfDHCPPools(int* count)
{
    return ListCount(&m_cs, m_pools, count);
}

HRESULT CDHCPServerService::GetDHCPPool(int index, CDHCPPool** pool)
{
    return ListGet(&m_cs, m_pools, index, pool);
}

// ---- excluded ranges ----

HRESULT CDHCPServerService::AddExcludedAddressRange(CDHCPExcludedAddressRange** range)
{
    if (range == nullptr)
        return E_INVALIDARG;
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    return ListAddNew(&m_cs, m_ranges, root, range);
}

HRESULT CDHCPServerService::AddExcludedAddressRange(const char* start, const char* end)
{
    // Both texts are checked before anything is added, so refused input leaves the list as it was.
    // A null end is allowed and means a single address.
    if (start == nullptr || BreaksCommand({start, end}))
        return E_INVALIDARG;
    CDHCPExcludedAddressRange* range = nullptr;
    HRESULT hr = AddExcludedAddressRange(&range);
    if (FAILED(hr))
        return hr;
    // The range is already in the list at this point and other callers can reach it, so its fields
    // are filled under the lock.
    return Locked([&] {
        range->RangeStart = CIPAddress::Canonical(start);
        if (end != nullptr)
            range->RangeEnd = CIPAddress::Canonical(end);
        return S_OK;
    });
}

HRESULT CDHCPServerService::RemoveExcludedAddressRange(int index)
{
    return ListRemoveAt(&m_cs, m_ranges, index, true);
}

HRESULT CDHCPServerService::GetNumberOfExcludedAddressRanges(int* count)
{
    return ListCount(&m_cs, m_ranges, count);
}

HRESULT CDHCPServerService::GetExcludedAddressRange(int index, CDHCPExcludedAddressRange** range)
{
    return ListGet(&m_cs, m_ranges, index, range);
}

// ---- copy and comparison ----

CService& CDHCPServerService::operator=(CService& source)
{
    if (&source == this)
        return *this;
    // A source of another service type has no pools or ranges to give; then only the service part
    // is copied and this object's lists stay.
    if (auto* dhcp = dynamic_cast<CDHCPServerService*>(&source)) {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        // Each snapshot of the source is an argument, so it is complete before work on this
        // object's list begins. A failure on either list returns before the service part is
        // assigned.
        if (FAILED(AssignOwnedList(&m_cs, m_pools, root, ListSnapshot(&dhcp->m_cs, dhcp->m_pools))) ||
            FAILED(AssignOwnedList(&m_cs, m_ranges, root, ListSnapshot(&dhcp->m_cs, dhcp->m_ranges))))
            return *this;
    }
    CService::operator=(source);
    return *this;
}

int CDHCPServerService::operator==(CService& other)
{
    auto* dhcp = dynamic_cast<CDHCPServerService*>(&other);
    if (dhcp == nullptr || !CService::operator==(other))
        return 0;
    // An object compared with itself needs no walk through its lists.
    if (dhcp == this)
        return 1;
    return MatchInOrder(ListSnapshot(&m_cs, m_pools), ListSnapshot(&dhcp->m_cs, dhcp->m_pools)) &&
                   MatchInOrder(ListSnapshot(&m_cs, m_ranges), ListSnapshot(&dhcp->m_cs, dhcp->m_ranges))
               ? 1
               : 0;
}

// ---- derivation ----

std::string CDHCPServerService::DerivedPoolName(int lanNumber)
{
    return platform::FormatString("DHCPPoolLAN_%d", lanNumber);
}

HRESULT CDHCPServerService::GenerateDHCP()
{
    CRouterData* root = nullptr;
    HRESULT hr = GetRouterDataPtr(&root);
    if (FAILED(hr))
        return hr;
    if (root == nullptr)
        return E_UNEXPECTED;
    int lans = 0, pools = 0, ranges = 0;
    if (FAILED(hr = root->get_NumberOfLANInterfaces(&lans)) || FAILED(hr = GetNumberOfDHCPPools(&pools)) ||
        FAILED(hr = GetNumberOfExcludedAddressRanges(&ranges)))
        return hr;

    // Removal runs from the last index to the first, because removing an entry shifts those behind
    // it. With three ranges the indexes are 2, 1 and 0.
    for (int i = ranges - 1; i >= 0; --i)
        if (FAILED(hr = RemoveExcludedAddressRange(i)))
            return hr;

    // The first pool's servers and lease go to every new pool.
    std::string primaryDNS, primaryWINS, secondaryDNS, secondaryWINS;
    unsigned int days = 0, hours = 0, minutes = 0;
    // The values are copied into local texts because the pool they come from is deleted by the
    // loop that follows.
    if (pools > 0) {
        CDHCPPool* first = nullptr;
        if (FAILED(hr = GetDHCPPool(0, &first)) || FAILED(hr = ReadWhole(first, &CDHCPPool::GetPrimaryDNS, primaryDNS)) ||
            FAILED(hr = ReadWhole(first, &CDHCPPool::GetPrimaryWINS, primaryWINS)) ||
            FAILED(hr = ReadWhole(first, &CDHCPPool::GetSecondaryDNS, secondaryDNS)) ||
            FAILED(hr = ReadWhole(first, &CDHCPPool::GetSecondaryWINS, secondaryWINS)) ||
            FAILED(hr = first->GetLease(&days, &hours, &minutes)))
            return hr;
    }
    for (int i = pools - 1; i >= 0; --i)
        if (FAILED(hr = RemoveDHCPPool(i)))
            return hr;

    // With a single LAN, the published servers' addresses are kept out of the pool.
    if (lans == 1 && FAILED(hr = ExcludePublishedServers(root)))
        return hr;

    // One pool is made for each LAN interface that serves DHCP. The name uses the interface's own
    // number, not the loop index: if only the interface numbered 1 serves, the result is a single
    // pool called "DHCPPoolLAN_1".
    for (int i = 0; i < lans; ++i) {
        CInterface* lan = nullptr;
        CLayer2Node* ethernet = nullptr;
        CLayer3Node* layer3 = nullptr;
        int number = 0, serving = 0;
        if (FAILED(hr = root->GetLANInterface(i, &lan)))
            return hr;
        if (lan == nullptr)
            return E_UNEXPECTED;
        // The conditions run left to right and stop at the first failure, so ethernet is only used
        // once GetLayer2Node has succeeded.
        if (FAILED(hr = lan->GetInterfaceNumber(&number)) ||
            FAILED(hr = lan->GetLayer2Node(&ethernet, LAYER_2_ETHERNET, static_cast<const char*>(nullptr))) ||
            FAILED(hr = ethernet->GetLayer3Node(&layer3, LAYER_3_IP)))
            return hr;
        // The serving flag, address and mask are read through CIPNode, so a layer 3 node of
        // another type can't be used here.
        auto* ip = dynamic_cast<CIPNode*>(layer3);
        if (ip == nullptr)
            return E_UNEXPECTED;
        if (FAILED(hr = ip->GetDHCPServerEnabled(&serving)))
            return hr;
        if (!serving)
            continue;

        CDHCPPool* pool = nullptr;
        if (FAILED(hr = AddDHCPPool(&pool)))
            return hr;
        std::string address, mask;
        if (FAILED(hr = pool->SetPoolName(DerivedPoolName(number).c_str())) ||
            FAILED(hr = ReadWhole(ip, &CIPNode::GetIPAddress, address)) ||
            FAILED(hr = ReadWhole(ip, &CIPNode::GetSubnetMask, mask)) ||
            FAILED(hr = pool->SetPoolNetworkAddress(NetworkOf(address.c_str(), mask.c_str()).c_str())) ||
            FAILED(hr = pool->SetPoolSubnetMask(mask.c_str())) || FAILED(hr = pool->SetPrimaryGateway(address.c_str())) ||
            FAILED(hr = pool->SetPrimaryDNS(primaryDNS.c_str())) || FAILED(hr = pool->SetPrimaryWINS(primaryWINS.c_str())) ||
            FAILED(hr = pool->SetSecondaryDNS(secondaryDNS.c_str())) ||
            FAILED(hr = pool->SetSecondaryWINS(secondaryWINS.c_str())) ||
            FAILED(hr = pool->SetLease(days, hours, minutes)))
            return hr;
    }
    return S_OK;
}

// ---- configuration file ----

long CDHCPServerService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    // Both lists are written under one lock, so the counts and the members in the file describe
    // the same state.
    HRESULT hr = Locked([&] {
        HRESULT r = SaveOwnedList(m_pools, file, section, "DHCPPoolListCnt", "DHCPPoolMember", CDHCPPool::kHeading);
        if (FAILED(r))
            return r;
        return SaveOwnedList(m_ranges, file, section, "ExcludedAddressRangeListCnt", "ExcludedAddressRangeMember",
                             CDHCPExcludedAddressRange::kHeading);
    });
    if (FAILED(hr))
        return hr;
    return CService::SaveConfigFile(file, section);
}

long CDHCPServerService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr;
    // The readers below append, so the lists are emptied first; otherwise the file's members would
    // follow the old ones.
    if (FAILED(hr = ListClear(&m_cs, m_pools, true)) || FAILED(hr = ListClear(&m_cs, m_ranges, true)))
        return hr;
    // Creating each pool through AddDHCPPool gives it the service's root and puts it under the
    // list's ownership.
    hr = ReadOwnedList<CDHCPPool>(file, section, kind, "DHCPPoolListCnt", "DHCPPoolMember",
                                  [&](CDHCPPool** p) { return AddDHCPPool(p); });
    if (FAILED(hr))
        return hr;
    hr = ReadOwnedList<CDHCPExcludedAddressRange>(file, section, kind, "ExcludedAddressRangeListCnt",
                                                  "ExcludedAddressRangeMember",
                                                  [&](CDHCPExcludedAddressRange** r) { return AddExcludedAddressRange(r); });
    if (FAILED(hr))
        return hr;
    return CService::ReadConfigFile(file, section, kind);
}

// ---- archive ----

long CDHCPServerService::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // Both counts come before the first member because OnRestoreFromArchive reads them in that
        // order. The stream has to match it exactly, or every later value is misread.
        ar << static_cast<int>(m_pools.size()) << static_cast<int>(m_ranges.size());
        for (CDHCPPool* pool : m_pools)
            ar << static_cast<CArchiveObject&>(*pool);
        for (CDHCPExcludedAddressRange* range : m_ranges)
            ar << static_cast<CArchiveObject&>(*range);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CService::OnSaveToArchive(ar);
}

long CDHCPServerService::OnRestoreFromArchive(CArchiver& ar)
{
    // Extraction can throw while callers expect a result code, so archive exceptions are
    // translated by ArchiveFailure and other exceptions become E_FAIL.
    try {
        HRESULT hr;
        if (FAILED(hr = ListClear(&m_cs, m_pools, true)) || FAILED(hr = ListClear(&m_cs, m_ranges, true)))
            return hr;
        int pools = ReadArchiveCount(ar);
        int ranges = ReadArchiveCount(ar);
        for (int i = 0; i < pools; ++i) {
            CDHCPPool* pool = nullptr;
            if (FAILED(hr = AddDHCPPool(&pool)))
                return hr;
            // The pool is already in the list when its content is read, so if the read throws, the
            // list still owns it.
            ar >> static_cast<CArchiveObject&>(*pool);
        }
        for (int i = 0; i < ranges; ++i) {
            CDHCPExcludedAddressRange* range = nullptr;
            if (FAILED(hr = AddExcludedAddressRange(&range)))
                return hr;
            ar >> static_cast<CArchiveObject&>(*range);
        }
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnRestoreFromArchive(ar);
}

HRESULT CDHCPServerService::ExcludePublishedServers(CRouterData* root)
{
    CService* service = nullptr;
    // A router without this service publishes nothing, which is no error: S_OK lets GenerateDHCP
    // go on to build the pools.
    if (FAILED(root->GetService(&service, SERVICE_INETSERVER, 0)) || service == nullptr)
        return S_OK;
    auto* servers = dynamic_cast<CInetServerService*>(service);
    if (servers == nullptr)
        return S_OK;
    CInterface* dmz = nullptr;
    HRESULT hr = servers->GetDMZ(&dmz);
    if (FAILED(hr))
        return hr;
    int count = 0;
    if (FAILED(servers->GetNumberOfServers(&count)))
        return S_OK;
    for (int i = 0; i < count; ++i) {
        CInetServer* server = nullptr;
        if (FAILED(hr = servers->GetServer(i, &server)))
            return hr;
        if (server == nullptr)
            return E_UNEXPECTED;
        if (FAILED(hr = AddExcludedAddressRange(server->InsideIPAddress.GetText().GetString(), nullptr)))
            return hr;
    }
    return S_OK;
}

HRESULT CDHCPServerService::MoveToRoot(CRouterData* root)
{
    // The service itself moves first, then pools, then ranges; each step runs only if the one
    // before succeeded.
    HRESULT hr = CService::MoveToRoot(root);
    if (FAILED(hr) || FAILED(hr = MoveListToRoot(&m_cs, m_pools, root)))
        return hr;
    return MoveListToRoot(&m_cs, m_ranges, root);
}
