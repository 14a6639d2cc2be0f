/*
 * Moves one connection's IPX settings between its node and an address page that is made and handed
 * over from outside. SetPage has to come before the page can be shown: it stores the page and the
 * kind, and the kind then decides the skip name, the texts and the checks. Entering asks
 * OnOKToSkip, then copies the node's number and frame type into the page; leaving forward checks
 * what was typed and writes it back. The node is looked up again through the parent on each use,
 * so no pointer to it is kept here.
 */
#include "Stagenet/IPXD.h"

#include "Devstore/IPXNode.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Localsys/HexString.h"
#include "Stagenet/AddressingRecord.h"
#include "Stagenet/ConnectionFacts.h"
#include "Stagenet/IPXAddressTopic.h"
#include "Stagenet/NetworkPicture.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

#include <string>

namespace {

constexpr const char* kLanSkip = "IPXLANIPAddressAndFrameTypeForEthernet0";
constexpr const char* kWanSkip = "IPXWANAddressRCN";

std::string NumberOf(CIPXNode* node)
{
    // The buffer starts zeroed, so a null node gives an empty string, which callers treat as no
    // number.
    char text[255] = {};
    if (node)
        node->GetNetworkNumber(text, sizeof text);
    return text;
}

bool ValidIpx(const std::string& text)
{
    CHexString hex;
    hex = text.c_str();
    return hex.IsValidIPX() != 0;
}

}  // namespace

CLayer2Node* CIPXD::Connection() { return stagenet::ParentConnection(Parent()); }

// Null when the connection has no IPX node; entering then passes the state over and leaving has
// nothing to store.
CIPXNode* CIPXD::Node() { return dynamic_cast<CIPXNode*>(stagenet::Layer3Of(Connection(), LAYER_3_IPX)); }

HRESULT CIPXD::CreatePage(DWORD kind, CWizardTopic** page)
{
    if (!page)
        return E_POINTER;
    *page = nullptr;
    CIPXAddressTopic* made = nullptr;
    const HRESULT hr = CreateTopic(&made);
    if (FAILED(hr))
        return hr;
    // m_pPage stays as it was: only SetPage adopts a page, so the caller has to pass this one back
    // through it.
    made->SetKind(kind);
    *page = made;
    return S_OK;
}

HRESULT CIPXD::GetPage(CWizardTopic** page)
{
    if (!page)
        return E_POINTER;
    *page = m_pPage;
    return S_OK;
}

HRESULT CIPXD::SetPage(DWORD kind, CWizardTopic* page)
{
    // The cast refuses a null page as well as a page of another class, before any member has
    // changed.
    auto* ipx = dynamic_cast<CIPXAddressTopic*>(page);
    if (!ipx)
        return E_POINTER;
    m_kind = kind;
    m_pPage = ipx;
    if (m_pPage->Kind() != kind)
        m_pPage->SetKind(kind);
    ChooseSkipName();
    RefreshPicture();
    return SetTopic(page);
}

void CIPXD::ChooseSkipName() { SetSkipName(m_kind == kLayer3Lan ? kLanSkip : kWanSkip); }

HRESULT CIPXD::IsSkippable(int* skippable)
{
    if (!skippable)
        return E_POINTER;
    *skippable = 0;
    ChooseSkipName();
    CTopicState::IsSkippable(skippable);
    if (!*skippable)
        return S_OK;
    // The base class's yes can only be turned into a no here, when the number is not valid IPX or
    // a LAN's frame type is out of range.
    CIPXNode* node = Node();
    bool complete = node && ValidIpx(NumberOf(node));
    if (complete && m_kind == kLayer3Lan) {
        IPX_FRAMING_TYPE type = IPX_FRAMING_UNKNOWN;
        node->GetFramingType(&type);
        // A range test on the enum values: a new framing type placed between ARPA and SNAP would
        // count as complete too.
        complete = type >= IPX_FRAMING_ARPA && type <= IPX_FRAMING_SNAP;
    }
    if (!complete)
        *skippable = 0;
    return S_OK;
}

HRESULT CIPXD::OnRegisterStateForSkipping(BSTR* name, int* registered)
{
    if (!name || !registered)
        return E_POINTER;
    *name = platform::AllocBstrFromUtf8(kWanSkip);
    if (!*name)
        return E_OUTOFMEMORY;
    *registered = 1;
    // Both names are registered whatever the kind is: the WAN name goes out through the parameter,
    // the LAN name straight to the machine.
    if (ITLStateMachine* machine = StateMachine())
        machine->RegisterSkippableStateName(platform::AllocBstrFromUtf8(kLanSkip), 1);  // the machine takes it
    return S_OK;
}

void CIPXD::RefreshPicture()
{
    CRouterData* data = nullptr;
    if (!m_pPage || FAILED(GetRouterData(data)) || !data)
        return;
    CLayer2Node* connection = Connection();
    NetworkPictureInput in;
    data->GetDestination(0, in.firstDestination);
    data->GetDestination(1, in.secondDestination);
    in.second = stagenet::DestinationOf(connection) == in.secondDestination;
    in.lan = m_kind == kLayer3Lan;
    in.interfaceNumber = stagenet::InterfaceNumberOf(connection);
    // A connection without an interface number is drawn as interface 0.
    if (in.interfaceNumber < 0)
        in.interfaceNumber = 0;
    data->get_NumberOfLANInterfaces(&in.lanInterfaces);
    m_pPage->SetNetworkPicture(ComposeNetworkPicture(in, 75));
}

// 1 passes the page over, 0 shows it. A LAN interface with a node is shown in any case; a WAN
// connection is passed over only when it is both RCN_NEW_NETWORK and bound for DEST_RCN.
HRESULT CIPXD::OnOKToSkip()
{
    CLayer2Node* connection = Connection();
    if (!Node())
        return 1;
    if (m_kind == kLayer3Lan)
        return 0;
    return stagenet::RcnTypeOf(connection) == RCN_NEW_NETWORK && stagenet::DestinationOf(connection) == DEST_RCN ? 1
                                                                                                                : 0;
}

HRESULT CIPXD::OnEnterState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    CIPXNode* node = Node();
    if (!node)
        return 1;
    CRouterData* data = nullptr;
    HRESULT hr = S_OK;
    if (FAILED(GetRouterData(data)) || !data)
        return E_POINTER;
    CLayer2Node* connection = Connection();
    const int dmz = stagenet::DmzInterfaceNumber(*data);
    // The DMZ interface is passed over before anything is written to its node. The test for dmz >=
    // 0 keeps two missing numbers, both negative, from counting as a match.
    if (dmz >= 0 && dmz == stagenet::InterfaceNumberOf(connection))
        return 1;
    const HRESULT skip = OnOKToSkip();
    if (FAILED(skip))
        return skip;
    if (skip == 0) {
        if (!m_pPage)
            return E_POINTER;
        m_pPage->ClearIndicators();
        std::string number = NumberOf(node);
        // NumberOf can return up to 254 characters; the page gets the first 20 at most.
        if (number.size() > 20)
            number.resize(20);
        m_pPage->SetNumber(number.c_str());
        if (m_kind == kLayer3Lan) {
            m_pPage->EnableFrameType(true);
            IPX_FRAMING_TYPE type = IPX_FRAMING_UNKNOWN;
            node->GetFramingType(&type);
            m_pPage->SetFrameType(type);
        } else {
            RefreshPicture();
            m_pPage->EnableFrameType(false);
        }
        ShowTopic(true);
        return 0;
    }
    // OnOKToSkip has already said 1 here. The node still needs a number although nobody is asked
    // for one, so the fixed one is stored before passing on.
    if (m_kind == kLayer3Wan && stagenet::RcnTypeOf(connection) == RCN_NEW_NETWORK &&
        stagenet::DestinationOf(connection) == DEST_RCN) {
        hr = node->SetNetworkNumber("C0FFEE");
        if (FAILED(hr))
            return hr;
    }
    return 1;
}

HRESULT CIPXD::OnExitState(DWORD flags, ITLState** next)
{
    ChooseSkipName();
    RecordSkipVisit(flags);
    // Going back, or forward without checks, stores nothing; the skip visit above is recorded in
    // either case.
    if (!(flags & TRANSITION_FORWARD) || (flags & TRANSITION_NO_CHECK))
        return 0;
    if (m_pPage)
        m_pPage->ClearIndicators();
    CIPXNode* node = Node();
    if (!node)
        return 0;
    if (!m_pPage)
        return E_POINTER;
    const bool lan = m_kind == kLayer3Lan;
    // The frame type is written before the number is checked, so it is kept even when the number
    // is then refused.
    if (lan && FAILED(node->SetFramingType(m_pPage->GetFrameType()))) {
        m_pPage->SetErrorIndicator(CIPXAddressTopic::kFrameType, 1);
        m_pPage->DisplayHelpText(9565, 1, 1);
    }
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return E_POINTER;
    const std::string stored = NumberOf(node), typed = m_pPage->GetNumber().Str();
    // An unchanged number leaves before NetNumExists is asked. Two empty strings are equal as
    // well, but go on to be refused as invalid.
    if (typed == stored && !typed.empty())
        return 0;
    // Marks the number field and shows the help text. Its 1 keeps the page, unlike the 1 of
    // OnEnterState, which passes it over.
    auto refuse = [&](UINT help) {
        m_pPage->SetErrorIndicator(CIPXAddressTopic::kNumber, 1);
        m_pPage->DisplayHelpText(help, 1, 1);
        return 1;
    };
    if (!ValidIpx(typed))
        return refuse(9516);
    int count = 0;
    // A check that cannot answer counts as a refusal.
    if (FAILED(data->NetNumExists(&count, typed.c_str())) || count >= 1)
        return refuse(lan ? 9564 : 9514);
    if (FAILED(node->SetNetworkNumber(typed.c_str())))
        return refuse(lan ? 9563 : 9513);
    return 0;
}

HRESULT CIPXD::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(m_kind == kLayer3Lan ? 6504 : 6530);
    return S_OK;
}

HRESULT CIPXD::GetName(CString& name)
{
    if (m_kind != kLayer3Lan)
        return E_FAIL;
    name = widgetry::LoadText(6550);
    return S_OK;
}

HRESULT CIPXD::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    return stagenet::StreamAddressing(msg, param, m_kind, {});
}
