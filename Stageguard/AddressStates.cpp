// The states of the server address pages (declared in GuardStates.h).
#include "Devstore/CurrentConnection.h"
#include "Devstore/IPNode.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/NATService.h"
#include "Devstore/routerdata.h"
#include "Localsys/HostPC.h"
#include "Localsys/IPAddress.h"
#include "Stageguard/GuardPages.h"
#include "Stageguard/GuardStates.h"
#include "Stageguard/InetServers.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

#include <cstring>
#include <string>

using guard::FindInetServers;
using guard::ServerService;

namespace {

// Handed out in order to the servers that exist, not by kind; four entries are enough because
// there are four kinds.
constexpr const char* kNewLocalAddresses[4] = {"192.168.88.2", "192.168.88.3", "192.168.88.4", "192.168.88.5"};
// Help of an invalid or empty address, and of an address in use, per server kind.
constexpr UINT kIspInvalid[4] = {10095, 10096, 10097, 10098};
constexpr UINT kIspInUse[4] = {10129, 10130, 10131, 10132};
constexpr UINT kLocalInvalid[4] = {10095, 10126, 10127, 10128};
constexpr UINT kLocalInUse[4] = {10133, 10134, 10135, 10136};

// An address counts as unset both when it is empty and when it is all zeros, so either form gets
// the default in Fill.
bool Unset(const CIPAddress& address) { return address == "" || address == "0.0.0.0"; }

// The default public address: the network of a NAT pool on the ISP link without port translation,
// cut after its last dot; else the link's static address; else "".
CString DefaultPublicAddress(CRouterData& data)
{
    CLayer2Node* isp = nullptr;
    if (FAILED(data.GetWANISPLayer2Node(&isp)) || !isp)
        return {};
    // The index has no upper bound; the loop ends when GetService fails or gives no service. The
    // first matching pool wins and later ones are not looked at.
    for (int i = 0;; ++i) {
        CService* found = nullptr;
        if (FAILED(data.GetService(&found, SERVICE_NAT, i)) || !found)
            break;
        auto* nat = dynamic_cast<CNATService*>(found);
        CLayer2Node* outside = nullptr;
        int overloaded = 0;
        // The tests run left to right and stop at the first that holds, so nat is known to be
        // non-null before it is used. A service on another link, an overloaded one or one whose
        // settings cannot be read is passed over, not treated as an error.
        if (!nat || FAILED(nat->GetOutsideLayer2Node(&outside)) || outside != isp ||
            FAILED(nat->GetOverloaded(&overloaded)) || overloaded)
            continue;
        char start[17] = {}, mask[17] = {};
        nat->GetPoolStart(start, sizeof start);
        nat->GetSubnetMask(mask, sizeof mask);
        CIPAddress network;
        // The mask removes the host part: a pool start ending in 35 with a mask ending in 240
        // gives 35 & 240 = 32 as the last number.
        network = static_cast<DWORD>(CIPAddress(start).GetAsDWORD() & CIPAddress(mask).GetAsDWORD());
        const std::string text = network.GetText().Str();
        // Keeps the text up to and including the last dot, so the 32 is dropped and three numbers
        // with a trailing dot remain. Without a dot, npos + 1 wraps to 0 and the result is empty.
        return CString(text.substr(0, text.rfind('.') + 1).c_str());
    }
    CLayer3Node* leaf = nullptr;
    auto* ip = SUCCEEDED(isp->GetLayer3Node(&leaf, LAYER_3_IP)) ? dynamic_cast<CIPNode*>(leaf) : nullptr;
    // The link's address is offered only if it is configured as static; a failed query leaves the
    // flag at 0 and ends in an empty default.
    int isStatic = 0;
    if (ip && SUCCEEDED(ip->GetStaticEnabled(&isStatic)) && isStatic) {
        char address[17] = {};
        ip->GetIPAddress(address, sizeof address);
        return CString(address);
    }
    return {};
}

// Marks field k, shows its help as an error; 1 (the page stays).
HRESULT Refuse(CInetSrvAddrsTopic& page, int k, UINT help)
{
    page.SetErrorIndicator(CInetSrvAddrsTopic::kFields[k], 1);
    page.DisplayHelpText(help, 1, 1);
    // 1 is not a failure to the FAILED macro, so a refused field can be told from a real error,
    // which is returned as a failing HRESULT.
    return 1;
}

// Fills the page's fields: an entry's address (or the default for an unset one), enabled; a kind
// without entry empty and disabled.
void Fill(CInetSrvAddrsTopic& page, const guard::ServerSet& servers, CIPAddress CInetServer::*member,
          const CString& fallback)
{
    // The same index k stands for one server kind in the server set, the page's fields and the
    // help tables, so their orders have to agree.
    for (int k = 0; k < 4; ++k) {
        if (!servers[k]) {
            page.SetAddress(k, CString(), FALSE);
            continue;
        }
        // The member pointer selects the inside or outside address, which lets the public and the
        // local page share this function.
        const CIPAddress& address = servers[k]->*member;
        // The default is only shown here and not written to the server; it is stored only if the
        // page is left forwards and accepts it. With an empty default, an unset address is shown
        // as its own text.
        page.SetAddress(k, Unset(address) && !fallback.IsEmpty() ? fallback : address.GetText(), TRUE);
    }
}

}  // namespace

// ---- public addresses ----

CInetSrvISPAddrsDState::CInetSrvISPAddrsDState() = default;

HRESULT CInetSrvISPAddrsDState::OnInit(DWORD)
{
    LoadSkipName(9016);
    // Only a lack of memory fails the state. After any other failure there may be no page, which
    // is why the methods below test m_pPage before using it.
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

// 0 means that the page applies and 1 that it is to be skipped. OnEnterState asks the same
// question again, so the two cannot disagree.
HRESULT CInetSrvISPAddrsDState::OnOKToSkip()
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return 1;
    return ServerService(*data) ? 0 : 1;
}

HRESULT CInetSrvISPAddrsDState::OnEnterState(DWORD, ITLState**)
{
    if (OnOKToSkip() != 0)
        return 1;
    // Removes the mark that an earlier refusal may have left, before the fields are filled again.
    if (m_pPage)
        m_pPage->ClearErrorIndicator();
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    CInetServerService* service = ServerService(*data);
    if (!service)
        return E_FAIL;
    if (m_pPage)
        Fill(*m_pPage, FindInetServers(service), &CInetServer::OutsideIPAddress, DefaultPublicAddress(*data));
    ShowTopic(true);
    return 0;
}

HRESULT CInetSrvISPAddrsDState::OnExitState(DWORD flags, ITLState**)
{
    // Comes before the direction test, so that the visit is recorded on the way back as well as
    // forwards.
    RecordSkipVisit(flags);
    // Going back neither checks nor stores. Text typed so far is dropped, since the next entry
    // fills the fields from the servers again.
    if (!(flags & TRANSITION_FORWARD))
        return 0;
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    CInetServerService* service = ServerService(*data);
    if (!service || !m_pPage)
        return E_FAIL;
    char wanAddress[17] = {};
    // If the link's address cannot be read, the empty string matches no field, because empty
    // fields are refused earlier. Every changed address then goes through the lookup for use.
    if (FAILED(data->GetWANISPAddress(wanAddress, sizeof wanAddress)))
        wanAddress[0] = '\0';
    m_pPage->ClearErrorIndicator();
    const guard::ServerSet servers = FindInetServers(service);
    // Each field is stored as soon as it passes. If kind 0 is valid and kind 1 is in use, kind 0
    // is already saved when help 10130 appears, and on the next try it counts as unchanged and
    // skips its checks.
    for (int k = 0; k < 4; ++k) {
        if (!servers[k])
            continue;
        const CString text = m_pPage->GetAddress(k);
        if (text.IsEmpty())
            return Refuse(*m_pPage, k, kIspInvalid[k]);
        // An unchanged address is not looked up again, so leaving the page a second time with the
        // same values cannot refuse them as in use.
        if (servers[k]->OutsideIPAddress != static_cast<const char*>(text)) {
            if (!guard::IsUsableAddress(text))
                return Refuse(*m_pPage, k, kIspInvalid[k]);
            // A server may share the WAN link's own address, so that one is accepted without the
            // lookup.
            if (text != wanAddress) {
                int count = 0;
                if (FAILED(hr = data->IPExists(&count, text)))
                    return hr;
                if (count > 0)
                    return Refuse(*m_pPage, k, kIspInUse[k]);
            }
        }
        servers[k]->OutsideIPAddress = static_cast<const char*>(text);
    }
    return 0;
}

HRESULT CInetSrvISPAddrsDState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(7506);
    return S_OK;
}

HRESULT CInetSrvISPAddrsDState::GetName(CString& name)
{
    name = widgetry::LoadText(7533);
    return S_OK;
}

// ---- current local addresses (one Ethernet) ----

HRESULT CInetSrvLANPromptDState::OnInit(DWORD)
{
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

// Applies with exactly one LAN and at least one server entry. CInetSrvLANAddrsDState asks for two
// or more LANs, so for a given router at most one of the two local address pages is shown.
HRESULT CInetSrvLANPromptDState::OnOKToSkip()
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return 1;
    CInetServerService* service = ServerService(*data);
    if (!service || guard::LanCount(*data) != 1)
        return 1;
    for (CInetServer* server : FindInetServers(service))
        if (server)
            return 0;
    return 1;
}

HRESULT CInetSrvLANPromptDState::OnEnterState(DWORD, ITLState**)
{
    if (OnOKToSkip() != 0)
        return 1;
    if (m_pPage)
        m_pPage->ClearErrorIndicator();
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    CCurrentConnection* current = nullptr;
    if (FAILED(hr = data->GetCurrentConnection(&current)))
        return hr;
    // Stays empty unless the current connection was discovered; unset addresses then appear
    // without a default. A failed GetDiscovered counts as not discovered, whereas a failure in the
    // calls inside the block ends the entry before the page is shown.
    CString fallback;
    int discovered = 0;
    if (current && SUCCEEDED(current->GetDiscovered(&discovered)) && discovered) {
        char address[21] = {};
        if (FAILED(hr = current->GetCurrentIPAddress(address, sizeof address)))
            return hr;
        CHostPC* host = nullptr;
        if (FAILED(hr = CHostPC::Instance(&host)))
            return hr;
        CIPAddress mask;
        if (FAILED(hr = host->GetSubnetMask(&mask)))
            return hr;
        CIPAddress network;
        // Combines the connection's address with this PC's subnet mask: an address ending in 20
        // with a mask ending in 0 gives a network ending in 0. Unlike the public default, the text
        // is kept whole and not cut after its last dot.
        network = static_cast<DWORD>(CIPAddress(address).GetAsDWORD() & mask.GetAsDWORD());
        fallback = network.GetText();
    }
    if (m_pPage)
        Fill(*m_pPage, FindInetServers(ServerService(*data)), &CInetServer::InsideIPAddress, fallback);
    ShowTopic(true);
    return 0;
}

HRESULT CInetSrvLANPromptDState::OnExitState(DWORD flags, ITLState**)
{
    if (!(flags & TRANSITION_FORWARD))
        return 0;
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    CInetServerService* service = ServerService(*data);
    if (!service || !m_pPage)
        return E_FAIL;
    m_pPage->ClearErrorIndicator();
    const guard::ServerSet servers = FindInetServers(service);
    for (int k = 0; k < 4; ++k) {
        if (!servers[k])
            continue;
        const CString text = m_pPage->GetAddress(k);
        // An empty field never counts as unchanged, even if the stored address is empty too, so it
        // still has to face IsUsableAddress.
        const bool unchanged = !text.IsEmpty() && servers[k]->InsideIPAddress == static_cast<const char*>(text);
        if (!unchanged) {
            if (!guard::IsUsableAddress(text))
                return Refuse(*m_pPage, k, kLocalInvalid[k]);
            int count = 0;
            // A failed lookup is returned as an error and marks no field; only a count above 0 is
            // a refusal.
            if (FAILED(hr = data->IPExists(&count, text)))
                return hr;
            if (count > 0)
                return Refuse(*m_pPage, k, kLocalInUse[k]);
        }
        servers[k]->InsideIPAddress = static_cast<const char*>(text);
    }
    return 0;
}

HRESULT CInetSrvLANPromptDState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(7528);
    return S_OK;
}

// ---- new local addresses (two or more Ethernets) ----

CInetSrvLANAddrsDState::CInetSrvLANAddrsDState() = default;

HRESULT CInetSrvLANAddrsDState::OnInit(DWORD)
{
    LoadSkipName(9017);
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

// The counterpart of the one-LAN page: it needs two or more LANs and, again, at least one server
// entry.
HRESULT CInetSrvLANAddrsDState::OnOKToSkip()
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return 1;
    CInetServerService* service = ServerService(*data);
    if (!service || guard::LanCount(*data) < 2)
        return 1;
    for (CInetServer* server : FindInetServers(service))
        if (server)
            return 0;
    return 1;
}

HRESULT CInetSrvLANAddrsDState::OnEnterState(DWORD, ITLState**)
{
    if (OnOKToSkip() != 0)
        return 1;
    // Blanks all four fields first, because the loop below writes only to kinds that have a
    // server; the others would keep the text of an earlier visit.
    if (m_pPage)
        for (int k = 0; k < 4; ++k)
            m_pPage->SetAddress(k, CString(), FALSE);
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    CInetServerService* service = ServerService(*data);
    if (!service)
        return E_FAIL;
    // Counts the servers found, not the kinds. With servers of kinds 1 and 3 only, kind 1 gets the
    // first address, ending in 2, and kind 3 the second, ending in 3.
    int next = 0;
    const guard::ServerSet servers = FindInetServers(service);
    for (int k = 0; k < 4; ++k) {
        if (!servers[k])
            continue;
        const char* address = kNewLocalAddresses[next++];
        // The address is assigned on entry, replacing any earlier inside address, and even if
        // there is no page. The fields are display only, so OnExitState has nothing to check or
        // store.
        servers[k]->InsideIPAddress = address;
        if (m_pPage)
            m_pPage->SetAddress(k, CString(address), FALSE);
    }
    ShowTopic(true);
    return 0;
}

HRESULT CInetSrvLANAddrsDState::OnExitState(DWORD flags, ITLState**)
{
    RecordSkipVisit(flags);
    return 0;
}

HRESULT CInetSrvLANAddrsDState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(7507);
    return S_OK;
}
