/*
 * Configures, tests and refreshes a cable-modem interface by sending show commands and picking
 * values out of the printed replies. Configure and Test both read the DHCP lease through
 * ReadLease, one to announce its network, the other to store it in the model; Test and KeepCurrent
 * both go through ParseMACState. On a router, Configure has to take the session out of
 * configuration mode for the lease and back into it before the interface text is sent.
 */
#include "Cmdengine/QorvCableInterface.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/Qorv.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvParser.h"
#include "Cmdengine/QorvText.h"
#include "Devstore/CableInterface.h"
#include "Devstore/IPNode.h"
#include "Devstore/Layer2Node.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/Clock.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr DWORD kShowReply = 32768;
constexpr DWORD kConfigReply = 1024;
// The modem needs this long after the interface was left before its lease can be read.
constexpr DWORD kModemWaitMs = 40000;

// A lease can be found without a usable address, so the callers judge found and address
// separately.
struct Lease {
    bool found = false;    // a lease line with "Temp IP"
    std::string address;   // may be empty or not an address
    std::string mask;      // empty when the router printed none
};

// "Temp IP addr: 24.128.10.37  for peer on Interface: cable-modem0" and the mask's line.
Lease ReadLease(const char* reply)
{
    Lease lease;
    const CString line = CQorvParser::GetLine(reply, "able", 1);
    const std::string_view l = line.View();
    const size_t at = l.find("Temp IP");
    if (at == std::string_view::npos)
        return lease;
    lease.found = true;
    constexpr size_t kAddressOffset = 14;  // "Temp IP addr: "
    if (at + kAddressOffset < l.size()) {
        const std::string_view rest = l.substr(at + kAddressOffset);
        lease.address = std::string(rest.substr(0, rest.find(' ')));
    }
    const CString maskLine = CQorvParser::GetLine(reply, "sub net mask", 1);
    bool found = false;
    const std::string_view mask = cmdengine::TrimBlanks(cmdengine::ValueAfter(maskLine.View(), ":", "\r\n", &found));
    if (found)
        lease.mask = std::string(mask);
    return lease;
}

} // namespace

CQorvCableInterface::~CQorvCableInterface() = default;

HRESULT CQorvCableInterface::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    if (!m_pInterface)
        return E_POINTER;
    DWORD device = 0;
    HRESULT hr = target->GetDeviceType(&device);
    if (FAILED(hr))
        return hr;
    // a file has no lease to ask for
    if (device == DEVICE_TYPE_ROUTER) {
        std::vector<char> reply(kShowReply, '\0');
        {
            CConnectionLock hold(target);
            // from any configuration mode to the privileged prompt
            if ((hr = target->Send("end\r\n", reply.data(), kShowReply)) != S_OK)
                return FAILED(hr) ? hr : E_FAIL;
        }
        // The wait lies between two locks, so the connection is free for others during these 40
        // seconds.
        Sleep(kModemWaitMs);
        {
            CConnectionLock hold(target);
            // Emptying the buffer keeps the answer to "end" from being read as a lease if nothing
            // new is written.
            reply[0] = '\0';
            // Any code but S_OK counts as a failure, and a success code such as S_FALSE becomes
            // E_FAIL, so that callers testing with FAILED stop as well.
            if ((hr = target->Send("show dhcp lease\r\n", reply.data(), kShowReply)) != S_OK)
                return FAILED(hr) ? hr : E_FAIL;
        }
        const Lease lease = ReadLease(reply.data());
        CConnectionLock hold(target);
        if (lease.found) {
            const bool announce = !lease.address.empty() && lease.address != "0.0.0.0";
            if (announce && FAILED(CheckAddressArgument(lease.address.c_str())))
                return E_INVALIDARG;
            char answer[kConfigReply] = "";
            if (SUCCEEDED(target->Send("config terminal\r\n", answer, sizeof answer)) && announce) {
                // The codes of this send and the next are dropped, so a failed announcement does
                // not stop the run.
                target->Send(("ip routing\r\nrouter rip\r\nnetwork " + lease.address + "\r\n").c_str(), answer,
                             sizeof answer);
                // The first exit leaves the RIP section, the second leaves configuration mode;
                // GoToState below enters it again when there is a session.
                target->Send("exit\r\nexit\r\n", answer, sizeof answer);
            }
        }
        // the interface text is typed in configuration mode
        if (m_pSession && FAILED(hr = m_pSession->GoToState(request, root, target, QORV_STATE_CONFIG)))
            return hr;
    }

    int number = 0, slot = -1;
    if ((hr = ReadNumbering(&number, &slot)) != S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    {
        // The lock spans the interface line and everything sent inside it: the connections' and
        // services' commands apply to the interface entered last, and another sender's line in
        // between could change that.
        CConnectionLock hold(target);
        CString text = "interface " + Numbered("cable-modem ", number, slot) + "\r\n";
        if (request->IsShutdown(0))
            return E_ABORT;
        int keepAlive = 0, nodes = 0;
        if (FAILED(hr = m_pInterface->GetKeepAlive(&keepAlive)) || FAILED(hr = m_pInterface->GetNumberOfLayer2Nodes(&nodes)))
            return hr;
        text += keepAlive ? " keepalive\r\n" : " no keepalive\r\n";
        // An interface without a connection in the model is shut down.
        text += nodes > 0 ? " no shutdown\r\n" : " shutdown\r\n";
        char reply[kConfigReply] = "";
        if (FAILED(hr = target->Send(text, reply, sizeof reply)) ||
            FAILED(hr = ConfigureLayer2Nodes(request, root, target, -1)) ||
            FAILED(hr = ConfigureServices(request, root, target)))
            return hr;
    }
    if (request->IsShutdown(0))
        return E_ABORT;
    Notify("Cmdengine/QorvCableInterface", MT_QORV_CABLE_INTERFACE_CONFIGURED, reinterpret_cast<LPARAM>(m_pInterface));
    return S_OK;
}

HRESULT CQorvCableInterface::Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (!m_pInterface)
        return E_POINTER;
    std::vector<char> reply(kShowReply, '\0');
    HRESULT hr;
    {
        CConnectionLock hold(target);
        if ((hr = target->Send("show dhcp lease\r\n", reply.data(), kShowReply)) != S_OK)
            return FAILED(hr) ? hr : E_FAIL;
    }
    const Lease lease = ReadLease(reply.data());
    if (lease.found) {
        CLayer2Node* node = nullptr;
        CLayer3Node* leaf = nullptr;
        // The lease belongs in the IP node below the Ethernet connection; if either is missing,
        // the test ends with E_FAIL. A null leaf makes the cast below null, so one check covers
        // both cases.
        if (FAILED(hr = m_pInterface->GetLayer2Node(&node, LAYER_2_ETHERNET, nullptr)))
            return hr;
        if (!node)
            return E_FAIL;
        if (FAILED(hr = node->GetLayer3Node(&leaf, LAYER_3_IP)))
            return hr;
        auto* ip = dynamic_cast<CIPNode*>(leaf);
        if (!ip)
            return E_FAIL;
        // only a whole lease (address and the mask the router printed) is stored
        if (SUCCEEDED(CheckAddressArgument(lease.address.c_str())) && SUCCEEDED(CheckMaskArgument(lease.mask.c_str())) &&
            FAILED(hr = ip->SetIPNetwork(lease.address.c_str(), lease.mask.c_str())))
            return hr;
    }
    // Without a lease, or with one that fails the checks, the node keeps its values and the MAC
    // state alone decides the result.
    return ParseMACState(request, root, target);
}

HRESULT CQorvCableInterface::KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    HRESULT hr = ParseMACState(request, root, target);
    if (FAILED(hr))
        return hr;
    if (request->IsShutdown(0))
        return E_ABORT;
    int number = 0, slot = -1;
    if ((hr = ReadNumbering(&number, &slot)) != S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    if ((hr = RefreshStatus(request, root, target, "show interface " + Numbered("cable-modem ", number, slot) + "\r\n")) !=
        S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    return TestLayer2Nodes(request, root, target);
}

HRESULT CQorvCableInterface::ParseMACState(CAsyncObject* request, CRouterData*, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    // A null interface fails this cast too, so KeepCurrent need not check for it.
    auto* cable = dynamic_cast<CCableInterface*>(m_pInterface);
    if (!cable)
        return E_FAIL;
    int number = 0;
    HRESULT hr = cable->GetInterfaceNumber(&number);
    if (hr != S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    if (number < 0)
        return E_INVALIDARG;
    CString show;
    show.Format("show controller cable %d\r\n", number);
    std::vector<char> reply(kShowReply, '\0');
    if (request->IsShutdown(0))
        return E_ABORT;
    {
        CConnectionLock hold(target);
        if ((hr = target->Send(show, reply.data(), kShowReply)) != S_OK)
            return FAILED(hr) ? hr : E_FAIL;
    }
    int state = 0;
    // The names are tried in the enumeration's order, and the search ends at the first nonzero
    // state whose text occurs anywhere in the reply; zero stands for no match.
    for (int s = MAC_STATE_UNKNOWN; s <= MAC_STATE_MAINTENANCE && !state; ++s)
        if (std::strstr(reply.data(), MacStateText(static_cast<MAC_STATE>(s))))
            state = s;
    if (!state)
        return E_FAIL;

    if (request->IsShutdown(0))
        return E_ABORT;
    show.Format("show controller cable %d mac reset\r\n", number);
    reply[0] = '\0';
    {
        CConnectionLock hold(target);
        if ((hr = target->Send(show, reply.data(), kShowReply)) != S_OK)
            return FAILED(hr) ? hr : E_FAIL;
    }
    // The reason is looked for in this one line, not in the whole reply. When no text matches,
    // MAC_STATE_ERROR_NONE is stored and replaces an earlier reason.
    const CString last = CQorvParser::GetLine(reply.data(), ".", -1);
    int reason = MAC_STATE_ERROR_NONE;
    for (int e = ALL_FREQUENCIES_SEARCHED; e <= MIB_OBJECT_PROCESS_WATCHDOG && reason == MAC_STATE_ERROR_NONE; ++e)
        if (last.Find(MacStateErrorText(static_cast<MAC_STATE_ERROR>(e))) >= 0)
            reason = e;
    // Both values are stored only after both replies were read, so a failed exchange leaves the
    // model's MAC state as it was.
    if (FAILED(hr = cable->SetMACState(static_cast<MAC_STATE>(state))) ||
        FAILED(hr = cable->SetMACStateError(static_cast<MAC_STATE_ERROR>(reason))))
        return hr;
    return S_OK;
}
