/*
 * Keeps one addressing state per Ethernet interface of the router data, after a cost-control page
 * when there is a BRI interface. Rebuild removes the children, sets the LAN protocols from the
 * other interfaces and adds the children anew; Reattach keeps them if they still fit the router
 * data. Both end in SetContexts, which ties children to interfaces by position, so the order in
 * which children are added must match the order of the indexes from Wanted. Entering the state and
 * two messages start this work.
 */
#include "Stagenet/ConfigLANIfsS.h"

#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Stagenet/ConnectionFacts.h"
#include "Stagenet/Layer3Interfaces.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateText.h"
#include "Wizcore/StateTypes.h"

#include <string>
#include <strings.h>
#include <vector>

namespace {

// The interface's Ethernet node, added when missing.
HRESULT EthernetNode(CInterface* iface, CLayer2Node** node)
{
    *node = nullptr;
    int count = 0;
    HRESULT hr = iface->GetNumberOfLayer2Nodes(&count);
    if (FAILED(hr))
        return hr;
    // The first Ethernet node found is taken, so calling this again does not add a second one.
    for (int i = 0; i < count; ++i) {
        CLayer2Node* candidate = nullptr;
        LAYER_2_TYPE type = LAYER_2_UNKNOWN;
        if (SUCCEEDED(iface->GetLayer2Node(i, &candidate)) && candidate && SUCCEEDED(candidate->GetType(&type)) &&
            type == LAYER_2_ETHERNET) {
            *node = candidate;
            return S_OK;
        }
    }
    hr = iface->AddLayer2Node(LAYER_2_ETHERNET, node);
    // Success without a node is turned into E_FAIL, so callers may use the node whenever the call
    // succeeds.
    return FAILED(hr) ? hr : (*node ? S_OK : E_FAIL);
}

INTERFACE_TYPE TypeOf(CInterface* iface)
{
    // Stays unknown if GetType fails; such an interface counts as not Ethernet below.
    INTERFACE_TYPE type = INTERFACE_UNKNOWN;
    iface->GetType(&type);
    return type;
}

}  // namespace

void CConfigLANIfsS::RemoveChildren()
{
    ITLStateMachine* machine = StateMachine();
    int count = 0;
    get_ChildCount(&count);
    // Goes from the last child to the first, so a removal does not shift the indexes still to
    // come. It stops at the first failure and leaves the rest in place.
    for (int i = count - 1; i >= 0 && machine; --i) {
        ITLState* child = nullptr;
        if (FAILED(GetChildState(i, &child)) || !child || FAILED(machine->RemoveState(child)))
            return;
    }
}

HRESULT CConfigLANIfsS::ApplyProtocols(CRouterData& data)
{
    int interfaces = 0;
    HRESULT hr = data.GetNumberOfInterfaces(&interfaces);
    if (FAILED(hr))
        return hr;
    // A protocol is wanted on the LANs as soon as one layer-2 node of a non-Ethernet interface
    // carries it. The flags can only go from false to true during the loop.
    bool ip = false, ipx = false, appleTalk = false;
    for (int i = 0; i < interfaces; ++i) {
        CInterface* iface = nullptr;
        if (FAILED(data.GetInterface(i, &iface)) || !iface || TypeOf(iface) == INTERFACE_ETHERNET)
            continue;
        int nodes = 0;
        iface->GetNumberOfLayer2Nodes(&nodes);
        for (int n = 0; n < nodes; ++n) {
            CLayer2Node* node = nullptr;
            if (FAILED(iface->GetLayer2Node(n, &node)) || !node)
                continue;
            ip = ip || stagenet::Layer3Of(node, LAYER_3_IP);
            ipx = ipx || stagenet::Layer3Of(node, LAYER_3_IPX);
            appleTalk = appleTalk || stagenet::Layer3Of(node, LAYER_3_APPLETALK);
        }
    }
    int wans = 0;
    data.get_NumberOfWANInterfaces(&wans);
    // Without a WAN there is no connection to take protocols from, so the LANs get IP.
    if (wans == 0)
        ip = true;
    const int dmz = stagenet::DmzInterfaceNumber(data);
    for (int i = 0; i < interfaces; ++i) {
        CInterface* iface = nullptr;
        if (FAILED(data.GetInterface(i, &iface)) || !iface || TypeOf(iface) != INTERFACE_ETHERNET)
            continue;
        CLayer2Node* node = nullptr;
        if (FAILED(hr = EthernetNode(iface, &node)))
            return hr;
        int number = -1;
        iface->GetInterfaceNumber(&number);
        // Testing dmz >= 0 first keeps an unread interface number of -1 from matching a DMZ number
        // of -1.
        const bool onDmz = dmz >= 0 && number == dmz;
        // Passes the wish on whether it is true or false. With IP and IPX on the WAN and the DMZ
        // on interface 1, Ethernet 0 is asked for both and Ethernet 1 for IP alone.
        if (FAILED(hr = stagenet::WantLayer3(node, LAYER_3_IP, ip)) ||
            FAILED(hr = stagenet::WantLayer3(node, LAYER_3_IPX, ipx && !onDmz)) ||
            FAILED(hr = stagenet::WantLayer3(node, LAYER_3_APPLETALK, appleTalk)))
            return hr;
    }
    return S_OK;
}

// The children a rebuild makes: the cost-control page with a BRI interface, then one addressing
// state per Ethernet interface (their interface indexes).
void CConfigLANIfsS::Wanted(CRouterData& data, bool& costControl, std::vector<int>& ethernets)
{
    CInterface* bri = nullptr;
    costControl = SUCCEEDED(data.GetInterface(&bri, INTERFACE_BRI, -1, -1)) && bri;
    ethernets.clear();
    int interfaces = 0;
    data.GetNumberOfInterfaces(&interfaces);
    for (int i = 0; i < interfaces; ++i) {
        CInterface* iface = nullptr;
        if (SUCCEEDED(data.GetInterface(i, &iface)) && iface && TypeOf(iface) == INTERFACE_ETHERNET)
            ethernets.push_back(i);
    }
}

// first is the position of the first addressing child. With first = 1 and ethernets {0, 2}, child
// 1 gets interface 0 and child 2 gets interface 2, both with layer-2 index 0.
HRESULT CConfigLANIfsS::SetContexts(CRouterData& data, const std::vector<int>& ethernets, size_t first)
{
    HRESULT hr = 0;
    for (size_t k = 0; k < ethernets.size(); ++k) {
        CInterface* iface = nullptr;
        CLayer2Node* node = nullptr;
        if (FAILED(hr = data.GetInterface(ethernets[k], &iface)) || !iface ||
            FAILED(hr = EthernetNode(iface, &node)))
            return FAILED(hr) ? hr : E_FAIL;
        ITLState* child = nullptr;
        if (FAILED(hr = GetChildState(static_cast<int>(first + k), &child)) || !child)
            return FAILED(hr) ? hr : E_FAIL;
        ITLStateContext* context = nullptr;
        if (FAILED(hr = child->QueryInterface(IID_ITLStateContext, reinterpret_cast<void**>(&context))))
            return hr;
        hr = context->SetContext(kLayer3Lan, ethernets[k], 0);
        // Released before the result is checked, so the failure path gives the reference back too.
        context->Release();
        if (FAILED(hr))
            return hr;
    }
    return hr;
}

HRESULT CConfigLANIfsS::Rebuild()
{
    RemoveChildren();
    CRouterData* data = nullptr;
    HRESULT hr = S_OK;
    if (FAILED(GetRouterData(data)) || !data)
        return E_POINTER;
    if (FAILED(hr = ApplyProtocols(*data)))
        return hr;
    int count = 0;
    get_ChildCount(&count);
    // Children are left when a removal failed. Adding more would double them and upset the
    // positions, so the rebuild ends here.
    if (count > 0)
        return 0;
    bool costControl = false;
    std::vector<int> ethernets;
    Wanted(*data, costControl, ethernets);
    if (costControl && FAILED(hr = AddChildState(u"SetupLayer3\\CostControl", nullptr, INIT_NEW)))
        return hr;
    for (size_t k = 0; k < ethernets.size(); ++k) {
        ITLState* child = nullptr;
        if (FAILED(hr = AddChildState(u"SetupLayer3\\Layer3S", &child, INIT_NEW)) || !child)
            return FAILED(hr) ? hr : E_FAIL;
    }
    // The cost-control page, when present, takes position 0 and moves the addressing states up by
    // one.
    return SetContexts(*data, ethernets, costControl ? 1 : 0);
}

HRESULT CConfigLANIfsS::Reattach()
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return E_POINTER;
    bool costControl = false;
    std::vector<int> ethernets;
    Wanted(*data, costControl, ethernets);
    std::vector<std::string> wanted;
    if (costControl)
        wanted.push_back("SetupLayer3\\CostControl");
    // A BRI and two Ethernet interfaces give the cost-control name followed by two equal Layer3S
    // names.
    wanted.insert(wanted.end(), ethernets.size(), "SetupLayer3\\Layer3S");
    int count = 0;
    get_ChildCount(&count);
    bool same = static_cast<size_t>(count) == wanted.size();
    // Compares number, order and names without regard to case. Interface indexes are not compared;
    // children that match are simply given their current ones by SetContexts.
    for (int i = 0; same && i < count; ++i) {
        ITLState* child = nullptr;
        same = SUCCEEDED(GetChildState(i, &child)) && child &&
               strcasecmp(StateNameText(child).c_str(), wanted[static_cast<size_t>(i)].c_str()) == 0;
    }
    if (!same)
        return Rebuild();
    return SetContexts(*data, ethernets, costControl ? 1 : 0);
}

HRESULT CConfigLANIfsS::OnEnterState(DWORD flags, ITLState** next)
{
    int count = 0;
    get_ChildCount(&count);
    // A jump goes on to a child of this folder (a task-list entry, a resumed wizard's page): the
    // children stay, given their connections again. Any other forward entry builds them anew.
    if ((flags & TRANSITION_FORWARD) && !((flags & TRANSITION_JUMP) && count > 0))
        return Rebuild();
    // Reached without the forward flag, as a forward entry with no children has been rebuilt
    // above. Nothing is built here, and the answer is 1.
    if (count == 0)
        return 1;
    return Reattach();
}

HRESULT CConfigLANIfsS::OnMessage(DWORD group, DWORD msg, LPARAM param)
{
    // The router data may now describe other interfaces, so the children are built again. The
    // result of Rebuild is dropped and the message counts as handled.
    if (msg == MT_MODEL_BROADCAST_ROUTER_CONNECTED) {
        Rebuild();
        return 0;
    }
    if (msg == MT_STATE_REBUILD) {
        // A param other than 0 is answered as handled as well, but leaves the children as they
        // are.
        if (param == 0)
            Rebuild();
        return 0;
    }
    return 1;
}

HRESULT CConfigLANIfsS::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(6548);
    return S_OK;
}

HRESULT CConfigLANIfsS::GetName(CString& name)
{
    name = widgetry::LoadText(6548);
    return S_OK;
}
