/*
 * Writes the PPP settings of one connection to the router and, for a dialled BRI connection with a
 * negotiated address, reads back the address the router was given. Configure collects and checks
 * every value before its first command, then sends encapsulation, dialling, authentication,
 * credentials, multilink and backup in that order, looking for a cancel between steps. Test runs
 * afterwards: it stores the learned address in the model, or switches the node to a static address
 * when there is none. Where routes must be searched for, it also writes that address and RIP to
 * the router.
 */
#include "Cmdengine/QorvPPPLayer2.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/QorvIPLayer3.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/RequestWait.h"
#include "Devstore/IPNode.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/Interface.h"
#include "Devstore/PPPNode.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IPNetwork.h"
#include "Parcelo/AsyncObject.h"
#include "Parcelo/MessageTarget.h"

#include <string>

namespace {

constexpr const char* kSource = "Cmdengine/QorvPPPLayer2";
constexpr DWORD kConfigReply = 1024;

// Everything Configure sends, read and checked before the first command goes out.
struct PPPValues {
    INTERFACE_TYPE type = INTERFACE_NONE;
    // Counted from 0; the router's dialer numbers are this plus 1.
    int position = 0;
    // read whole: a number longer than a command takes is refused, never cut
    char phone1[1024] = "", phone2[1024] = "";
    char idle[1024] = "", hold[1024] = "", load[1024] = "";
    AUTHENTICATION_TYPE auth = AUTHENTICATION_UNKNOWN;
    int callin = 0, multilink = 0;
    char user[1024] = "", chap[1024] = "", pap[1024] = "";
};

// A combined type counts for both methods. AUTHENTICATION_UNKNOWN counts for neither, and
// Configure handles it separately.
bool UsesChap(AUTHENTICATION_TYPE auth)
{
    return auth == AUTHENTICATION_CHAP || auth == AUTHENTICATION_CHAP_PAP || auth == AUTHENTICATION_PAP_CHAP;
}

bool UsesPap(AUTHENTICATION_TYPE auth)
{
    return auth == AUTHENTICATION_PAP || auth == AUTHENTICATION_CHAP_PAP || auth == AUTHENTICATION_PAP_CHAP;
}

// A failing getter returns its own code, a bad value E_INVALIDARG. Values are checked under the
// condition they are sent on: idle time and hold queue with a first number, the load threshold
// with multilink. So idle "0" is refused when a first number is set and ignored otherwise, hold
// queue "0" passes, and load "256" is refused.
HRESULT ReadValues(CPPPNode* node, PPPValues& v)
{
    CInterface* itf = nullptr;
    HRESULT hr = node->GetParent(&itf);
    if (FAILED(hr))
        return hr;
    if (!itf)
        return E_FAIL;
    if (FAILED(hr = itf->GetType(&v.type)) || FAILED(hr = itf->GetLayer2NodesIndex(node, &v.position)) ||
        FAILED(hr = node->GetPhoneNumber1(v.phone1, sizeof v.phone1, 1)) ||
        FAILED(hr = node->GetPhoneNumber2(v.phone2, sizeof v.phone2, 1)) ||
        FAILED(hr = node->GetIdleTimeout(v.idle, sizeof v.idle)) || FAILED(hr = node->GetHoldQueue(v.hold, sizeof v.hold)) ||
        FAILED(hr = node->GetLoadThreshold(v.load, sizeof v.load)) || FAILED(hr = node->GetAuthenticationType(&v.auth)) ||
        FAILED(hr = node->GetCallin(&v.callin)) || FAILED(hr = node->GetMultiLink(&v.multilink)) ||
        FAILED(hr = node->GetUserNameA(v.user, sizeof v.user)) || FAILED(hr = node->GetCHAPSecret(v.chap, sizeof v.chap)) ||
        FAILED(hr = node->GetPAPPassword(v.pap, sizeof v.pap)))
        return hr;
    // a value that is sent must be of its kind; texts that may be empty at least safe
    if ((*v.phone1 && (FAILED(CheckWordArgument(v.phone1)) || FAILED(CheckNumberText(v.idle, 1, 2147483)) ||
                       FAILED(CheckNumberText(v.hold, 0, 100)))) ||
        (*v.phone2 && FAILED(CheckWordArgument(v.phone2))) ||
        (v.multilink && FAILED(CheckNumberText(v.load, 1, 255))) ||
        (*v.user && FAILED(CheckWordArgument(v.user))) || FAILED(CheckCommandArgument(v.chap)) ||
        FAILED(CheckCommandArgument(v.pap)))
        return E_INVALIDARG;
    // an authentication asked for sends its name and secret: neither may be empty
    if ((UsesChap(v.auth) && (!*v.user || FAILED(CheckTextArgument(v.chap)))) ||
        (UsesPap(v.auth) && (!*v.user || FAILED(CheckTextArgument(v.pap)))))
        return E_INVALIDARG;
    return S_OK;
}

// Pauses the session transcript for the credentials and resumes it on every way out.
class TranscriptPause {
public:
    explicit TranscriptPause(CCommandTarget* target) : m_target(target) { m_target->UseDebugFile(0); }
    ~TranscriptPause() { m_target->UseDebugFile(1); }
    // Not copyable: the end of a copy would resume the transcript while the credentials are still
    // being sent.
    TranscriptPause(const TranscriptPause&) = delete;
    TranscriptPause& operator=(const TranscriptPause&) = delete;

private:
    CCommandTarget* m_target;
};

} // namespace

// The order of the words follows the type. Any type without words, AUTHENTICATION_UNKNOWN
// included, gives nullptr, which callers must test before building a command.
const char* cmdengine::PPPAuthenticationWords(AUTHENTICATION_TYPE type)
{
    switch (type) {
    case AUTHENTICATION_CHAP: return "chap";
    case AUTHENTICATION_PAP: return "pap";
    case AUTHENTICATION_CHAP_PAP: return "chap pap";
    case AUTHENTICATION_PAP_CHAP: return "pap chap";
    default: return nullptr;
    }
}

CQorvPPPLayer2::~CQorvPPPLayer2() = default;

HRESULT CQorvPPPLayer2::KeepCurrent(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

// Expects the router to be in the connection's interface mode already and takes no connection lock
// itself. Bad values are refused before the first command, but a cancel or failed send part way
// leaves the lines sent so far on the router.
HRESULT CQorvPPPLayer2::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* node = dynamic_cast<CPPPNode*>(m_pNode);
    if (!node)
        return E_FAIL;
    PPPValues v;
    HRESULT hr = ReadValues(node, v);
    if (FAILED(hr))
        return hr;
    // BRI connections are configured without progress messages; INTERFACE_BRI_LEASED is not meant
    // here and does send them.
    const bool bri = v.type == INTERFACE_BRI;
    auto notify = [&](DWORD message, LPARAM param) {
        if (!bri)
            CMessageTarget::SendMessageEx(kSource, __LINE__, message, param, m_dwGroup);
    };
    char reply[kConfigReply] = "";
    // All steps share one reply buffer, so each send overwrites the reply before it.
    auto send = [&](const CString& text) { return target->Send(text, reply, sizeof reply); };
    auto cancelled = [&] { return request->IsShutdown(0) != 0; };

    // Sent once the values are checked but before the first command, so it does not confirm that
    // the router took anything.
    notify(MT_QORV_PPP_NODE_CONFIGURED, reinterpret_cast<LPARAM>(m_pNode));
    if (FAILED(hr = send(" encapsulation ppp\r\n")))
        return hr;
    if (cancelled())
        return E_ABORT;
    if (*v.phone1) {
        CString dialer;
        // The node at position 0 gets dialer-group 1. Test builds its interface name "dialer 1"
        // from the same position plus 1, so the two must change together.
        dialer.Format(" dialer idle-timeout %s\r\n| dialer hold-queue %s\r\n| dialer-group %d\r\n", v.idle, v.hold,
                      v.position + 1);
        if (FAILED(hr = target->MultiSend(dialer, reply, sizeof reply)))
            return hr;
        if (cancelled())
            return E_ABORT;
        if (FAILED(hr = send(CString(" dialer string ") + v.phone1 + " class DialClass\r\n")))
            return hr;
        if (cancelled())
            return E_ABORT;
    }
    // Independent of the first number: a second number alone still gets its dialer string, but no
    // idle time, hold queue or group.
    if (*v.phone2) {
        if (FAILED(hr = send(CString(" dialer string ") + v.phone2 + " class DialClass\r\n")))
            return hr;
        if (cancelled())
            return E_ABORT;
    }
    if (v.auth != AUTHENTICATION_UNKNOWN) {
        const char* words = cmdengine::PPPAuthenticationWords(v.auth);
        // Reached by a type outside the four named ones; the encapsulation and dialer lines are
        // already on the router then.
        if (!words)
            return E_FAIL;
        if (FAILED(hr = send(CString(" ppp authentication ") + words + (v.callin ? " callin\r\n" : "\r\n"))))
            return hr;
    }
    if (cancelled())
        return E_ABORT;
    notify(MT_QORV_VERIFYING_PPP_ENCAPSULATION, 0);

    {
        // Covers just the block with the secrets. Each return inside it ends the pause, and the
        // multilink lines are in the transcript again.
        TranscriptPause pause(target);
        // The password is sent only after the host name went through.
        auto chapLines = [&] {
            HRESULT r = send(CString(" ppp chap hostname ") + v.user + "\r\n");
            if (SUCCEEDED(r))
                r = send(CString(" ppp chap password ") + v.chap + "\r\n");
            return r;
        };
        auto papLine = [&] { return send(CString(" ppp pap sent-username ") + v.user + " password " + v.pap + "\r\n"); };
        if (UsesChap(v.auth)) {
            if (FAILED(hr = chapLines()))
                return hr;
            if (cancelled())
                return E_ABORT;
        }
        if (UsesPap(v.auth)) {
            if (FAILED(hr = papLine()))
                return hr;
            if (cancelled())
                return E_ABORT;
        }
        // No authentication line was written in this case, but credentials that are set are still
        // sent, each kind only when complete: a user name with just a PAP password gives the PAP
        // line alone.
        if (v.auth == AUTHENTICATION_UNKNOWN) {
            if (*v.user && *v.chap) {
                if (FAILED(hr = chapLines()))
                    return hr;
                if (cancelled())
                    return E_ABORT;
            }
            if (*v.user && *v.pap && FAILED(hr = papLine()))
                return hr;
        }
    }

    CString multilink;
    if (v.multilink)
        multilink.Format(" ppp multilink\r\n| dialer load-threshold %s either\r\n", v.load);
    else
        multilink = " no ppp multilink\r\n";
    if (FAILED(hr = target->MultiSend(multilink, reply, sizeof reply)))
        return hr;
    if (cancelled())
        return E_ABORT;
    if (FAILED(hr = ConfigureBackup(request, root, target)))
        return hr;
    notify(MT_QORV_VERIFYING_USER_NAME, 0);
    return S_OK;
}

// Has work to do for a BRI node whose IP address is negotiated. All others, including nodes whose
// data cannot be read, get the message and S_OK, even before request and target are checked.
HRESULT CQorvPPPLayer2::Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    auto notify = [&](DWORD message, LPARAM param) {
        CMessageTarget::SendMessageEx(kSource, __LINE__, message, param, m_dwGroup);
    };
    CInterface* itf = nullptr;
    CLayer3Node* leaf = nullptr;
    int negotiated = 0;
    INTERFACE_TYPE type = INTERFACE_NONE;
    CIPNode* ip = nullptr;
    // The order of the tests matters: ip is assigned within the condition and used right after.
    // Past this block itf and ip are not null.
    if (!m_pNode || FAILED(m_pNode->GetParent(&itf)) || !itf || FAILED(m_pNode->GetLayer3Node(&leaf, LAYER_3_IP)) ||
        !(ip = dynamic_cast<CIPNode*>(leaf)) || FAILED(ip->GetIPNegotiatedEnabled(&negotiated)) ||
        FAILED(itf->GetType(&type)) || !negotiated || type != INTERFACE_BRI) {
        notify(MT_QORV_VERIFYING_PASSWORD, 0);
        return S_OK;
    }
    if (!request || !target)
        return E_POINTER;
    // Gives the line time before the address is asked for; a request that ends during the wait is
    // a cancel.
    if (cmdengine::WaitOnRequest(request, 2000))
        return E_ABORT;
    int position = 0;
    HRESULT hr = itf->GetLayer2NodesIndex(m_pNode, &position);
    if (FAILED(hr))
        return hr;
    CString dialer;
    dialer.Format("dialer %d", position + 1);
    char reply[4096] = "";
    {
        CConnectionLock hold(target);
        if (FAILED(hr = target->Send("show ip interface " + dialer + "\r\n", reply, sizeof reply)))
            return hr;
    }

    // the address and the prefix length the router gives
    std::string address, mask;
    if (!cmdengine::ReadInternetAddress(reply, &address, &mask)) {
        // Without an address the node changes from negotiated to static in the model, and the
        // result is still S_OK: the message tells the caller's side.
        if (FAILED(hr = ip->SetStaticEnabled(1)) || FAILED(hr = ip->SetIPNegotiatedEnabled(0)))
            return hr;
        notify(MT_QORV_IPCP_ADDRESS_NOT_DISCOVERED, reinterpret_cast<LPARAM>(m_pNode));
        return S_OK;
    }
    // a node that does not take the address is not configured any further
    if (FAILED(hr = ip->SetIPNetwork(address.c_str(), mask.c_str())))
        return hr;

    CService* service = nullptr;
    int search = 0;
    DEST_TYPE destination = DEST_NONE;
    // The address is stored by now, so a missing routing service is no failure; there is just
    // nothing more to write.
    if (!root || FAILED(root->GetService(&service, SERVICE_IPROUTING, 0)) || !service)
        return S_OK;
    auto* routing = dynamic_cast<CIPRoutingService*>(service);
    if (!routing || FAILED(routing->GetNeedSearchForStaticRoutes(&search)) || !search ||
        FAILED(m_pNode->GetDestinationType(&destination)) || destination == DEST_ISP)
        return S_OK;

    // Taken from the class of the address alone, not from the prefix length the router gave: an
    // address starting with 10 is class A and gets 255.0.0.0.
    const CIPAddress classMask = CIPAddress(address.c_str()).GetClassMask();
    CIPNetwork network;
    char net[32] = "";
    // The network comes from the node, which holds the address and mask stored above.
    if (FAILED(hr = ip->GetIPNetwork(&network)) || FAILED(hr = network.GetNetworkAddress(net)))
        return hr;
    if (FAILED(CheckMaskArgument(classMask)) || FAILED(CheckAddressArgument(net)))
        return E_INVALIDARG;
    CString text;
    // One run that enters configuration mode, fixes the learned address on the dialer interface,
    // adds its network to RIP and leaves the mode with "end".
    text.Format("configure terminal\r\n|interface %s\r\n|ip address %s %s\r\n|router rip\r\n|network %s\r\n|end\r\n",
                static_cast<const char*>(dialer), address.c_str(), static_cast<const char*>(classMask), net);
    char answer[4096] = "";
    CConnectionLock hold(target);
    return target->MultiSend(text, answer, sizeof answer);
}
