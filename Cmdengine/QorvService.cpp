/*
 * Supplies the default operations of the service generators and finds out which services a router
 * supports. CheckSupport looks the service type up in a table whose row says how to decide: not at
 * all, by simply recording it, or by asking the router. Asking means typing a command's opening
 * words with a question mark, searching the help reply for a refusal, and wiping the half-typed
 * line before anything else is sent. Supported types are recorded in the CRouterData passed in.
 */
#include "Cmdengine/QorvService.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/RequestWait.h"
#include "Devstore/routerdata.h"
#include "Parcelo/AsyncObject.h"

#include <cstring>
#include <vector>

namespace {

// Never records nothing. Always and AlwaysAnswerRecord record without asking, but only the latter
// returns the result of the recording. The other three send questions unless the target is a file.
enum class ProbeForm { Never, Always, AlwaysAnswerRecord, Ask, NatPair, AutoSPID };

// The text is null for the forms that bring their own wording. The reply size, in bytes, is used
// by Ask and NatPair only.
struct SupportProbe {
    SERVICE_TYPE type;
    ProbeForm form;
    const char* text;   // Ask: the keyword and " ?"
    DWORD replySize;
};

// One row per service type that has a generator.
constexpr SupportProbe kProbes[] = {
    {SERVICE_IP_POOL, ProbeForm::Never, nullptr, 0},
    {SERVICE_BRIDGING, ProbeForm::Ask, "bridge ?", 1024},
    {SERVICE_SECURITY, ProbeForm::Never, nullptr, 0},
    {SERVICE_DNS, ProbeForm::Ask, "ip name-server ?", 1024},
    {SERVICE_DHCP, ProbeForm::Never, nullptr, 0},
    {SERVICE_DHCPSERVER, ProbeForm::Ask, "service dhcp ?", 1024},
    {SERVICE_LOGGING, ProbeForm::Always, nullptr, 0},
    {SERVICE_IPROUTING, ProbeForm::Ask, "ip routing ?", 4096},
    {SERVICE_APPLETALKROUTING, ProbeForm::Ask, "appletalk ?", 4096},
    {SERVICE_NETBIOSROUTING, ProbeForm::Ask, "netbios ?", 4096},
    {SERVICE_IPXROUTING, ProbeForm::Ask, "ipx routing ?", 4096},
    {SERVICE_NAT, ProbeForm::NatPair, nullptr, 1024},
    {SERVICE_PAT, ProbeForm::NatPair, nullptr, 1024},
    {SERVICE_FIREWALL, ProbeForm::Ask, "ip inspect ?", 4096},
    {SERVICE_USER_LIST, ProbeForm::AlwaysAnswerRecord, nullptr, 0},
    {SERVICE_AUTO_SPID, ProbeForm::AutoSPID, nullptr, 1024},
    {SERVICE_TECH_SUPPORT_INFO, ProbeForm::Always, nullptr, 0},
    {SERVICE_POTS, ProbeForm::Ask, "pots ?", 1024},
    {SERVICE_INETSERVER, ProbeForm::Always, nullptr, 0},
    {SERVICE_IPACCESSLIST, ProbeForm::Ask, "access-list 100 ?", 4096},
    {SERVICE_IPXACCESSLIST, ProbeForm::Ask, "access-list 900 ?", 4096},
    {SERVICE_NETBIOSACCESSLIST, ProbeForm::Ask, "access-list 100 ?", 4096},
    {SERVICE_TIMERANGEACCLIST, ProbeForm::Ask, "access-list 100 ?", 4096},
};

// Null for a type without a row, which CheckSupport treats like Never.
const SupportProbe* ProbeOf(SERVICE_TYPE type)
{
    for (const auto& p : kProbes)
        if (p.type == type)
            return &p;
    return nullptr;
}

// Wipes the half-typed command: Ctrl-U erases the line, the line end gives a fresh prompt.
constexpr const char* kWipeLine = "\x15\r\n";
// Ends what is left of the help exchange.
constexpr const char* kEndHelp = "\r\n\r\n";

// Carries the three pointers through the question-and-answer steps of one CheckSupport call; it
// owns none of them.
class Probe {
public:
    Probe(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
        : m_request(request), m_root(root), m_target(target)
    {
    }

    // Types the probe text; records type when the reply lacks "Unrecognized"; wipes the line.
    HRESULT Ask(const char* text, DWORD replySize, SERVICE_TYPE type)
    {
        // Zero-filled, so that a reply shorter than the buffer is still a terminated string for
        // strstr.
        std::vector<char> reply(replySize, '\0');
        HRESULT hr = m_target->Send(text, reply.data(), replySize);
        if (FAILED(hr))
            return hr;
        if (!std::strstr(reply.data(), "Unrecognized"))
            m_root->AddSupportedService(type);
        // The question mark does not complete the command, so its words stay on the input line;
        // without the wipe the next text would be appended to them.
        if (FAILED(hr = SendShort(kWipeLine)))
            return hr;
        return SendShort(kEndHelp);
    }

    HRESULT SendShort(const char* text)
    {
        char reply[1024] = "";
        return m_target->Send(text, reply, sizeof reply);
    }

    // A true result of the wait becomes E_ABORT, which ends the support check.
    HRESULT Settle() { return cmdengine::WaitForAnswer(m_request, m_target, 500) ? E_ABORT : S_OK; }

    // The basic-rate probe: only a router with "bri 0" is asked, inside that interface.
    HRESULT AutoSPID()
    {
        char reply[1024] = "";
        HRESULT hr = m_target->Send("interface bri 0\r\n", reply, sizeof reply);
        if (FAILED(hr))
            return hr;
        // A router that refuses the interface has no "bri 0": the service is not recorded, and
        // that is no error.
        if (std::strstr(reply, "Invalid"))
            return SendShort(kEndHelp);
        if (FAILED(hr = Ask("isdn autodetect ?", 1024, SERVICE_AUTO_SPID)))
            return hr;
        // Leaves the interface entered above, so that later commands are not taken as settings of
        // "bri 0".
        return SendShort("exit\r\n\r\n");
    }

private:
    CAsyncObject* m_request;
    CRouterData* m_root;
    CCommandTarget* m_target;
};

} // namespace

CQorvService::CQorvService(DWORD group) : m_dwGroup(group) {}
CQorvService::~CQorvService() = default;

// Does nothing by default, as does ConfigureLayer2Node; a generator overrides them where it has
// something to write.
HRESULT CQorvService::ConfigureAfter(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvService::ConfigureLayer2Node(CAsyncObject*, CRouterData*, CCommandTarget*, CLayer2Node*) { return S_OK; }

HRESULT CQorvService::SetService(CService* service)
{
    if (!service)
        return E_POINTER;
    // Only the pointer is kept. A null argument is refused above and leaves the previously set
    // service in place.
    m_pService = service;
    return S_OK;
}

HRESULT CQorvService::CheckSupport(CAsyncObject* request, CRouterData* root, CCommandTarget* target, SERVICE_TYPE type)
{
    const SupportProbe* probe = ProbeOf(type);
    // The argument checks come in the order of need: Never succeeds even with null pointers, the
    // recording forms need only root, and request and target matter only from the device check on.
    if (!probe || probe->form == ProbeForm::Never)
        return S_OK;
    if (!root)
        return E_POINTER;
    if (probe->form == ProbeForm::Always) {
        root->AddSupportedService(type);
        return S_OK;
    }
    if (probe->form == ProbeForm::AlwaysAnswerRecord)
        return root->AddSupportedService(type);
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;

    DWORD device = 0;
    HRESULT hr = target->GetDeviceType(&device);
    if (FAILED(hr))
        return hr;
    if (device == DEVICE_TYPE_FILE) {
        // nothing to ask: a file takes every command, and a probe line would spoil it
        if (probe->form == ProbeForm::NatPair) {
            root->AddSupportedService(SERVICE_NAT);
            root->AddSupportedService(SERVICE_PAT);
        } else {
            root->AddSupportedService(type);
        }
        return S_OK;
    }

    Probe p(request, root, target);
    // NAT and PAT share this form, so asking about either one checks both. A router that refuses
    // "ip nat pool ?" but accepts "ip nat ?" gets PAT recorded alone.
    if (probe->form == ProbeForm::NatPair) {
        const struct {
            const char* text;
            SERVICE_TYPE type;
        } pairs[] = {{"ip nat pool ?", SERVICE_NAT}, {"ip nat ?", SERVICE_PAT}};
        for (const auto& pair : pairs) {
            // Made anew for each question and kept through its wait, because a refused command is
            // an expected answer here.
            CRefusalAllowed probing(target);
            if (FAILED(hr = p.Ask(pair.text, probe->replySize, pair.type)) || FAILED(hr = p.Settle()))
                return hr;
        }
        return S_OK;
    }
    CRefusalAllowed probing(target);
    hr = probe->form == ProbeForm::AutoSPID ? p.AutoSPID() : p.Ask(probe->text, probe->replySize, type);
    if (FAILED(hr))
        return hr;
    // Reached only when the questions went through; a failed send returns without the wait.
    return p.Settle();
}
