/*
 * Works in two stages that share the rule set's name: Configure defines the inspection rules and
 * idle times globally, and ConfigureLayer2Node binds that name inside one connection. Both do
 * nothing on the router while the firewall is disabled. Configure builds and checks its whole
 * command list before sending the first command, so a refused value leaves the router as it was.
 */
#include "Cmdengine/QorvFirewallService.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/QorvAccessList.h"
#include "Cmdengine/QorvServiceText.h"
#include "Devstore/FirewallService.h"
#include "Platform/CString.h"

#include <climits>
#include <vector>

using platform::FormatString;

namespace {

constexpr DWORD kConfigReply = 1024;

// The protocol keyword and its options of one rule.
std::string RuleText(const CFirewallProtocol& p)
{
    std::string text;
    // In the options below -1 means not set and leaves the option out. An HTTP rule with JavaList
    // 10 gives "http java-list 10 ", and with -1 plain "http".
    switch (p.ProtocolType) {
    case SERVER_PROTOCOL_TCP:
        return "tcp";
    case SERVER_PROTOCOL_UDP:
        return "udp";
    case SERVER_PROTOCOL_CUSEEME:
        return "cuseeme";
    case SERVER_PROTOCOL_FTP:
        return "ftp";
    case SERVER_PROTOCOL_H323:
        return "h323";
    case SERVER_PROTOCOL_RCMD:
        return "rcmd";
    case SERVER_PROTOCOL_REALAUDIO:
        return "realaudio";
    case SERVER_PROTOCOL_SMTP:
        return "smtp";
    case SERVER_PROTOCOL_SQLNET:
        return "sqlnet";
    case SERVER_PROTOCOL_STREAMWORKS:
        return "streamworks";
    case SERVER_PROTOCOL_TFTP:
        return "tftp";
    case SERVER_PROTOCOL_VDOLIVE:
        return "vdolive";
    case SERVER_PROTOCOL_HTTP:
        text = "http";
        if (p.JavaList != -1)
            text += FormatString(" java-list %d ", p.JavaList);
        return text;
    case SERVER_PROTOCOL_RPC:
        // The two options are independent and keep this order: ProgNum 7 with WaitTime 5 gives
        // "rpc program-number 7  wait-time 5 ".
        text = "rpc program-number";
        if (p.ProgNum != -1)
            text += FormatString(" %d ", p.ProgNum);
        if (p.WaitTime != -1)
            text += FormatString(" wait-time %d ", p.WaitTime);
        return text;
    case SERVER_PROTOCOL_FRAGMENT:
        text = "fragment";
        if (p.Maximum != -1)
            text += FormatString(" maximum %d ", p.Maximum);
        return text;
    default:
        return text;
    }
}

// A number of the rule set is not set (-1) or one the router takes (0 or more).
bool IsUnsetOrCount(int value) { return value == -1 || SUCCEEDED(CheckNumberArgument(value, 0, INT_MAX)); }

// Checks all five numbers whatever the protocol, so a JavaList of -5 refuses even a TCP rule that
// would not print it; 0 passes.
bool RuleNumbersValid(const CFirewallProtocol& p)
{
    return IsUnsetOrCount(p.TimeOut) && IsUnsetOrCount(p.Maximum) && IsUnsetOrCount(p.WaitTime) &&
           IsUnsetOrCount(p.ProgNum) && IsUnsetOrCount(p.JavaList);
}

// The name is spliced into command lines, so it must pass as a single word. *name is written only
// on success.
HRESULT FirewallName(CFirewallService* firewall, std::string* name)
{
    char buffer[1024] = "";
    HRESULT hr = firewall->GetFirewallName(buffer, sizeof buffer);
    if (FAILED(hr) || FAILED(hr = CheckWordArgument(buffer)))
        return hr;
    *name = buffer;
    return S_OK;
}

} // namespace

HRESULT CQorvFirewallService::Configure(CAsyncObject* request, CRouterData*, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    auto* firewall = dynamic_cast<CFirewallService*>(m_pService);
    if (!firewall)
        return E_FAIL;
    int enabled = 0, count = 0;
    HRESULT hr = firewall->GetServiceEnabled(&enabled);
    // A disabled firewall returns the success code of the read itself, before anything else is
    // looked at.
    if (FAILED(hr) || !enabled)
        return hr;
    if (FAILED(hr = firewall->GetNumberOfInspectedProtocols(&count)))
        return hr;
    std::string name;
    // The name is needed only by the rules. With no inspected protocols it is neither read nor
    // checked, and the idle times can still be sent.
    if (count > 0 && FAILED(hr = FirewallName(firewall, &name)))
        return hr;
    std::vector<std::string> commands;
    for (int i = 0; i < count; ++i) {
        CFirewallProtocol* p = nullptr;
        if (FAILED(hr = firewall->GetInspectedProtocol(i, &p)))
            return hr;
        if (!RuleNumbersValid(*p))
            return E_INVALIDARG;
        // For the name "fw", FTP and a TimeOut of 30 the command becomes "ip inspect name fw ftp
        // timeout 30".
        std::string rule = "ip inspect name " + name + " " + RuleText(*p);
        if (p->TimeOut != -1)
            rule += FormatString(" timeout %d", p->TimeOut);
        commands.push_back(rule + "\r\n");
    }
    int tcp = -1, udp = -1, dns = -1;
    if (FAILED(hr = firewall->GetTCPIdleTime(&tcp)) || FAILED(hr = firewall->GetUDPIdleTime(&udp)) ||
        FAILED(hr = firewall->GetDNSTimeout(&dns)))
        return hr;
    // This check has to stay ahead of the send loop: a bad idle time then stops the rules
    // collected above as well.
    if (!IsUnsetOrCount(tcp) || !IsUnsetOrCount(udp) || !IsUnsetOrCount(dns))
        return E_INVALIDARG;
    if (tcp != -1)
        commands.push_back(FormatString("ip inspect tcp idle-time %d\r\n", tcp));
    if (udp != -1)
        commands.push_back(FormatString("ip inspect udp idle-time %d\r\n", udp));
    if (dns != -1)
        commands.push_back(FormatString("ip inspect dns-timeout %d\r\n", dns));
    // Commands go out singly, in the order collected. A failed send ends the loop, and the
    // commands sent before it are not taken back.
    for (const std::string& c : commands) {
        char reply[kConfigReply] = "";
        if (FAILED(hr = target->Send(c.c_str(), reply, sizeof reply)))
            return hr;
    }
    return S_OK;
}

HRESULT CQorvFirewallService::ConfigureLayer2Node(CAsyncObject*, CRouterData*, CCommandTarget* target,
                                                  CLayer2Node* node)
{
    if (!target || !node)
        return E_POINTER;
    auto* firewall = dynamic_cast<CFirewallService*>(m_pService);
    if (!firewall)
        return E_FAIL;
    int enabled = 0;
    HRESULT hr = firewall->GetServiceEnabled(&enabled);
    if (FAILED(hr) || !enabled)
        return hr;
    const char* direction = nullptr;
    // A null direction after a successful read means this connection gets no binding: success is
    // returned and nothing is sent.
    if (FAILED(hr = cmdengine::BindingDirection(firewall, node, &direction)) || !direction)
        return hr;
    std::string name;
    if (FAILED(hr = FirewallName(firewall, &name)))
        return hr;
    // The line names no interface, so it takes effect on the one whose configuration mode the
    // session is already in.
    const std::string line = " ip inspect " + name + " " + direction + "\r\n";
    CConnectionLock hold(target);
    char reply[kConfigReply] = "";
    return target->Send(line.c_str(), reply, sizeof reply);
}
