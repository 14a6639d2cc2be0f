/*
 * Turns the recorded IPX routing settings into router commands and, on request, learns routes and
 * servers from the router's own listings. The text builders check each value and join commands
 * with "\r\n|", and the configuring methods send the result. The searches find the corporate
 * dialer, ping across it to bring up the call, parse the listing, add what is not yet recorded to
 * the service object, then write the whole recorded list back. That service object is the state
 * both halves share, so an entry learnt by a search is also written by a later ConfigureAfter.
 */
#include "Cmdengine/QorvIPXRoutingService.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvServiceText.h"
#include "Cmdengine/QorvText.h"
#include "Cmdengine/RequestWait.h"
#include "Devstore/IPXNode.h"
#include "Devstore/IPXRoutingService.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/CString.h"

#include <cctype>
#include <cstdlib>
#include <vector>

using platform::FormatString;

using cmdengine::MultiSendText;

namespace {

constexpr const char* kSource = "Cmdengine/QorvIPXRoutingService";
constexpr DWORD kConfigReply = 1024;
constexpr DWORD kBlockReply = 4096;
constexpr DWORD kShowReply = 32768;
constexpr size_t kMaxLines = 1000;
constexpr long long kMaxAutonomousSystem = 65535;
constexpr long long kMaxSAPInterval = 65535; // minutes

// Null covers a null node, a failed lookup, and a connection without an IPX node.
// ConfigureLayer2Node and ConfigureAfter take null as "nothing to do here", while CorporateDialer
// takes it as a failure.
CIPXNode* IPXNodeOf(CLayer2Node* node)
{
    CLayer3Node* leaf = nullptr;
    if (!node || FAILED(node->GetLayer3Node(&leaf, LAYER_3_IPX)) || !leaf)
        return nullptr;
    return dynamic_cast<CIPXNode*>(leaf);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The words are views into text, so text must outlive them. Runs of blanks give no empty words,
// but a carriage return is not a blank and stays attached to the last word.
std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        size_t end = i;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        if (end > i)
            words.push_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

// "R  BB [07/01] via  AA.0000.0c00.0001,  22s, Di1": the network is the last word before "via"
// that is one (the route's code letter and its metric are not), the next hop the address after.
bool ReadRouteLine(std::string_view line, std::string* destination, std::string* nextHop)
{
    const size_t via = line.find("via");
    if (via == std::string_view::npos)
        return false;
    destination->clear();
    // Each match overwrites the one before, so a leading code letter that is also a hexadecimal
    // digit, such as C, gives way to the network that follows it.
    for (std::string_view w : Words(line.substr(0, via))) {
        const std::string word(w);
        if (cmdengine::IsIpxNetwork(word.c_str()))
            *destination = word;
    }
    size_t start = via + 3;
    while (start < line.size() && IsBlank(line[start]))
        ++start;
    size_t end = start;
    // The next hop is followed by a comma in the listing, so the comma ends it as a blank or line
    // end does.
    while (end < line.size() && !IsBlank(line[end]) && line[end] != ',' && line[end] != '\r' && line[end] != '\n')
        ++end;
    *nextHop = std::string(line.substr(start, end - start));
    // Both results may be partly filled when the answer is false; the caller must drop them, as
    // ReadLearntRoutes does.
    return !destination->empty() && cmdengine::IsIpxAddress(nextHop->c_str());
}

// "P     4 FILESERVER1   AA.0000.0000.0001:0451   2/01   1  Di1".
bool ReadServerLine(std::string_view line, CQorvIPXRoutingService::LearntServer* server)
{
    // Skipping to the first digit drops the code letters in front of the type. A line without a
    // digit leaves an empty rest, hence fewer than three words, and is refused.
    size_t start = 0;
    while (start < line.size() && !std::isdigit(static_cast<unsigned char>(line[start])))
        ++start;
    const std::vector<std::string_view> words = Words(line.substr(start));
    if (words.size() < 3)
        return false;
    const std::string address(words[2]);
    // The third word holds address and socket together: "AA.0000.0000.0001:0451" splits into
    // address "AA.0000.0000.0001" and port "0451".
    const size_t colon = address.find(':');
    if (colon == std::string::npos)
        return false;
    server->type = std::string(words[0]);
    server->name = std::string(words[1]);
    server->address = address.substr(0, colon);
    server->port = address.substr(colon + 1);
    // These fields later become arguments of "ipx sap", and ServersText refuses the whole list for
    // one bad entry. Filtering here keeps a misread line from blocking the servers already
    // recorded.
    return cmdengine::IsDecimalNumber(server->type.c_str(), 5) && SUCCEEDED(CheckWordArgument(server->name.c_str())) &&
           server->name.size() <= 47 && cmdengine::IsIpxAddress(server->address.c_str()) &&
           SUCCEEDED(CheckHexArgument(server->port.c_str(), 4));
}

// Compares the hexadecimal values and not the spelling, so "AA" and "000000aa" (both 170) are the
// same network even if the router and the record differ in case or leading zeros.
bool SameNetwork(const std::string& a, const std::string& b)
{
    return std::strtoul(a.c_str(), nullptr, 16) == std::strtoul(b.c_str(), nullptr, 16);
}

} // namespace

std::vector<CQorvIPXRoutingService::LearntRoute> CQorvIPXRoutingService::ReadLearntRoutes(std::string_view listing)
{
    std::vector<LearntRoute> routes;
    for (std::string_view line : cmdengine::LinesWith(listing, "via", kMaxLines)) {
        // A fresh entry for each line, so fields left by a refused line cannot leak into the next
        // one.
        LearntRoute found;
        if (!ReadRouteLine(line, &found.destination, &found.nextHop))
            continue;
        found.dialer = cmdengine::DialerOf(line);
        routes.push_back(found);
    }
    return routes;
}

std::vector<CQorvIPXRoutingService::LearntServer> CQorvIPXRoutingService::ReadLearntServers(std::string_view listing)
{
    std::vector<LearntServer> servers;
    for (std::string_view line : cmdengine::LinesWith(listing, "P  ", kMaxLines)) {
        LearntServer found;
        if (!ReadServerLine(line, &found))
            continue;
        found.dialer = cmdengine::DialerOf(line);
        servers.push_back(found);
    }
    return servers;
}

void CQorvIPXRoutingService::Report(bool succeeded)
{
    cmdengine::Notify(kSource, succeeded ? MT_QORV_IPX_ROUTE_SEARCH_SUCCEEDED : MT_QORV_IPX_ROUTE_SEARCH_FAILED, 0,
                      m_dwGroup);
}

HRESULT CQorvIPXRoutingService::Configure(CAsyncObject* request, CRouterData*, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* routing = dynamic_cast<CIPXRoutingService*>(m_pService);
    if (!routing)
        return E_FAIL;
    int enabled = 0;
    HRESULT hr = routing->GetServiceEnabled(&enabled);
    if (FAILED(hr))
        return hr;
    {
        // The inner block limits the lock to the send, so the notification below goes out after
        // the lock's scope has ended.
        CConnectionLock hold(target);
        std::vector<char> reply(kBlockReply, '\0');
        if (FAILED(hr = target->Send(enabled ? "ipx routing\r\n" : "no ipx routing\r\n", reply.data(), kBlockReply)))
            return hr;
        // A shutdown seen here answers E_ABORT and skips the notification, although the command
        // has already gone to the router.
        if (request->IsShutdown(0))
            return E_ABORT;
    }
    cmdengine::Notify(kSource, MT_QORV_IPX_ROUTING_SERVICE_CONFIGURED, reinterpret_cast<LPARAM>(routing), m_dwGroup);
    return S_OK;
}

HRESULT CQorvIPXRoutingService::ConfigureLayer2Node(CAsyncObject* request, CRouterData*, CCommandTarget* target,
                                                    CLayer2Node* node)
{
    if (!request || !target || !node)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* routing = dynamic_cast<CIPXRoutingService*>(m_pService);
    if (!routing)
        return E_FAIL;
    int enabled = 0, interval = 0;
    HRESULT hr = routing->GetServiceEnabled(&enabled);
    // hr is still a success when routing is off or the connection has no IPX node, so both cases
    // answer success with nothing sent.
    if (FAILED(hr) || !enabled || !IPXNodeOf(node))
        return hr;
    if (FAILED(hr = routing->GetSAPInterval(&interval)))
        return hr;
    // Checked before the lock is taken: 0 and 65535 pass, -1 or 65536 answers E_INVALIDARG with
    // nothing sent.
    if (FAILED(CheckNumberArgument(interval, 0, kMaxSAPInterval)))
        return E_INVALIDARG;
    const std::string line = FormatString(" ipx sap-interval %d\r\n", interval);
    CConnectionLock hold(target);
    char reply[kConfigReply] = "";
    return target->Send(line.c_str(), reply, sizeof reply);
}

HRESULT CQorvIPXRoutingService::ConfigureAfter(CAsyncObject* request, CRouterData*, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* routing = dynamic_cast<CIPXRoutingService*>(m_pService);
    if (!routing)
        return E_FAIL;
    // The -1 start value, like 0, means no autonomous system: only a number above 0 leads to a "no
    // ipx router eigrp" command below.
    int enabled = 0, as = -1;
    IP_ROUTING_TYPE type = IP_ROUTING_UNKNOWN;
    HRESULT hr = routing->GetServiceEnabled(&enabled);
    if (FAILED(hr) || !enabled)
        return hr;
    if (FAILED(hr = routing->GetRoutingType(&type)) || FAILED(hr = routing->GetAutonomousSystem(&as)))
        return hr;
    // EIGRP needs its autonomous system; one above 0 is removed from the other forms
    if ((type == IP_ROUTING_EIGRP || as > 0) && FAILED(CheckNumberArgument(as, 1, kMaxAutonomousSystem)))
        return E_INVALIDARG;
    std::string networks;
    int count = 0;
    if (FAILED(hr = routing->GetNumberOfRoutingLayer2Nodes(&count)))
        return hr;
    // Collects one network command for each routing connection that has an IPX node; connections
    // without one are skipped. A network number that fails the check stops the whole
    // configuration, because nothing has been sent yet. Networks AA and BB give " network AA\r\n|
    // network BB\r\n|".
    for (int i = 0; i < count; ++i) {
        CLayer2Node* node = nullptr;
        if (FAILED(hr = routing->GetRoutingLayer2Node(i, &node)))
            return hr;
        CIPXNode* ipx = IPXNodeOf(node);
        if (!ipx)
            continue;
        char number[33] = "";
        if (FAILED(hr = ipx->GetNetworkNumber(number, sizeof number)))
            return hr;
        if (!cmdengine::IsIpxNetwork(number))
            return E_INVALIDARG;
        networks += std::string(" network ") + number + "\r\n|";
    }
    std::string block;
    // Each form also removes the protocol it does not use. RIP with network AA and autonomous
    // system 10 gives "ipx router rip", " network AA", "no ipx router eigrp 10". The network
    // commands must directly follow their router command, since they belong to its configuration
    // block.
    switch (type) {
    case IP_ROUTING_STATIC:
    case IP_ROUTING_NONE:
        block = "no ipx router rip\r\n|";
        if (as > 0)
            block += FormatString("no ipx router eigrp %d\r\n|", as);
        break;
    case IP_ROUTING_RIP:
        block = "ipx router rip\r\n|" + networks;
        if (as > 0)
            block += FormatString("no ipx router eigrp %d\r\n|", as);
        break;
    case IP_ROUTING_EIGRP:
        block = FormatString("ipx router eigrp %d\r\n|", as) + networks + "no ipx router rip\r\n|";
        break;
    // A routing type without a case here stops before the lock, so the router keeps what it had.
    default:
        return E_FAIL;
    }
    // Every command was appended with a closing bar, and the last one has no command after it to
    // separate.
    cmdengine::DropLast(block);
    // Both lists are built before the first send, so a bad route or server is answered while the
    // router is still untouched, and not after the protocol block has gone out.
    std::string routes, servers;
    if (FAILED(hr = StaticRoutesText(&routes)) || FAILED(hr = ServersText(&servers)))
        return hr;
    CConnectionLock hold(target);
    if (FAILED(hr = MultiSendText(target, block, kBlockReply)))
        return hr;
    // An empty text means the list has no entries, and then nothing is sent for it.
    if (!routes.empty() && FAILED(hr = MultiSendText(target, routes)))
        return hr;
    if (!servers.empty() && FAILED(hr = MultiSendText(target, servers)))
        return hr;
    return S_OK;
}

// Builds the text without sending it. The static_cast is unchecked, so callers must first have
// confirmed with dynamic_cast that m_pService is an IPX routing service; ConfigureAfter and
// ConfigureStaticRoutes both do.
HRESULT CQorvIPXRoutingService::StaticRoutesText(std::string* text)
{
    auto* routing = static_cast<CIPXRoutingService*>(m_pService);
    int count = 0;
    HRESULT hr = routing->GetNumberOfStaticRoutes(&count);
    if (FAILED(hr))
        return hr;
    text->clear();
    for (int i = 0; i < count; ++i) {
        CIPXStaticRoute* route = nullptr;
        if (FAILED(hr = routing->GetStaticRoute(i, &route)))
            return hr;
        if (!cmdengine::IsIpxNetwork(route->Destination.c_str()))
            return E_INVALIDARG;
        std::string exit;
        // A route leaves either through a connection, named by ConnectionName, or through a next
        // hop address. The connection wins when both are set, and only the address needs the IPX
        // check. A route to AA by address reads "ipx route AA BB.0000.0c00.0001 floating-static".
        if (route->Layer2Node) {
            if (FAILED(hr = cmdengine::ConnectionName(route->Layer2Node, false, &exit)))
                return hr;
        } else {
            exit = route->NextHop;
            if (!cmdengine::IsIpxAddress(exit.c_str()))
                return E_INVALIDARG;
        }
        *text += "ipx route " + route->Destination + " " + exit + " floating-static\r\n|";
    }
    cmdengine::DropLast(*text);
    return S_OK;
}

// Has the same precondition as StaticRoutesText: the caller must have confirmed the type of
// m_pService.
HRESULT CQorvIPXRoutingService::ServersText(std::string* text)
{
    auto* routing = static_cast<CIPXRoutingService*>(m_pService);
    int count = 0;
    HRESULT hr = routing->GetNumberOfServers(&count);
    if (FAILED(hr))
        return hr;
    text->clear();
    for (int i = 0; i < count; ++i) {
        CIPXServer* server = nullptr;
        if (FAILED(hr = routing->GetServer(i, &server)))
            return hr;
        // One field that fails makes the whole list fail, so a list is never sent in part. A valid
        // entry reads "ipx sap 4 FS1 AA.0000.0000.0001 0451 2", with the hop count last.
        if (!cmdengine::IsDecimalNumber(server->ServerType.c_str(), 5) ||
            FAILED(CheckWordArgument(server->ServerName.c_str())) ||
            !cmdengine::IsIpxAddress(server->ServerAddress.c_str()) ||
            FAILED(CheckHexArgument(server->ServerPort.c_str(), 4)))
            return E_INVALIDARG;
        *text += "ipx sap " + server->ServerType + " " + server->ServerName + " " + server->ServerAddress + " " +
                 server->ServerPort + FormatString(" %d\r\n|", server->Hops);
    }
    cmdengine::DropLast(*text);
    return S_OK;
}

HRESULT CQorvIPXRoutingService::ConfigureStaticRoutes(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (!dynamic_cast<CIPXRoutingService*>(m_pService))
        return E_FAIL;
    // The builder is handed over as a callback that fills the text; the type check above is what
    // makes its static_cast valid.
    return cmdengine::SendBuiltText(target, [this](std::string* text) { return StaticRoutesText(text); });
}

HRESULT CQorvIPXRoutingService::ConfigureServers(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (!dynamic_cast<CIPXRoutingService*>(m_pService))
        return E_FAIL;
    return cmdengine::SendBuiltText(target, [this](std::string* text) { return ServersText(text); });
}

// Without a corporate connection this can answer success while network and bri stay unset. Callers
// must therefore stop on dialer 0 before using either, as both searches do.
HRESULT CQorvIPXRoutingService::CorporateDialer(CRouterData* root, int* dialer, std::string* network, std::string* bri)
{
    cmdengine::BRIDialers dialers;
    HRESULT hr = cmdengine::FirstBRIDialers(root, &dialers);
    *dialer = dialers.corporateDialer;
    if (FAILED(hr) || !dialers.corporate)
        return hr;
    CIPXNode* ipx = IPXNodeOf(dialers.corporate);
    if (!ipx)
        return E_FAIL;
    char number[33] = "";
    if (FAILED(hr = ipx->GetNetworkNumber(number, sizeof number)))
        return hr;
    if (!cmdengine::IsIpxNetwork(number))
        return E_INVALIDARG;
    *network = number;
    return cmdengine::InterfaceName(dialers.bri, bri);
}

// The ping goes to node ffff.ffff.ffff, the broadcast address of the network, so no particular
// host need be known; for network AA it is "ping ipx AA.ffff.ffff.ffff". Its reply text is not
// looked at, only whether the send worked: the purpose is traffic that raises the call.
HRESULT CQorvIPXRoutingService::CallAndShow(CAsyncObject* request, CCommandTarget* target, const std::string& network,
                                            DWORD ms, const char* show, std::string* reply)
{
    HRESULT hr = MultiSendText(target, "ping ipx " + network + ".ffff.ffff.ffff\r\n", kShowReply);
    if (FAILED(hr))
        return hr;
    // The wait gives the far side time to announce its routes and servers before they are listed.
    // A true result is taken as the request being shut down.
    if (cmdengine::WaitOnRequest(request, ms))
        return E_ABORT;
    // The buffer is on the heap because of its size, and zeroed so that it reads as an empty
    // string if nothing is written.
    std::vector<char> buffer(kShowReply, '\0');
    if (FAILED(hr = target->MultiSend(show, buffer.data(), kShowReply)))
        return hr;
    *reply = buffer.data();
    return S_OK;
}

HRESULT CQorvIPXRoutingService::SearchForStaticRoutes(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    auto* routing = dynamic_cast<CIPXRoutingService*>(m_pService);
    if (!routing)
        return E_FAIL;
    int dialer = 0;
    std::string network, bri;
    HRESULT hr = CorporateDialer(root, &dialer, &network, &bri);
    if (FAILED(hr) || dialer == 0)
        return hr;
    CConnectionLock hold(target);
    std::string reply;
    // Calls again while the listing shows no "via", at most three times with 20 seconds each, so
    // the lock can be held for a minute or more. If the third listing has none either, the search
    // still goes on, adds nothing and writes the routes already recorded.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (FAILED(hr = CallAndShow(request, target, network, 20000, "show ipx route\r\n", &reply)))
            return hr;
        if (cmdengine::Contains(reply, "via"))
            break;
    }
    for (const LearntRoute& found : ReadLearntRoutes(reply)) {
        // Routes that came over another dialer, or with none named (-1), are not the corporate
        // network's.
        if (found.dialer != dialer)
            continue;
        int count = 0;
        bool known = false;
        // The count is read anew for each found route, so routes added earlier in this loop are
        // compared too, and a network listed twice is added once.
        if (FAILED(hr = routing->GetNumberOfStaticRoutes(&count)))
            return hr;
        for (int i = 0; i < count && !known; ++i) {
            CIPXStaticRoute* route = nullptr;
            if (FAILED(hr = routing->GetStaticRoute(i, &route)))
                return hr;
            known = SameNetwork(route->Destination, found.destination);
        }
        if (known)
            continue;
        CIPXStaticRoute* route = nullptr;
        if (FAILED(hr = routing->AddStaticRoute(&route)))
            return hr;
        route->Destination = found.destination;
        route->NextHop = found.nextHop;
        // A null connection makes StaticRoutesText use the next hop address as the exit.
        route->Layer2Node = nullptr;
    }
    // "ipx route" is a global configuration command, so the session enters that mode first and
    // leaves it with "end". All recorded routes are written, not just the new ones.
    if (FAILED(hr = MultiSendText(target, "configure terminal\r\n")) ||
        FAILED(hr = ConfigureStaticRoutes(request, root, target)))
        return hr;
    return MultiSendText(target, "end\r\n");
}

HRESULT CQorvIPXRoutingService::SearchForServers(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    auto* routing = dynamic_cast<CIPXRoutingService*>(m_pService);
    if (!routing)
        return E_FAIL;
    int dialer = 0;
    std::string network, bri;
    HRESULT hr = CorporateDialer(root, &dialer, &network, &bri);
    if (FAILED(hr) || dialer == 0)
        return hr;
    CConnectionLock hold(target);
    std::string reply;
    // Unlike the route search, this calls only once, with a longer wait of 25 seconds.
    if (FAILED(hr = CallAndShow(request, target, network, 25000, "show ipx servers\r\n", &reply)))
        return hr;
    for (const LearntServer& found : ReadLearntServers(reply)) {
        if (found.dialer != dialer)
            continue;
        int count = 0;
        bool known = false;
        if (FAILED(hr = routing->GetNumberOfServers(&count)))
            return hr;
        for (int i = 0; i < count && !known; ++i) {
            CIPXServer* server = nullptr;
            if (FAILED(hr = routing->GetServer(i, &server)))
                return hr;
            // The port is not compared: a server with the same type, name and address counts as
            // known and keeps its recorded port. The comparison is by text, so types "4" and
            // "0004" differ.
            known = server->ServerType == found.type && server->ServerName == found.name &&
                    server->ServerAddress == found.address;
        }
        if (known)
            continue;
        CIPXServer* server = nullptr;
        if (FAILED(hr = routing->AddServer(&server)))
            return hr;
        server->ServerType = found.type;
        server->ServerName = found.name;
        server->ServerAddress = found.address;
        server->ServerPort = found.port;
        // A fixed value; the hop count in the listing is not read.
        server->Hops = 2;
    }
    // "clear interface" is a privileged command, so it has to follow "end". With bri "BRI0" the
    // last text is "end", then "clear interface BRI0". Saving comes last, so it happens only if
    // all of these succeeded.
    if (FAILED(hr = MultiSendText(target, "configure terminal\r\n")) ||
        FAILED(hr = ConfigureServers(request, root, target)) ||
        FAILED(hr = MultiSendText(target, "end\r\n|clear interface " + bri + "\r\n")))
        return hr;
    return cmdengine::SaveConfiguration(request, root, target, m_dwGroup);
}

// Every outcome, bad arguments included, runs through the one chain so that Report is reached
// exactly once. Servers are searched only after the route search succeeded. When no search is
// wanted, hr stays a success and success is reported.
HRESULT CQorvIPXRoutingService::Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    HRESULT hr = S_OK;
    auto* routing = dynamic_cast<CIPXRoutingService*>(m_pService);
    int search = 0;
    if (!request || !root || !target)
        hr = E_POINTER;
    else if (request->IsShutdown(0))
        hr = E_ABORT;
    else if (!routing)
        hr = E_FAIL;
    else if (SUCCEEDED(hr = routing->GetNeedSearchForStaticRoutes(&search)) && search &&
             SUCCEEDED(hr = SearchForStaticRoutes(request, root, target)))
        hr = SearchForServers(request, root, target);
    Report(SUCCEEDED(hr));
    // Other success codes are folded into S_OK.
    return FAILED(hr) ? hr : S_OK;
}
