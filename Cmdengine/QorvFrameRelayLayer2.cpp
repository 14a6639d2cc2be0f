/*
 * Writes a Frame Relay circuit's DLCI and the backup lines to the router, and checks the circuit
 * by polling the router's show commands. Configure sends the DLCI line first and then hands over
 * to ConfigureBackup, so a shutdown between the two leaves the first line sent. Test samples the
 * line protocol into the interface's status and then judges the circuit itself, keeping the
 * verdict in the node's DLCI-valid flag. Both methods take the number through CheckedDLCI, and
 * each exchange written here holds its own CConnectionLock.
 */
#include "Cmdengine/QorvFrameRelayLayer2.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvSerialLink.h"
#include "Cmdengine/QorvServiceText.h"
#include "Cmdengine/RequestWait.h"
#include "Devstore/FrameRelayNode.h"
#include "Devstore/Interface.h"
#include "Parcelo/AsyncObject.h"
#include "Parcelo/MessageTarget.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kSource = "Cmdengine/QorvFrameRelayLayer2";
constexpr DWORD kWaitMs = 10000;

// An out-of-range number comes back as a failure here, before it can be put into a command.
HRESULT CheckedDLCI(CFrameRelayNode* node, int* dlci)
{
    const HRESULT hr = node->GetDLCI(dlci);
    if (FAILED(hr))
        return hr;
    return CheckNumberArgument(*dlci, CFrameRelayNode::kMinDLCI, CFrameRelayNode::kMaxDLCI);
}

} // namespace

CQorvFrameRelayLayer2::~CQorvFrameRelayLayer2() = default;

HRESULT CQorvFrameRelayLayer2::KeepCurrent(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvFrameRelayLayer2::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* node = dynamic_cast<CFrameRelayNode*>(m_pNode);
    if (!node)
        return E_FAIL;
    int dlci = 0;
    HRESULT hr = CheckedDLCI(node, &dlci);
    if (FAILED(hr))
        return hr;
    CString text;
    text.Format(" frame-relay interface-dlci %d\r\n", dlci);
    {
        CConnectionLock hold(target);
        char reply[1024] = "";
        hr = target->Send(text, reply, sizeof reply);
    }
    if (FAILED(hr))
        return hr;
    if (request->IsShutdown(0))
        return E_ABORT;
    if (FAILED(hr = ConfigureBackup(request, root, target)))
        return hr;
    CMessageTarget::SendMessageEx(kSource, __LINE__, MT_QORV_FRAME_RELAY_NODE_CONFIGURED,
                                  reinterpret_cast<LPARAM>(m_pNode), m_dwGroup);
    return S_OK;
}

HRESULT CQorvFrameRelayLayer2::Test(CAsyncObject* request, CRouterData*, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    CMessageTarget::SendMessageEx(kSource, __LINE__, MT_QORV_VERIFYING_FR_ENCAPSULATION, 0, 0);
    auto* node = dynamic_cast<CFrameRelayNode*>(m_pNode);
    if (!node)
        return E_FAIL;
    CInterface* itf = nullptr;
    HRESULT hr = node->GetParent(&itf);
    if (FAILED(hr))
        return hr;
    if (!itf)
        return E_FAIL;
    // Cleared before the first reading, so a test that ends early from here on, by an error, a
    // cancellation or a down interface, leaves the DLCI marked not valid.
    node->SetDLCIValid(0);
    INTERFACE_STATUS status = static_cast<INTERFACE_STATUS>(0);
    if (FAILED(hr = itf->GetInterfaceStatus(&status)))
        return hr;
    if (status == INTERFACE_STATUS_DOWN)
        return S_OK;
    std::string name;
    if (FAILED(hr = cmdengine::InterfaceName(itf, &name)))
        return hr;
    const CString show = "show interface " + name + "\r\n";

    std::vector<char> reply(32768, '\0');
    // Three readings, each after a wait of kWaitMs, take about 30 seconds. Each overwrites the
    // interface's status, so the last one stands, and a line that reads down does not stop the
    // circuit check below.
    for (int pass = 0; pass < 3; ++pass) {
        if (cmdengine::WaitOnRequest(request, kWaitMs))
            return E_ABORT;
        {
            CConnectionLock hold(target);
            if (FAILED(hr = target->MultiSend(show, reply.data(), static_cast<DWORD>(reply.size()))))
                return hr;
        }
        itf->SetInterfaceStatus(cmdengine::ReadLineProtocol(reply.data()));
    }

    int dlci = 0;
    if (FAILED(hr = CheckedDLCI(node, &dlci)))
        return hr;
    CMessageTarget::SendMessageEx(kSource, __LINE__, MT_QORV_VERIFYING_FR_DLCI, 0, 0);
    CString circuit;
    circuit.Format("show frame-relay pvc %d\r\n", dlci);
    // The circuit must read active twice, one wait apart: active on pass 1 leads only to the wait,
    // active on pass 2 sets the flag to 1. A reply without the active text on either pass sets 0
    // and ends the test.
    for (int pass = 1; pass <= 2; ++pass) {
        char answer[4096] = "";
        {
            CConnectionLock hold(target);
            if (FAILED(hr = target->Send(circuit, answer, sizeof answer)))
                return hr;
        }
        if (!std::strstr(answer, "PVC STATUS = ACTIVE")) {
            node->SetDLCIValid(0);
            break;
        }
        if (pass == 2) {
            node->SetDLCIValid(1);
            break;
        }
        if (cmdengine::WaitOnRequest(request, kWaitMs))
            return E_ABORT;
    }
    return S_OK;
}
