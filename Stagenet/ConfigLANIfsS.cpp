#include "Stagenet/ConfigLANIfsS.h"

#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Stagenet/ConnectionFacts.h"
#include "Stagenet/Layer3Interfaces.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

#include <strings.h>

namespace {

// The interface's Ethernet node, added when missing.
HRESULT EthernetNode(CInterface* iface, CLayer2Node** node)
{
    *node = nullptr;
    int count = 0;
    HRESULT hr = iface->GetNumberOfLayer2Nodes(&count);
    if (FAILED(hr))
        return hr;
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
    return FAILED(hr) ? hr : (*node ? S_OK : E_FAIL);
}

INTERFACE_TYPE TypeOf(CInterface* iface)
{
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
        const bool onDmz = dmz >= 0 && number == dmz;
        if (FAILED(hr = stagenet::WantLayer3(node, LAYER_3_IP, ip)) ||
            FAILED(hr = stagenet::WantLayer3(node, LAYER_3_IPX, ipx && !onDmz)) ||
            FAILED(hr = stagenet::WantLayer3(node, LAYER_3_APPLETALK, appleTalk)))
            return hr;
    }
    return S_OK;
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
    if (count > 0)
        return 0;
    CInterface* bri = nullptr;
    if (SUCCEEDED(data->GetInterface(&bri, INTERFACE_BRI, -1, -1)) && bri) {
        ITLState* child = nullptr;
        if (FAILED(hr = AddChildState(u"SetupLayer3\\CostControl", &child, INIT_NEW)))
            return hr;
    }
    int interfaces = 0;
    data->GetNumberOfInterfaces(&interfaces);
    hr = 0;
    for (int i = 0; i < interfaces; ++i) {
        CInterface* iface = nullptr;
        if (FAILED(data->GetInterface(i, &iface)) || !iface || TypeOf(iface) != INTERFACE_ETHERNET)
            continue;
        CLayer2Node* node = nullptr;
        if (FAILED(hr = EthernetNode(iface, &node)))
            return hr;
        ITLState* child = nullptr;
        if (FAILED(hr = AddChildState(u"SetupLayer3\\Layer3S", &child, INIT_NEW)) || !child)
            return FAILED(hr) ? hr : E_FAIL;
        ITLStateContext* context = nullptr;
        if (FAILED(hr = child->QueryInterface(IID_ITLStateContext, reinterpret_cast<void**>(&context))))
            return hr;
        hr = context->SetContext(kLayer3Lan, i, 0);
        context->Release();
    }
    return hr;
}

HRESULT CConfigLANIfsS::OnEnterState(DWORD flags, ITLState** next)
{
    if (flags & TRANSITION_FORWARD)
        return Rebuild();
    int count = 0;
    get_ChildCount(&count);
    return count == 0 ? 1 : 0;
}

HRESULT CConfigLANIfsS::OnMessage(DWORD group, DWORD msg, LPARAM param)
{
    if (msg == MT_MODEL_BROADCAST_ROUTER_CONNECTED) {
        Rebuild();
        return 0;
    }
    if (msg == MT_STATE_REBUILD) {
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
