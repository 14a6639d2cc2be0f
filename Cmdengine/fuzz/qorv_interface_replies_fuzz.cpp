// Router output into the interface and connection generators' readers: interface statistics
// and status, the Frame Relay and HDLC line checks, negotiated and leased addresses, the cable
// modem's MAC state. Every exchange answers with the input; no input may crash a reader, read
// out of bounds or put an unchecked value into a command.
#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvCableInterface.h"
#include "Cmdengine/QorvInterfaceFactory.h"
#include "Cmdengine/QorvLayer2.h"
#include "Cmdengine/QorvLayer2Factory.h"
#include "Cmdengine/QorvLayer3.h"
#include "Cmdengine/QorvLayer3Factory.h"
#include "Devstore/FrameRelayNode.h"
#include "Devstore/IPNode.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "FuzzModel.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/Clock.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A router whose every answer is the input; a command with a value the checks should have
// refused stops the run.
class ReplyTarget : public CCommandTarget {
public:
    explicit ReplyTarget(const std::string& reply) : m_reply(reply) {}
    // Both forms of Connect, and IsConnected below, succeed without opening anything, so a
    // generator that looks at the session first still gets as far as its reader.
    HRESULT Connect(int) override { return S_OK; }
    HRESULT Connect(const char*, int) override { return S_OK; }
    // The command is checked before the reply is filled in, so a bad value aborts at the exchange
    // that carries it. The bytes 0x15 and 0x1a pass the check as well as CR and LF, and the cast
    // to unsigned char keeps bytes from 0x80 up from counting as control characters where char is
    // signed.
    HRESULT Send(const char* command, char* reply, DWORD size) override
    {
        if (!command || !reply)
            return E_POINTER;
        // a command holds no "?" and no control character but its line ends
        for (const char* p = command; *p; ++p)
            if (*p == '?' || (static_cast<unsigned char>(*p) < 0x20 && *p != '\r' && *p != '\n' && *p != 0x15 &&
                              *p != 0x1a))
                std::abort();
        // The reply is cut to the caller's buffer and always terminated: with a size of 8, at most
        // 7 bytes of the input are copied and the NUL lands at index 7 or earlier. A size of 0
        // writes nothing, which also keeps size - 1 from wrapping round.
        if (size > 0) {
            const size_t n = std::min<size_t>(m_reply.size(), size - 1);
            std::memcpy(reply, m_reply.data(), n);
            reply[n] = '\0';
        }
        return S_OK;
    }
    HRESULT IsConnected() override { return S_OK; }
    HRESULT GetDeviceType(DWORD* type) override
    {
        *type = DEVICE_TYPE_ROUTER;
        return S_OK;
    }
    using CCommandTarget::UseDebugFile;
    // The using declaration above keeps the base class's other overloads visible, which this
    // override would otherwise hide.
    HRESULT UseDebugFile(int) override { return S_OK; }

private:
    // Sending does not use the text up: a reader that sends several commands gets the same answer
    // from its start each time.
    std::string m_reply;
};

// The number is 0 for every interface, so the caller adds each type only once.
CInterface* Add(CRouterData& root, INTERFACE_TYPE type)
{
    CInterface* itf = nullptr;
    root.AddInterface(type, &itf);
    itf->SetInterfaceNumber(0);
    return itf;
}

// The node is returned so that a layer 3 generator can be made for it; only the serial line's is
// used that way.
CIPNode* NegotiatedIP(CLayer2Node* node)
{
    CLayer3Node* leaf = nullptr;
    node->AddLayer3Node(LAYER_3_IP, &leaf);
    auto* ip = dynamic_cast<CIPNode*>(leaf);
    ip->SetIPNegotiatedEnabled(1);
    return ip;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorv_fuzz::PrepareProcess();
    // the generators' pauses pass at once
    static platform::ScopedClock clock(std::make_shared<platform::ManualClock>());
    ReplyTarget target(qorv_fuzz::AsText(data, size));
    CRouterData root(0);
    CAsyncObject request(1, nullptr, nullptr, 0);
    // The loop counts through the enum's values, both ends included, so a service placed between
    // these two is supported without a change here.
    for (int t = SERVICE_IP_POOL; t <= SERVICE_TIMERANGEACCLIST; ++t)
        root.AddSupportedService(static_cast<SERVICE_TYPE>(t));
    CService* routing = nullptr;
    root.AddService(SERVICE_IPROUTING, &routing);

    CInterface* ethernet = Add(root, INTERFACE_ETHERNET);
    CLayer2Node* lan = nullptr;
    ethernet->AddLayer2Node(LAYER_2_ETHERNET, &lan);
    CInterface* cable = Add(root, INTERFACE_CABLE);
    CLayer2Node* modem = nullptr;
    cable->AddLayer2Node(LAYER_2_ETHERNET, &modem);
    NegotiatedIP(modem);
    // One serial interface carries both a Frame Relay and an HDLC node, so both line checks run
    // against it.
    CInterface* serial = Add(root, INTERFACE_SERIAL);
    CLayer2Node* fr = nullptr;
    serial->AddLayer2Node(LAYER_2_FRAME_RELAY, &fr);
    dynamic_cast<CFrameRelayNode*>(fr)->SetDLCI(16);
    CLayer2Node* hdlc = nullptr;
    serial->AddLayer2Node(LAYER_2_HDLC, &hdlc);
    hdlc->SetDunnoEncaps(1);
    CIPNode* serialIP = NegotiatedIP(hdlc);
    // The BRI interface gets no interface generator below: of its two PPP nodes, which differ in
    // destination type, only dial is handed to a layer 2 generator.
    CInterface* bri = Add(root, INTERFACE_BRI);
    CLayer2Node* dial = nullptr;
    bri->AddLayer2Node(LAYER_2_PPP, &dial);
    dial->SetDestinationType(DEST_RCN);
    NegotiatedIP(dial);
    CLayer2Node* dialIsp = nullptr;
    bri->AddLayer2Node(LAYER_2_PPP, &dialIsp);
    dialIsp->SetDestinationType(DEST_ISP);
    NegotiatedIP(dialIsp);

    for (CInterface* itf : {ethernet, cable, serial}) {
        CQorvInterface* made = nullptr;
        if (FAILED(CQorvInterfaceFactory::Create(0, nullptr, itf, "", &made)))
            continue;
        std::unique_ptr<CQorvInterface> g(made);
        // The results are ignored here and below, since failing on a senseless reply is a proper
        // outcome; only a crash or an abort counts as a finding.
        g->ParseInterfaceStatus(&request, &root, &target, "show interface x\r\n|show interface y\r\n", 2, 1);
        g->KeepCurrent(&request, &root, &target);
        g->Test(&request, &root, &target);
        if (itf == cable)
            g->Configure(&request, &root, &target);
    }
    for (CLayer2Node* node : {fr, hdlc, dial}) {
        CQorvLayer2* made = nullptr;
        if (SUCCEEDED(CQorvLayer2Factory::Create(0, node, "", &made))) {
            std::unique_ptr<CQorvLayer2> g(made);
            g->Test(&request, &root, &target);
        }
    }
    CQorvLayer3* made = nullptr;
    if (SUCCEEDED(CQorvLayer3Factory::Create(0, serialIP, "", &made))) {
        std::unique_ptr<CQorvLayer3> g(made);
        // The factory was given only the IP node, so the generator is told its interface before
        // Test runs.
        g->SetInterface(serial);
        g->Test(&request, &root, &target);
    }
    return 0;
}
