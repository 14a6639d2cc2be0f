/*
 * Fills wizard pages from the router data on entry and writes the user's choices back on exit, so
 * the router data is the state the pages share. A page state creates its page in OnInit; its
 * OnEnterState asks OnOKToSkip first and returns 1 to be passed over, otherwise it loads and shows
 * the page. OnExitState returns 0 to go on, 1 to stay, or a failure code. The publish page has to
 * run before the others, because the internet-server service it adds or releases decides which of
 * them apply: the Ethernet and server-kind pages need it, LAN traffic control needs its absence.
 */
#include "Stageguard/GuardStates.h"

#include "Devstore/CurrentConnection.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/NATService.h"
#include "Devstore/routerdata.h"
#include "Localsys/HostPC.h"
#include "Localsys/IPAddress.h"
#include "Platform/Bstr.h"
#include "Stageguard/GuardPages.h"
#include "Stageguard/InetServers.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

#include <cstring>
#include <string>

using guard::FindInetServers;
using guard::kServerKinds;
using guard::ServerService;

namespace {

HRESULT Text(CString& text, UINT id)
{
    text = widgetry::LoadText(id);
    return S_OK;
}

// Up to size - 1 characters of a text getter, "" on failure.
template <class Getter>
std::string Read(Getter get, unsigned long size)
{
    std::string buffer(size, '\0');
    if (FAILED(get(buffer.data(), size)))
        return {};
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

}  // namespace

// ---- the folder ----

HRESULT CSetupFirewallSState::OnInit(DWORD initFlags)
{
    // With any other flag no child is added here, so a folder that is not new does not get its
    // pages twice.
    if (initFlags != INIT_NEW)
        return S_OK;
    // These names must match the ones registered in the plug-in's class table, or AddChildState
    // has no class to create.
    for (const char16_t* name :
         {u"SetupFirewall\\InetSrvD", u"SetupFirewall\\InetSrvIFD", u"SetupFirewall\\InetSrvTypeD",
          u"SetupFirewall\\InetSrvISPAddrsD", u"SetupFirewall\\InetSrvLANPromptD", u"SetupFirewall\\InetSrvLANAddrsD",
          u"SetupFirewall\\LANProtectD"})
        if (const HRESULT hr = AddChildState(name, nullptr, INIT_NEW); FAILED(hr))
            return hr;  // the first child that cannot be made fails the folder
    return S_OK;
}

// Returns 1 only after a service was really released. Unreadable router data or a failed release
// gives 0, and each page then decides through its own OnOKToSkip. Without an ISP link and without
// a service, LAN traffic control can still apply, which is why the folder is entered in that case.
HRESULT CSetupFirewallSState::OnEnterState(DWORD, ITLState** next)
{
    *next = nullptr;
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data || guard::HasIspLink(*data))
        return 0;
    // Held as a CService pointer because ReleaseService takes the address of one.
    CService* service = ServerService(*data);
    if (!service)
        return 0;
    return SUCCEEDED(data->ReleaseService(&service)) ? 1 : 0;
}

HRESULT CSetupFirewallSState::OnExitState(DWORD, ITLState** next)
{
    *next = nullptr;
    return 0;
}

// The folder has no display text of its own: the caller gets an empty string together with a
// failure.
HRESULT CSetupFirewallSState::OnGetDisplayName(CString& text)
{
    text.Empty();
    return E_FAIL;
}

HRESULT CSetupFirewallSState::GetName(CString& name) { return Text(name, 7529); }

// ---- publish servers? ----

CInetSrvDState::CInetSrvDState() = default;

HRESULT CInetSrvDState::OnInit(DWORD)
{
    LoadSkipName(9013);
    // Only lack of memory fails the state. After any other failure it goes on, so the methods
    // below test m_pPage before they use it.
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

HRESULT CInetSrvDState::OnOKToSkip()
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return 1;
    CService* nat = nullptr;
    if (FAILED(data->GetService(&nat, SERVICE_NAT, 0)) || !nat)
        return 1;
    // The NAT service was only checked for presence; the link to the ISP gives the final answer.
    return guard::HasIspLink(*data) ? 0 : 1;
}

HRESULT CInetSrvDState::OnEnterState(DWORD, ITLState**)
{
    // The test is repeated on entry because the router data may have changed since the state was
    // last asked.
    if (OnOKToSkip() != 0)
        return 1;
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    // The answer is not stored separately: an existing service means Yes, so the page shows what
    // the model holds.
    if (m_pPage)
        m_pPage->SetPublish(ServerService(*data) ? 1 : 0);
    ShowTopic(true);
    return 0;
}

HRESULT CInetSrvDState::OnExitState(DWORD flags, ITLState**)
{
    RecordSkipVisit(flags);
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    if (!m_pPage)
        return E_FAIL;
    CService* service = ServerService(*data);
    // Only a changed answer touches the model. Yes with a service already there keeps that service
    // and its server entries; No without one does nothing.
    if (m_pPage->GetPublish() && !service) {
        if (FAILED(hr = data->AddService(SERVICE_INETSERVER, &service)))
            return hr;
    } else if (!m_pPage->GetPublish() && service) {
        if (FAILED(hr = data->ReleaseService(&service)))
            return hr;
    }
    return 0;
}

HRESULT CInetSrvDState::OnGetDisplayName(CString& text) { return Text(text, 7503); }
HRESULT CInetSrvDState::GetName(CString& name) { return Text(name, 7530); }

// ---- the servers' Ethernet ----

HRESULT CInetSrvIFDState::OnInit(DWORD)
{
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

HRESULT CInetSrvIFDState::OnOKToSkip()
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return 1;
    // The whole "or" expression is the condition of the ?: operator, so either reason alone gives
    // 1.
    return guard::LanCount(*data) < 2 || !ServerService(*data) ? 1 : 0;
}

HRESULT CInetSrvIFDState::OnEnterState(DWORD, ITLState**)
{
    if (OnOKToSkip() != 0)
        return 1;
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    if (m_pPage) {
        // Stays -1 unless every step of the chain below succeeds and the connection is telnet; -1
        // means that neither Ethernet has to be kept out of the choice.
        int connected = -1;
        CCurrentConnection* current = nullptr;
        CONNECTION_C_TYPE type = CONNECTION_C_TYPE{};
        CInterface* through = nullptr;
        if (SUCCEEDED(data->GetCurrentConnection(&current)) && current &&
            SUCCEEDED(current->GetCurrentConnectionType(&type)) && type == CONNECTION_C_TELNET &&
            SUCCEEDED(current->GetConnectedInterface(&through)) && through)
            connected = guard::NumberOf(through);
        if (connected >= 0) {
            // Both radios are enabled first, since an earlier visit may have disabled one.
            // Connected through Ethernet 0, radio 0 is then disabled and Ethernet 1 chosen;
            // connected through Ethernet 1, it is the other way round.
            m_pPage->EnableEthernet(-1, TRUE);
            m_pPage->EnableEthernet(connected == 0 ? 0 : 1, FALSE);
            m_pPage->SetServerEthernet(connected == 0 ? 1 : 0);
        } else {
            m_pPage->EnableEthernet(-1, TRUE);
            CInterface* dmz = nullptr;
            // The service exists here because OnOKToSkip has just returned 0. With no DMZ set yet,
            // NumberOf(nullptr) is -1 and Ethernet 0 is chosen.
            ServerService(*data)->GetDMZ(&dmz);
            m_pPage->SetServerEthernet(guard::NumberOf(dmz) == 1 ? 1 : 0);
        }
    }
    ShowTopic(true);
    return 0;
}

// Only the pool check depends on the direction. The chosen Ethernet is stored as the DMZ when
// going back as well.
HRESULT CInetSrvIFDState::OnExitState(DWORD flags, ITLState**)
{
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    // The servers' Ethernet gets the DMZ's network: the provider's range must lie outside it.
    if ((flags & TRANSITION_FORWARD) && !(flags & TRANSITION_NO_CHECK) && m_pPage) {
        CService* found = nullptr;
        // The cast gives null for a missing service as well as for one of another class, and the
        // range check is then left out.
        auto* nat = SUCCEEDED(data->GetService(&found, SERVICE_NAT, 0)) ? dynamic_cast<CNATService*>(found) : nullptr;
        if (nat) {
            const std::string start = Read([&](char* b, unsigned long n) { return nat->GetPoolStart(b, n); }, 64);
            const std::string end = Read([&](char* b, unsigned long n) { return nat->GetPoolEnd(b, n); }, 64);
            if (CInetServerService::RangeMeetsDMZNetwork(start.c_str(), end.c_str())) {
                m_pPage->DisplayHelpText(10083, 1, 1);
                // Returns before SetDMZ, so a refused choice leaves the service's DMZ as it was.
                return 1;
            }
        }
    }
    CInetServerService* service = ServerService(*data);
    // Without a page lan stays null and the exit fails below, rather than storing a guessed
    // Ethernet.
    CInterface* lan = m_pPage ? guard::LanByNumber(*data, m_pPage->GetServerEthernet()) : nullptr;
    if (!service || !lan)
        return E_FAIL;
    hr = service->SetDMZ(&lan);
    // Success codes are folded to 0: S_FALSE has the value 1, which would otherwise read as a
    // request to stay on the page.
    return FAILED(hr) ? hr : 0;
}

HRESULT CInetSrvIFDState::OnGetDisplayName(CString& text) { return Text(text, 7504); }
HRESULT CInetSrvIFDState::GetName(CString& name) { return Text(name, 7531); }

// ---- server kinds ----

CInetSrvTypeDState::CInetSrvTypeDState() = default;

HRESULT CInetSrvTypeDState::OnInit(DWORD)
{
    LoadSkipName(9015);
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

HRESULT CInetSrvTypeDState::OnOKToSkip()
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return 1;
    return ServerService(*data) ? 0 : 1;
}

HRESULT CInetSrvTypeDState::OnEnterState(DWORD, ITLState**)
{
    if (OnOKToSkip() != 0)
        return 1;
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    CInetServerService* service = ServerService(*data);
    if (!service)
        return E_FAIL;
    if (m_pPage) {
        int single = 0;
        CService* found = nullptr;
        if (SUCCEEDED(data->GetService(&found, SERVICE_NAT, 0)))
            if (auto* nat = dynamic_cast<CNATService*>(found)) {
                const std::string start = Read([&](char* b, unsigned long n) { return nat->GetPoolStart(b, n); }, 31);
                const std::string end = Read([&](char* b, unsigned long n) { return nat->GetPoolEnd(b, n); }, 31);
                single = start == "0.0.0.0" && end == "0.0.0.0" ? 1 : 0;
            }
        for (int id : {CInetSrvTypeDDlg::kCombined, CInetSrvTypeDDlg::kWeb, CInetSrvTypeDDlg::kMail,
                       CInetSrvTypeDDlg::kFtp})
            m_pPage->EnableControl(id, TRUE);
        m_pPage->SetSingleAddress(single);
        // The slots follow kServerKinds: 0 combined, 1 web, 2 mail, 3 FTP. A box is checked when
        // its slot holds an entry.
        const guard::ServerSet servers = FindInetServers(service);
        m_pPage->SetCombined(servers[0] != nullptr);
        m_pPage->SetWeb(servers[1] != nullptr);
        m_pPage->SetMail(servers[2] != nullptr);
        m_pPage->SetFtp(servers[3] != nullptr);
        m_pPage->ClearErrorIndicator();
    }
    ShowTopic(true);
    return 0;
}

HRESULT CInetSrvTypeDState::OnExitState(DWORD flags, ITLState**)
{
    RecordSkipVisit(flags);
    // Going back leaves the model alone, and the boxes are reloaded from it on the next entry.
    if (!(flags & TRANSITION_FORWARD))
        return 0;
    if (!m_pPage)
        return E_FAIL;
    m_pPage->ClearErrorIndicator(CInetSrvTypeDDlg::kCombined);
    // Listed in kServerKinds order, so one index k below stands for the box, the kind and the
    // existing entry.
    const bool checked[4] = {m_pPage->IsChecked(CInetSrvTypeDDlg::kCombined) != FALSE,
                             m_pPage->IsChecked(CInetSrvTypeDDlg::kWeb) != FALSE,
                             m_pPage->IsChecked(CInetSrvTypeDDlg::kMail) != FALSE,
                             m_pPage->IsChecked(CInetSrvTypeDDlg::kFtp) != FALSE};
    if (!checked[0] && !checked[1] && !checked[2] && !checked[3]) {
        m_pPage->SetErrorIndicator(CInetSrvTypeDDlg::kCombined, 1);
        m_pPage->DisplayHelpText(10115, 1, 1);
        return 1;
    }
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    CInetServerService* service = ServerService(*data);
    if (!service)
        return E_FAIL;
    // With one LAN interface the servers go on Ethernet 0. With two or more they go on the DMZ's
    // Ethernet, so a DMZ numbered 1 gives 1; without a DMZ it is 0 again.
    int number = 0;
    if (guard::LanCount(*data) >= 2) {
        CInterface* dmz = nullptr;
        service->GetDMZ(&dmz);
        number = dmz ? guard::NumberOf(dmz) : 0;
    }
    CInterface* lan = guard::LanByNumber(*data, number);
    const guard::ServerSet servers = FindInetServers(service);
    // Applies only the differences, so an entry whose box is still checked keeps its addresses.
    // With a web entry in the model and web and FTP checked, k = 1 is left alone and k = 3 is
    // added.
    for (size_t k = 0; k < kServerKinds.size(); ++k) {
        if (checked[k] && !servers[k])
            hr = service->AddServer(kServerKinds[k], "", 0, "", 0, &lan);
        else if (!checked[k] && servers[k])
            hr = service->RemoveServer(servers[k]);
        // When kind k needed no change, hr still holds the earlier success. A failure stops here,
        // and changes already made for lower k remain.
        if (FAILED(hr))
            return hr;
    }
    return 0;
}

HRESULT CInetSrvTypeDState::OnGetDisplayName(CString& text) { return Text(text, 7505); }
HRESULT CInetSrvTypeDState::GetName(CString& name) { return Text(name, 7532); }

// ---- LAN traffic control ----

HRESULT CLANProtectDState::OnInit(DWORD)
{
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

// Any WAN node with an IP layer is enough, whatever its destination, which is wider than
// HasIspLink. An interface or node that cannot be read is passed by, and the search goes on.
HRESULT CLANProtectDState::OnOKToSkip()
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return 1;
    if (guard::LanCount(*data) < 2 || ServerService(*data))
        return 1;
    int wans = 0;
    data->get_NumberOfWANInterfaces(&wans);
    for (int w = 0; w < wans; ++w) {
        CInterface* wan = nullptr;
        int nodes = 0;
        if (FAILED(data->GetWANInterface(w, &wan)) || !wan || FAILED(wan->GetNumberOfLayer2Nodes(&nodes)))
            continue;
        for (int n = 0; n < nodes; ++n) {
            CLayer2Node* node = nullptr;
            CLayer3Node* ip = nullptr;
            if (SUCCEEDED(wan->GetLayer2Node(n, &node)) && node && SUCCEEDED(node->GetLayer3Node(&ip, LAYER_3_IP)) &&
                ip)
                return 0;
        }
    }
    return 1;
}

HRESULT CLANProtectDState::OnEnterState(DWORD, ITLState**)
{
    if (OnOKToSkip() != 0)
        return 1;
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    if (m_pPage) {
        // Starts from the page's own values, so the box of an Ethernet that the router lacks keeps
        // its setting.
        int allow[2] = {m_pPage->GetAllowTo0(), m_pPage->GetAllowTo1()};
        for (int number : {0, 1})
            if (CInterface* lan = guard::LanByNumber(*data, number)) {
                int isProtected = 0;
                lan->GetProtected(&isProtected);
                // The page asks what is allowed while the model stores what is protected:
                // protected 1 becomes allow 0.
                allow[number] = isProtected ? 0 : 1;
            }
        m_pPage->SetAllow(allow[0], allow[1]);
    }
    ShowTopic(true);
    return 0;
}

HRESULT CLANProtectDState::OnExitState(DWORD flags, ITLState**)
{
    // Choices are saved only when going forward; going back drops them.
    if (!(flags & TRANSITION_FORWARD))
        return 0;
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    if (!m_pPage)
        return E_FAIL;
    const int allow[2] = {m_pPage->GetAllowTo0(), m_pPage->GetAllowTo1()};
    // Turns the boxes back into flags, allow 1 giving protected 0. A number without an interface
    // is skipped and is no error.
    for (int number : {0, 1})
        if (CInterface* lan = guard::LanByNumber(*data, number))
            if (FAILED(hr = lan->SetProtected(allow[number] ? 0 : 1)))
                return hr;
    return 0;
}

HRESULT CLANProtectDState::OnGetDisplayName(CString& text) { return Text(text, 7500); }
HRESULT CLANProtectDState::GetName(CString& name) { return Text(name, 7534); }
