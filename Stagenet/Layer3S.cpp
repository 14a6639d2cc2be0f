/*
 * Turns a connection, given as kind, interface index and layer 2 index, into child states with
 * filled-in pages. SetContext drives it: it stores the three values, finds the node, may preset
 * the IP data of a new LAN, and calls BuildPage once for IP and once for IPX when the node has
 * that layer. BuildPage finds or adds the child, gets or creates its page, sets the texts and
 * pictures and hands the page over through ITLLayer3Page. The children reach the same connection
 * later through GetLayer2Node, so the indexes must be stored before any child is built.
 */
#include "Stagenet/Layer3S.h"

#include "Devstore/CurrentConnection.h"
#include "Devstore/GUISetting.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Localsys/HostPC.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IPNetwork.h"
#include "Stagenet/AddressTopic.h"
#include "Stagenet/AddressingRecord.h"
#include "Stagenet/ConnectionFacts.h"
#include "Stagenet/IPAddressTopic.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

#include <cstdlib>
#include <string>

namespace {

// The child of that registered name (compared case-blind); null when none.
ITLState* ChildNamed(ITLState* parent, const char* name)
{
    // A failed count leaves 0, so the loop does not run and the answer is null, the same as for no
    // match.
    int count = 0;
    parent->get_ChildCount(&count);
    for (int i = 0; i < count; ++i) {
        ITLState* child = nullptr;
        if (FAILED(parent->GetChildState(i, &child)) || !child)
            continue;
        BSTR text = nullptr;
        bool same = false;
        if (SUCCEEDED(child->get_StateName(&text)) && text) {
            same = strcasecmp(platform::BstrToUtf8(text).c_str(), name) == 0;
            SysFreeString(text);
        }
        if (same)
            return child;
    }
    return nullptr;
}

}  // namespace

HRESULT CLayer3S::GetLayer2Node(CLayer2Node** node)
{
    if (!node)
        return E_POINTER;
    *node = nullptr;
    // An unset context or a failed lookup is still S_OK with a null node: callers must test the
    // node, not just the result.
    if (m_interfaceIndex == -1 || m_layer2Index == -1)
        return S_OK;
    CRouterData* data = nullptr;
    CInterface* iface = nullptr;
    if (FAILED(GetRouterData(data)) || !data || FAILED(data->GetInterface(m_interfaceIndex, &iface)) || !iface)
        return S_OK;
    iface->GetLayer2Node(m_layer2Index, node);
    return S_OK;
}

HRESULT CLayer3S::GetName(CString& name)
{
    if (m_kind == kLayer3Lan)
        return E_FAIL;
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return E_POINTER;
    // The connection comes from the published state data here, not from the stored indexes.
    if (stagenet::NatServiceOf(*data, stagenet::PublishedConnection(GetStateInterface())))
        return E_FAIL;
    name = widgetry::LoadText(6551);
    return S_OK;
}

HRESULT CLayer3S::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    return stagenet::StreamAddressing(msg, param, m_kind, {&m_interfaceIndex, &m_layer2Index});
}

HRESULT CLayer3S::SetContext(DWORD kind, int interfaceIndex, int layer2Index)
{
    m_kind = kind;
    m_interfaceIndex = interfaceIndex;
    m_layer2Index = layer2Index;
    // An index of -1 clears the context: the values are stored, but no page is built and children
    // already added stay.
    if (interfaceIndex == -1 || layer2Index == -1)
        return S_OK;
    CRouterData* data = nullptr;
    HRESULT hr = S_OK;
    if (FAILED(GetRouterData(data)) || !data)
        return E_POINTER;
    CInterface* iface = nullptr;
    CLayer2Node* node = nullptr;
    // A success that yields no pointer is turned into E_FAIL, so the caller cannot take it for a
    // finished setup.
    if (FAILED(hr = data->GetInterface(interfaceIndex, &iface)) || !iface)
        return FAILED(hr) ? hr : E_FAIL;
    if (FAILED(hr = iface->GetLayer2Node(layer2Index, &node)) || !node)
        return FAILED(hr) ? hr : E_FAIL;

    if (auto* ip = dynamic_cast<CIPNode*>(stagenet::Layer3Of(node, LAYER_3_IP))) {
        CString note;
        // Has to be asked before BuildPage adds the child. A later SetContext then finds IPD
        // present and leaves the node's address as it is, instead of presetting it again.
        const bool isNew = !ChildNamed(GetStateInterface(), "SetupLayer3\\IPD");
        if (isNew && kind == kLayer3Lan) {
            CCurrentConnection* connection = nullptr;
            if (FAILED(hr = data->GetCurrentConnection(&connection)))
                return hr;
            CInterface* through = nullptr;
            int throughNumber = -1, discovered = 0;
            if (connection) {
                connection->GetConnectedInterface(&through);
                connection->GetDiscovered(&discovered);
            }
            if (through)
                through->GetInterfaceNumber(&throughNumber);
            // The connected interface's number against this context's interface (the index).
            if (through && throughNumber == interfaceIndex && discovered) {
                // The PC is connected through this very interface, so the address in use now
                // becomes the node's address, with the PC's own subnet mask.
                note = widgetry::LoadText(6527);
                char address[32] = {};
                connection->GetCurrentIPAddress(address, sizeof address);
                CHostPC* host = nullptr;
                if (FAILED(hr = CHostPC::Instance(&host)))
                    return hr;
                CIPAddress mask;
                if (host && FAILED(hr = host->GetSubnetMask(&mask)))
                    return hr;
                CIPNetwork network;
                int valid = 0;
                std::string useMask = mask.GetText().Str();
                if (FAILED(network.SetIpNetwork(address, useMask.c_str())) || FAILED(network.IsValid(&valid)) || !valid)
                    useMask = CIPAddress(address).GetClassMask().GetText().Str();
                ip->SetIPNetwork(address, useMask.c_str());
                CGUISetting* setting = nullptr;
                if (SUCCEEDED(data->GetGUISetting("RouterConnectionType", &setting)) && setting) {
                    char value[302] = {};
                    if (FAILED(hr = setting->GetValue(value, sizeof value)))
                        return hr;
                    // The value "0" turns the DHCP server on and "2" turns it off. Text that does
                    // not start with a number also reads as 0 and turns it on; without the setting
                    // the node is left alone.
                    ip->SetDHCPServerEnabled(std::atoi(value) == 0 ? 1 : 0);
                }
            }
        }
        if (FAILED(hr = BuildPage(iface, node, LAYER_3_IP, note)))
            return hr;
    }
    if (stagenet::Layer3Of(node, LAYER_3_IPX)) {
        if (FAILED(hr = BuildPage(iface, node, LAYER_3_IPX, CString())))
            return hr;
    }
    return S_OK;
}

HRESULT CLayer3S::BuildPage(CInterface* iface, CLayer2Node* node, int layer, const CString& note)
{
    const bool ipPage = layer == LAYER_3_IP;
    const char* name = ipPage ? "SetupLayer3\\IPD" : "SetupLayer3\\IPXD";
    ITLState* child = ChildNamed(GetStateInterface(), name);
    HRESULT hr = S_OK;
    if (!child) {
        // Widens the name character by character, which is enough because both names are plain
        // ASCII.
        std::u16string wide(name, name + std::char_traits<char>::length(name));
        if (FAILED(hr = AddChildState(wide.c_str(), &child, INIT_NEW)) || !child)
            return FAILED(hr) ? hr : E_FAIL;
    }
    ITLLayer3Page* pageState = nullptr;
    hr = child->QueryInterface(IID_ITLLayer3Page, reinterpret_cast<void**>(&pageState));
    // From here on pageState holds a reference, and every way out has to release it.
    if (hr != S_OK || !pageState)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    CWizardTopic* page = nullptr;
    pageState->GetPage(&page);
    // A page the child already keeps is used again and only gets new texts; CreatePage runs on the
    // first call alone.
    if (!page && FAILED(hr = pageState->CreatePage(m_kind, &page))) {
        pageState->Release();
        return hr;
    }
    CRouterData* data = nullptr;
    GetRouterData(data);
    const bool lan = m_kind == kLayer3Lan;
    // Without router data side stays 0 and the page gets the texts and picture of the first
    // interface.
    int count = 0, side = 0;
    if (data) {
        if (lan) {
            data->get_NumberOfLANInterfaces(&count);
            data->GetLANSideInterfaceIndex(iface, &side);
        } else {
            data->get_NumberOfWANInterfaces(&count);
            data->GetWANSideInterfaceIndex(iface, &side);
        }
    }
    const bool provider = stagenet::IsProvider(stagenet::DestinationOf(node));
    if (auto* topic = dynamic_cast<CAddressTopic*>(page)) {
        if (lan) {
            // The LAN caption carries the side index, while prompt and panel only tell index 0
            // from the rest. On side 1 an IP page gets "1" in its caption, prompt 6525 and panel
            // 2412.
            topic->SetCaption(widgetry::FillText(widgetry::LoadText(2801), {std::to_string(side)}));
            if (ipPage) {
                topic->SetPrompt(widgetry::LoadText(side == 0 ? 6523 : 6525));
                topic->SetBackPanel(side == 0 ? 2410 : 2412);
            } else {
                topic->SetPrompt(widgetry::LoadText(side == 0 ? 6524 : 6526));
                topic->SetBackPanel(side == 0 ? 2411 : 2406);
            }
        } else if (ipPage) {
            // On a WAN the destination picks the words and the side picks the panel: a provider
            // connection on side 0 gets 6521, 6528 and 2413.
            topic->SetCaption(widgetry::LoadText(provider ? 6521 : 6539));
            topic->SetPrompt(widgetry::LoadText(provider ? 6528 : 6538));
            topic->SetBackPanel(side == 0 ? 2413 : 2408);
        } else {
            topic->SetCaption(widgetry::LoadText(6522));
            topic->SetPrompt(widgetry::LoadText(6529));
            topic->SetBackPanel(side == 0 ? 2407 : 2409);
        }
    }
    if (auto* ip = dynamic_cast<CIPAddressTopic*>(page))
        ip->SetNote(note);
    // Comes last, because it makes the child adopt the page together with the kind.
    hr = pageState->SetPage(m_kind, page);
    pageState->Release();
    return hr;
}
