/*
 * Implements two wizard steps that edit the DNS and WINS server addresses of the router's first
 * DHCP pool, and the folder that adds them as children. On entry a step is skipped if no LAN needs
 * it; otherwise it shows the pool's addresses, or those of the host PC when the pool has no usable
 * one. On a forward exit CheckAndStore validates both fields and writes them to the pool, after
 * which the DNS step also updates the router's own DNS service. A result of 1 means skipped on
 * entry and refused input on exit, while failures travel back as error codes.
 */
#include "Stageextras/NameServers.h"

#include "Cmdengine/CommandArgs.h"
#include "Devstore/DHCPPool.h"
#include "Devstore/DHCPServerService.h"
#include "Devstore/DNSService.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Localsys/HostPC.h"
#include "Localsys/IPAddress.h"
#include "Stageextras/NameServersDlg.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

namespace {

// A usable host address that may go into a router command.
bool IsAddress(const CString& text)
{
    // Empty text counts as no address, so a caller that permits an empty field must test for that
    // first, as CheckAndStore does.
    const CIPAddress address(text);
    return !text.IsEmpty() && address.IsValid() && address.IsIPAddressValid() && IsSafeCommandArgument(text);
}

// An invalid primary gives way to the secondary.
void MoveUp(CString& primary, CString& secondary)
{
    // The secondary is moved without being checked, so the primary can still be unusable
    // afterwards. With an empty primary and a good secondary, the pair becomes that address and an
    // empty field.
    if (!IsAddress(primary)) {
        primary = secondary;
        secondary.Empty();
    }
}

HRESULT DhcpServer(CRouterData& data, CDHCPServerService*& server)
{
    CService* service = nullptr;
    HRESULT hr = data.GetService(&service, SERVICE_DHCPSERVER, 0);
    if (FAILED(hr))
        return hr;
    // A null service and one of another class both come out of the cast as null and end as E_FAIL,
    // so S_OK guarantees a usable server pointer.
    server = dynamic_cast<CDHCPServerService*>(service);
    return server ? S_OK : E_FAIL;
}

}  // namespace

// ---- shared ----

HRESULT CNameServerState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(m_texts.displayName);
    return S_OK;
}

// Returns 0, meaning the step is needed, as soon as one LAN interface has its DHCP server enabled,
// and 1 if none has. Data that cannot be read also gives 1, so trouble here skips the page and
// reports no error.
HRESULT CNameServerState::OnOKToSkip()
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return 1;
    CDHCPServerService* server = nullptr;
    if (FAILED(DhcpServer(*data, server)))
        return 1;
    int lans = 0;
    if (FAILED(data->get_NumberOfLANInterfaces(&lans)))
        return 1;
    for (int i = 0; i < lans; ++i) {
        CInterface* lan = nullptr;
        CLayer2Node* ethernet = nullptr;
        CLayer3Node* leaf = nullptr;
        int enabled = 0;
        if (FAILED(data->GetLANInterface(i, &lan)) || !lan ||
            FAILED(lan->GetLayer2Node(&ethernet, LAYER_2_ETHERNET, 0)) || !ethernet ||
            FAILED(ethernet->GetLayer3Node(&leaf, LAYER_3_IP)))
            return 1;
        // A node that is not a CIPNode, or that cannot tell whether DHCP is enabled, does not end
        // the search; the next LAN is tried.
        auto* ip = dynamic_cast<CIPNode*>(leaf);
        if (ip && SUCCEEDED(ip->GetDHCPServerEnabled(&enabled)) && enabled)
            return 0;
    }
    return 1;
}

// Reads the first pool. A router without pools gives S_OK and two empty strings, which sends the
// caller to its fallback; only a missing DHCP server service is an error.
HRESULT CNameServerState::PoolAddresses(CRouterData& data, bool wins, CString& primary, CString& secondary)
{
    primary.Empty();
    secondary.Empty();
    CDHCPServerService* server = nullptr;
    HRESULT hr = DhcpServer(data, server);
    if (FAILED(hr))
        return hr;
    int pools = 0;
    CDHCPPool* pool = nullptr;
    if (SUCCEEDED(server->GetNumberOfDHCPPools(&pools)) && pools > 0 && SUCCEEDED(server->GetDHCPPool(0, &pool)) &&
        pool) {
        // The buffers start zeroed, so a getter that writes nothing leaves an empty string and its
        // result need not be tested. Both sizes passed, 31 and 33, fit into the 33 bytes.
        char first[33] = {}, second[33] = {};
        const unsigned long size = wins ? 31 : 33;
        if (wins) {
            pool->GetPrimaryWINS(first, size);
            pool->GetSecondaryWINS(second, size);
        } else {
            pool->GetPrimaryDNS(first, size);
            pool->GetSecondaryDNS(second, size);
        }
        primary = first;
        secondary = second;
        MoveUp(primary, secondary);
    }
    return S_OK;
}

HRESULT CNameServerState::Show(CString primary, CString secondary)
{
    // Addresses from the host PC have not been through PoolAddresses, so the move is made here for
    // them. The parameters are copies, and the caller's strings stay as they were.
    MoveUp(primary, secondary);
    if (m_pPage) {
        m_pPage->SetPrimary(primary);
        m_pPage->SetSecondary(secondary);
        m_pPage->ClearErrorIndicator();
    }
    ShowTopic(true);
    return 0;
}

// Uses m_pPage without a test, so it may be called only once the page is known to exist.
// CheckAndStore makes sure of that and passes the 1 on as its own result.
HRESULT CNameServerState::Refuse(int field, UINT help)
{
    m_pPage->SetErrorIndicator(field, 1);
    m_pPage->DisplayHelpText(help, 1, 1);
    return 1;
}

HRESULT CNameServerState::CheckAndStore(DWORD flags, bool wins, CString& p, CString& s, bool* stored)
{
    *stored = false;
    if (m_pPage)
        m_pPage->ClearErrorIndicator();
    RecordSkipVisit(flags);
    // Other moves return 0 with stored still false, so a half-typed address does not block the way
    // back. The caller therefore needs both the result and the flag to know whether p and s hold
    // checked input.
    if (!(flags & TRANSITION_FORWARD))
        return 0;
    if (!m_pPage || FAILED(m_pPage->GetPrimary(p)) || FAILED(m_pPage->GetSecondary(s)))
        return E_FAIL;
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    const int primary = m_texts.primaryField, secondary = m_texts.secondaryField;
    // A secondary on its own is refused, with the mark on the empty primary field. Two empty
    // fields pass and are handed to the pool as empty strings.
    if (p.IsEmpty() && !s.IsEmpty())
        return Refuse(primary, m_texts.primaryInvalid);
    int count = 0;
    if (!p.IsEmpty()) {
        if (!IsAddress(p))
            return Refuse(primary, m_texts.primaryInvalid);
        // A failed lookup is returned as an error, whereas a count above zero means the address is
        // already in the router data and is shown to the user as a refused field.
        if (FAILED(hr = data->IPExists(&count, p)))
            return hr;
        if (count > 0)
            return Refuse(primary, m_texts.primaryInUse);
    }
    if (!s.IsEmpty()) {
        if (!IsAddress(s))
            return Refuse(secondary, m_texts.secondaryInvalid);
        if (FAILED(hr = data->IPExists(&count, s)))
            return hr;
        if (count > 0)
            return Refuse(secondary, m_texts.secondaryInUse);
    }

    CDHCPServerService* server = nullptr;
    if (FAILED(hr = DhcpServer(*data, server)))
        return hr;
    int pools = 0;
    CDHCPPool* pool = nullptr;
    if (FAILED(hr = server->GetNumberOfDHCPPools(&pools)))
        return hr;
    // Uses the same first pool that PoolAddresses reads, so the page shows the stored values on
    // the next visit. Without a pool, one is added to hold them.
    hr = pools > 0 ? server->GetDHCPPool(0, &pool) : server->AddDHCPPool(&pool);
    if (FAILED(hr))
        return hr;
    if (!pool)
        return E_FAIL;
    if (FAILED(hr = wins ? pool->SetPrimaryWINS(p) : pool->SetPrimaryDNS(p)))
        return hr;
    if (FAILED(hr = wins ? pool->SetSecondaryWINS(s) : pool->SetSecondaryDNS(s)))
        return hr;
    *stored = true;
    return 0;
}

// ---- DNS ----

CDNSIP::CDNSIP() : CNameServerState({9022, 5506, 1032, 1034, 8503, 8504, 8505, 8506}) {}

HRESULT CDNSIP::OnInit(DWORD) { return Init<CDNSIPDlg>(); }

HRESULT CDNSIP::OnEnterState(DWORD, ITLState**)
{
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    if (OnOKToSkip() != 0) {
        // The router's own name servers go with the DHCP server; none to disable is no failure.
        CService* dns = nullptr;
        if (SUCCEEDED(data->GetService(&dns, SERVICE_DNS, 0)) && dns && FAILED(hr = dns->SetServiceEnabled(0)))
            return hr;
        return 1;
    }
    CString primary, secondary;
    if (FAILED(hr = PoolAddresses(*data, false, primary, secondary)))
        return hr;
    // PoolAddresses has already moved up a usable secondary, so a bad primary here means that the
    // pool offers neither address. The host PC's servers are then only proposed; they reach the
    // router data on a forward exit.
    if (!IsAddress(primary)) {
        CHostPC* host = nullptr;
        if (FAILED(hr = CHostPC::Instance(&host)))
            return hr;
        char first[33] = {}, second[33] = {};
        host->GetPrimaryDNS(first, sizeof first);
        host->GetSecondaryDNS(second, sizeof second);
        primary = first;
        secondary = second;
    }
    return Show(primary, secondary);
}

HRESULT CDNSIP::OnExitState(DWORD flags, ITLState**)
{
    CString p, s;
    bool stored = false;
    HRESULT hr = CheckAndStore(flags, false, p, s, &stored);
    // A backward move gives 0 with stored false, and must leave the router's DNS service alone.
    if (hr != 0 || !stored)
        return hr;
    CRouterData* data = nullptr;
    if (FAILED(hr = GetRouterData(data)))
        return hr;
    CService* service = nullptr;
    // A router without this service is no error, since the pool already holds the addresses.
    if (FAILED(data->GetService(&service, SERVICE_DNS, 0)) || !service)
        return 0;
    const int enabled = !p.IsEmpty() || !s.IsEmpty();
    // With both fields empty the service is disabled and the work ends here, with the server list
    // left as it is.
    if (FAILED(hr = service->SetServiceEnabled(enabled)) || !enabled)
        return FAILED(hr) ? hr : 0;
    auto* dns = dynamic_cast<CDNSService*>(service);
    if (!dns)
        return E_FAIL;
    // Clearing first keeps an old secondary from staying at index 1 when only a primary is given.
    if (FAILED(hr = dns->ClearAllDNSServers()))
        return hr;
    if (!p.IsEmpty() && FAILED(hr = dns->SetDNSServer(p, 0)))
        return hr;
    if (!s.IsEmpty() && FAILED(hr = dns->SetDNSServer(s, 1)))
        return hr;
    return 0;
}

// ---- WINS ----

CWINSAddress::CWINSAddress() : CNameServerState({9023, 5507, 1058, 1059, 8523, 8524, 8525, 8526}) {}

HRESULT CWINSAddress::OnInit(DWORD) { return Init<CWINSAddressDlg>(); }

HRESULT CWINSAddress::OnEnterState(DWORD, ITLState**)
{
    // Unlike the DNS step, skipping this one changes nothing in the router data.
    if (OnOKToSkip() != 0)
        return 1;
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    CString primary, secondary;
    if (FAILED(hr = PoolAddresses(*data, true, primary, secondary)))
        return hr;
    if (!IsAddress(primary)) {
        // This check guards only the host PC's proposal; a usable address in the pool is shown
        // without it. Any result but 0 goes straight back: 1 skips the page and an error code
        // reports the failure.
        hr = HasNoCorporateConnection();
        if (hr != 0)
            return hr;
        CHostPC* host = nullptr;
        if (FAILED(hr = CHostPC::Instance(&host)))
            return hr;
        char first[31] = {}, second[31] = {};
        host->GetPrimaryWINS(first, sizeof first);
        host->GetSecondaryWINS(second, sizeof second);
        primary = first;
        secondary = second;
    }
    return Show(primary, secondary);
}

// WINS addresses are kept in the pool alone, so no router service has to follow and the result of
// CheckAndStore is final.
HRESULT CWINSAddress::OnExitState(DWORD flags, ITLState**)
{
    CString p, s;
    bool stored = false;
    return CheckAndStore(flags, true, p, s, &stored);
}

// Returns 0 at the first WAN node whose destination is DEST_RCN or DEST_BACKUP_RCN, and 1 when the
// search finds none, which includes a router with no WAN interfaces. OnEnterState can return that
// 1 unchanged.
HRESULT CWINSAddress::HasNoCorporateConnection()
{
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    int wans = 0;
    if (FAILED(hr = data->get_NumberOfWANInterfaces(&wans)))
        return hr;
    for (int w = 0; w < wans; ++w) {
        CInterface* wan = nullptr;
        int nodes = 0;
        if (FAILED(hr = data->GetWANInterface(w, &wan)) || !wan)
            return FAILED(hr) ? hr : E_FAIL;
        if (FAILED(hr = wan->GetNumberOfLayer2Nodes(&nodes)))
            return hr;
        for (int n = 0; n < nodes; ++n) {
            CLayer2Node* node = nullptr;
            DEST_TYPE dest = DEST_NONE;
            // A node that cannot be read is passed over, while an interface that cannot be read
            // ends the search with an error.
            if (SUCCEEDED(wan->GetLayer2Node(n, &node)) && node && SUCCEEDED(node->GetDestinationType(&dest)) &&
                (dest == DEST_RCN || dest == DEST_BACKUP_RCN))
                return 0;
        }
    }
    return 1;
}

// ---- the folder ----

HRESULT CSetupMiscSS::OnInit(DWORD initFlags)
{
    // Any other flag adds no children here and still counts as success.
    if (initFlags != INIT_NEW)
        return 0;
    // The first child that cannot be made fails the folder.
    for (const char16_t* name : {u"SetupMisc\\DNSIP", u"SetupMisc\\WINSAddress", u"SetupMisc\\RouterSecurity"})
        if (const HRESULT hr = AddChildState(name, nullptr, INIT_NEW); FAILED(hr))
            return hr;
    return 0;
}

HRESULT CSetupMiscSS::OnEnterState(DWORD, ITLState**) { return 0; }

HRESULT CSetupMiscSS::OnExitState(DWORD, ITLState** next)
{
    *next = nullptr;
    return 0;
}

HRESULT CSetupMiscSS::OnMessage(DWORD, DWORD, LPARAM) { return 1; }

HRESULT CSetupMiscSS::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(5510);
    return S_OK;
}
