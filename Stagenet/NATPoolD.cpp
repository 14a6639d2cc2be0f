/*
 * Lets the user describe the address pool of a connection's NAT service in one of three forms and
 * stores the result. The form is kept as text in a router data setting, while the pool itself
 * lives in the service as first address, last address and mask. Entering turns the text back into
 * a mode and works out all the fields from the stored pool; leaving forward stores the form, has
 * nat_pool check the fields and writes the pool. A default for the setting is added when a router
 * connects.
 */
#include "Stagenet/NATPoolD.h"

#include "Devstore/GUISetting.h"
#include "Devstore/InetServerService.h"
#include "Devstore/NATService.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPNetwork.h"
#include "Stagenet/ConfigLANIfsS.h"
#include "Stagenet/ConnectionFacts.h"
#include "Stagenet/NATPoolTopic.h"
#include "Stagenet/NatPoolRange.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

#include <string>

namespace {

constexpr const char* kNoRange = "No Address Range Given";
constexpr const char* kUsingRange = "Using Range";
constexpr const char* kUsingNetwork = "Using Network and Mask";

// The value is a part of the text (an empty value is a part of any text).
bool PartOf(const std::string& value, const char* text) { return std::string(text).find(value) != std::string::npos; }

std::string Text(HRESULT (CNATService::*get)(char*, unsigned long), CNATService* nat)
{
    char text[17] = {};
    (nat->*get)(text, sizeof text);
    return text;
}

}  // namespace

// Null both without router data and for a connection that has no NAT service. It is looked up on
// each call, since the published connection can change.
CNATService* CNATPoolD::Service()
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return nullptr;
    return stagenet::NatServiceOf(*data, stagenet::PublishedConnection(GetStateInterface()));
}

HRESULT CNATPoolD::OnInit(DWORD)
{
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

HRESULT CNATPoolD::OnOKToSkip() { return Service() ? 0 : 1; }

HRESULT CNATPoolD::OnMessage(DWORD, DWORD msg, LPARAM)
{
    if (msg != MT_MODEL_BROADCAST_ROUTER_CONNECTED)
        return 1;
    CRouterData* data = nullptr;
    CGUISetting* setting = nullptr;
    // The chain adds the setting only after the lookup has found none, so a form stored earlier is
    // not overwritten.
    if (SUCCEEDED(GetRouterData(data)) && data &&
        (FAILED(data->GetGUISetting(kIspRangeTypeKey, &setting)) || !setting) &&
        SUCCEEDED(data->AddGUISetting(kIspRangeTypeKey, &setting)) && setting)
        setting->SetValue(kNoRange);
    return 0;
}

HRESULT CNATPoolD::OnEnterState(DWORD, ITLState** next)
{
    if (next)
        *next = nullptr;
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return E_POINTER;
    if (stagenet::DestinationOf(stagenet::PublishedConnection(GetStateInterface())) == DEST_BACKUP_ISP)
        return 1;
    CNATService* nat = Service();
    if (!nat)
        return 1;
    if (!m_pPage)
        return E_POINTER;
    char value[41] = {};
    CGUISetting* setting = nullptr;
    if (SUCCEEDED(data->GetGUISetting(kIspRangeTypeKey, &setting)) && setting)
        setting->GetValue(value, sizeof value);
    int mode = 0;
    // "Using Range" is no part of kNoRange but is part of kUsingRange, giving 1. "Using Network
    // and Mask" is part of neither, giving 2, and so does any unknown text.
    if (!PartOf(value, kNoRange))
        mode = PartOf(value, kUsingRange) ? 1 : 2;
    m_pPage->ClearIndicators();
    m_pPage->SelectMode(mode);
    std::string first, last, mask, network;
    // In mode 0, or without a first address, the four strings stay empty, and setting them below
    // clears what the page showed before.
    if (mode != 0) {
        first = Text(&CNATService::GetPoolStart, nat);
        if (!first.empty()) {
            last = Text(&CNATService::GetPoolEnd, nat);
            char built[20] = {}, net[20] = {};
            if (SUCCEEDED(CIPNetwork::BuildNetworkMask(built, first.c_str(), last.c_str()))) {
                mask = built;
                CIPNetwork n;
                if (SUCCEEDED(n.SetIpNetwork(first.c_str(), built)) && SUCCEEDED(n.GetNetworkAddress(net)))
                    network = net;
            }
        }
    }
    m_pPage->SetField(CNATPoolTopic::kFirst, first.c_str());
    m_pPage->SetField(CNATPoolTopic::kLast, last.c_str());
    m_pPage->SetField(CNATPoolTopic::kMask, mask.c_str());
    m_pPage->SetField(CNATPoolTopic::kNetworkAddress, network.c_str());
    ShowTopic(true);
    return 0;
}

HRESULT CNATPoolD::StoreMode(const char* value)
{
    CRouterData* data = nullptr;
    HRESULT hr = S_OK;
    if (FAILED(GetRouterData(data)) || !data)
        return E_POINTER;
    CGUISetting* setting = nullptr;
    // Adds the setting when the lookup fails or yields null; the last line still guards against an
    // add that succeeds without giving a setting.
    if ((FAILED(data->GetGUISetting(kIspRangeTypeKey, &setting)) || !setting) &&
        FAILED(hr = data->AddGUISetting(kIspRangeTypeKey, &setting)))
        return hr;
    return setting ? setting->SetValue(value) : E_FAIL;
}

HRESULT CNATPoolD::OnExitState(DWORD flags, ITLState** next)
{
    if (m_pPage)
        m_pPage->ClearIndicators();
    RecordSkipVisit(flags);
    // Backward wins even if the forward flag is set too. Indicators are cleared and the visit is
    // recorded before this, whatever the direction.
    if (!(flags & TRANSITION_FORWARD) || (flags & (TRANSITION_BACKWARD | TRANSITION_NO_CHECK)))
        return 0;
    CNATService* nat = Service();
    CRouterData* data = nullptr;
    HRESULT hr = S_OK;
    if (FAILED(GetRouterData(data)) || !data)
        return E_POINTER;
    if (!nat || !m_pPage)
        return E_POINTER;
    const int mode = m_pPage->GetMode();
    // The page's mode numbers map to the texts that OnEnterState reads back: 0, 1 and 2 must mean
    // the same in both places.
    if (FAILED(hr = StoreMode(mode == 0 ? kNoRange : mode == 1 ? kUsingRange : kUsingNetwork)))
        return hr;
    if (mode == 0) {
        nat->SetOverloaded(1);
        nat->SetPoolStart("0.0.0.0");
        nat->SetPoolEnd("0.0.0.0");
        return nat->SetSubnetMask("0.0.0.0");
    }
    // The check captures the router data pointer, so it must not outlive this call.
    const AddressInUse used = [data](const std::string& address) {
        int count = 0;
        // A check that cannot answer counts as a use.
        return FAILED(data->IPExists(&count, address.c_str())) || count > 0;
    };
    // A field of 0 in the answer means the input was accepted and first, last and mask are filled;
    // otherwise field names the control to mark and help the text to show.
    NatPoolAnswer answer =
        mode == 1 ? nat_pool::FromRange(m_pPage->Field(CNATPoolTopic::kFirst).Str(),
                                        m_pPage->Field(CNATPoolTopic::kLast).Str(), used)
                  : nat_pool::FromNetwork(m_pPage->Field(CNATPoolTopic::kNetworkAddress).Str(),
                                          m_pPage->Field(CNATPoolTopic::kMask).Str(), used);
    // With the published servers on an Ethernet of their own, that Ethernet gets the wizard's
    // network: the pool must leave it to them.
    if (answer.field == 0 && stagenet::DmzInterfaceNumber(*data) >= 0 &&
        CInetServerService::RangeMeetsDMZNetwork(answer.first.c_str(), answer.last.c_str())) {
        // The clash concerns the pool as a whole, so the mark goes on the first address of a range
        // or on the network address.
        answer.field = mode == 1 ? nat_pool::kFirst : nat_pool::kNetwork;
        answer.help = 9537;
    }
    // When the page is kept, the form and the overload flag have already been changed; the pool
    // addresses are written only for an accepted answer.
    nat->SetOverloaded(0);
    if (answer.field != 0) {
        m_pPage->SetErrorIndicator(answer.field, 1);
        m_pPage->DisplayHelpText(answer.help, 1, 1);
        return 1;
    }
    // Stops at the first setter that fails; the values set before it stay in the service.
    if (FAILED(hr = nat->SetPoolStart(answer.first.c_str())) || FAILED(hr = nat->SetPoolEnd(answer.last.c_str())) ||
        FAILED(hr = nat->SetSubnetMask(answer.mask.c_str())) || FAILED(hr = nat->SetPoolName("ISPNATPool")))
        return hr;
    return 0;
}

HRESULT CNATPoolD::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(6514);
    return S_OK;
}

HRESULT CNATPoolD::GetName(CString& name)
{
    name = widgetry::LoadText(6551);
    return S_OK;
}
