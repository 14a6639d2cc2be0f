/*
 * Writes one interface's IPX network line into the router. Configure gathers the network number
 * and framing from its node, climbs through the layer 2 node to the interface for its kind, and
 * asks Encapsulation for the rest of the line. Reading and checking are finished before the
 * connection lock is taken, so a missing parent or a bad value sends nothing. KeepCurrent and Test
 * have no work here and answer S_OK.
 */
#include "Cmdengine/QorvIPXLayer3.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/QorvMessages.h"
#include "Devstore/IPXNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Parcelo/AsyncObject.h"
#include "Parcelo/MessageTarget.h"

namespace {

// An IPX network number: up to eight hexadecimal digits.
constexpr int kNetworkDigits = 8;

// The encapsulation part of the line by framing and interface kind; null for a framing value the
// router has no word for.
const char* Encapsulation(int framing, INTERFACE_TYPE type)
{
    const bool ethernet = type == INTERFACE_ETHERNET;
    const bool serial = type == INTERFACE_SERIAL;
    // A bare line end means the framing does not suit the interface kind: the network line still
    // goes out, only without encapsulation words. HDLC runs the other way round from the rest and
    // is dropped only on Ethernet. SAP framing on a serial interface, for example, gives just
    // "\r\n".
    switch (framing) {
    case 0:
    case IPX_FRAMING_UNKNOWN:
    case 8: return "\r\n";
    case IPX_FRAMING_ARPA: return ethernet ? "encapsulation arpa\r\n" : "\r\n";
    case IPX_FRAMING_HDLC: return ethernet ? "\r\n" : "encapsulation hdlc\r\n";
    case IPX_FRAMING_NOVELL_ETHER: return ethernet ? "encapsulation novell-ether\r\n" : "\r\n";
    case IPX_FRAMING_NOVELL_FDDI: return ethernet || serial ? "\r\n" : "encapsulation novell-fddi\r\n";
    case IPX_FRAMING_SAP: return ethernet ? "encapsulation sap\r\n" : "\r\n";
    case IPX_FRAMING_SNAP: return ethernet ? "encapsulation snap\r\n" : "\r\n";
    default: return nullptr;
    }
}

} // namespace

CQorvIPXLayer3::~CQorvIPXLayer3() = default;

HRESULT CQorvIPXLayer3::KeepCurrent(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvIPXLayer3::Test(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvIPXLayer3::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    // A null node and a node of another kind both end here, since the cast gives null for either.
    auto* ipx = dynamic_cast<CIPXNode*>(m_pNode);
    if (!ipx)
        return E_FAIL;
    char network[16] = "";
    IPX_FRAMING_TYPE framing = IPX_FRAMING_UNKNOWN;
    CLayer2Node* node = nullptr;
    CInterface* itf = nullptr;
    INTERFACE_TYPE type = INTERFACE_NONE;
    DWORD device = 0;
    HRESULT hr;
    if (FAILED(hr = ipx->GetNetworkNumber(network, sizeof network)) || FAILED(hr = ipx->GetFramingType(&framing)) ||
        FAILED(hr = m_pNode->GetParent(&node)))
        return hr;
    if (!node)
        return E_FAIL;
    if (FAILED(hr = node->GetParent(&itf)))
        return hr;
    if (!itf)
        return E_FAIL;
    if (FAILED(hr = itf->GetType(&type)) || FAILED(hr = target->GetDeviceType(&device)))
        return hr;
    CLayer3Node* ip = nullptr;
    // A failed lookup counts as "no IP" and does not end the call.
    const bool hasIP = SUCCEEDED(node->GetLayer3Node(&ip, LAYER_3_IP)) && ip;
    const char* encapsulation = Encapsulation(framing, type);
    if (!encapsulation)
        return E_FAIL;
    if (FAILED(CheckHexArgument(network, kNetworkDigits)))
        return E_INVALIDARG;

    char reply[1024] = "";
    CConnectionLock hold(target);
    // The send sits last in the condition, so it runs only for a basic-rate interface without IP
    // on a router; hr otherwise keeps its earlier success.
    if (type == INTERFACE_BRI && !hasIP && device == DEVICE_TYPE_ROUTER &&
        FAILED(hr = target->Send("no ip address negotiated \r\n", reply, sizeof reply)))
        return hr;
    CString text;
    // The encapsulation text brings the line end, so the format has none: network AA with ARPA
    // framing on Ethernet becomes " ipx network AA encapsulation arpa\r\n".
    text.Format(" ipx network %s %s", network, encapsulation);
    if (FAILED(hr = target->Send(text, reply, sizeof reply)))
        return hr;
    CMessageTarget::SendMessageEx("Cmdengine/QorvIPXLayer3", __LINE__, MT_QORV_IPX_NODE_CONFIGURED,
                                  reinterpret_cast<LPARAM>(m_pNode), m_dwGroup);
    return S_OK;
}
