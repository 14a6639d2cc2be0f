/*
 * Turns the stored IP routing model into router commands and checks the result with a ping. The
 * configuring methods read the model into strings first, with a "|" between commands, and then
 * send them under a connection lock. The private text builders cast m_pService without a check, so
 * they may run only after a public method has proved its type with dynamic_cast. Test picks one of
 * two paths: a cable modem's gateway is learnt and pinged, otherwise routes are learnt over ISDN
 * if asked for and the DNS test target is pinged. Ping outcomes leave through Report, while the
 * HRESULT tells whether the test itself could run.
 */
#include "Cmdengine/QorvIPRoutingService.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvParser.h"
#include "Cmdengine/QorvServiceText.h"
#include "Cmdengine/QorvSettings.h"
#include "Cmdengine/QorvText.h"
#include "Cmdengine/RequestWait.h"
#include "Devstore/DNSService.h"
#include "Devstore/IPNode.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IPNetwork.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/CString.h"
#include "Platform/Clock.h"

#include <algorithm>
#include <cctype>
#include <vector>

using platform::FormatString;

using cmdengine::MultiSendText;

namespace {

constexpr const char* kSource = "Cmdengine/QorvIPRoutingService";
// Size of the fixed buffers that take replies to pings and "show ip redirect". The routing table
// can be longer, so it is read with SendWhole into a string instead.
constexpr DWORD kShowReply = 4096;
constexpr size_t kMaxRouteLines = 1000;

// The network address of a node's IP network; empty when the node has none or it is not valid.
std::string NetworkOf(CIPNode* ip)
{
    CIPNetwork network;
    int valid = 0;
    char address[CIPNetwork::kAddressTextSize] = "";
    // The tests run left to right, so the address is read only from a network that has declared
    // itself valid. The result is pasted into "network" commands, hence the last test for a dotted
    // address.
    if (!ip || FAILED(ip->GetIPNetwork(&network)) || FAILED(network.IsValid(&valid)) || !valid ||
        FAILED(network.GetNetworkAddress(address)) || !cmdengine::IsDottedQuad(address))
        return {};
    return address;
}

// Null stands for no node, no IP layer and a layer-3 node of another type alike, so callers need
// only one test.
CIPNode* IPNodeOf(CLayer2Node* node)
{
    CLayer3Node* leaf = nullptr;
    if (!node || FAILED(node->GetLayer3Node(&leaf, LAYER_3_IP)) || !leaf)
        return nullptr;
    return dynamic_cast<CIPNode*>(leaf);
}

std::string MaskOf(int prefix)
{
    // A prefix of 0 is handled apart because shifting a 32-bit value by 32 is undefined. The final
    // mask drops the bits that rise above 32 where unsigned long is 64 bits wide. For prefix 20
    // the shift is 12, giving 0xFFFFF000, or 255.255.240.0. The prefix must be 0 to 32.
    const unsigned long bits = prefix == 0 ? 0ul : (0xFFFFFFFFul << (32 - prefix)) & 0xFFFFFFFFul;
    return FormatString("%lu.%lu.%lu.%lu", bits >> 24, (bits >> 16) & 0xFF, (bits >> 8) & 0xFF, bits & 0xFF);
}

using LearntRoute = CQorvIPRoutingService::LearntRoute;

bool ReadRouteLine(std::string_view line, LearntRoute* route)
{
    size_t start = 0;
    // isdigit is undefined for negative values, which a plain char can hold, hence the cast.
    while (start < line.size() && !std::isdigit(static_cast<unsigned char>(line[start])))
        ++start;
    const size_t slash = line.find('/', start);
    if (start >= line.size() || slash == std::string_view::npos)
        return false;
    route->network = std::string(line.substr(start, slash - start));
    size_t end = slash + 1;
    while (end < line.size() && line[end] != ' ')
        ++end;
    const std::string prefix(line.substr(slash + 1, end - slash - 1));
    if (!cmdengine::IsDottedQuad(route->network.c_str()) || !cmdengine::IsDecimalNumber(prefix.c_str(), 2))
        return false;
    const int bits = cmdengine::ReadDecimal(prefix);
    // Two digits can still say 45, which would make MaskOf shift by a negative count.
    if (bits > 32)
        return false;
    route->mask = MaskOf(bits);
    route->dialer = cmdengine::DialerOf(line);
    // A negative dialer number means the line names no dialer, so the route is of no use to the
    // caller.
    return route->dialer >= 0;
}

// A route counts as recorded only if network, mask and connection all match; the same network over
// the other dialer is a new route. If the count cannot be read the answer is false, so the caller
// goes on to add the route.
bool AlreadyRecorded(CIPRoutingService* routing, const LearntRoute& route, CLayer2Node* node)
{
    int count = 0;
    if (FAILED(routing->GetNumberOfStaticRoutes(&count)))
        return false;
    for (int i = 0; i < count; ++i) {
        CIPStaticRoute* r = nullptr;
        if (SUCCEEDED(routing->GetStaticRoute(i, &r)) && r && r->Destination == route.network.c_str() &&
            r->DestinationMask == route.mask.c_str() && r->Layer2Node == node)
            return true;
    }
    return false;
}

} // namespace

std::vector<CQorvIPRoutingService::LearntRoute> CQorvIPRoutingService::ReadLearntRoutes(std::string_view listing)
{
    std::vector<LearntRoute> routes;
    for (std::string_view line : cmdengine::LinesWith(listing, "via", kMaxRouteLines)) {
        // A fresh object for each line keeps fields left by a rejected line out of the next route.
        // Duplicates are not removed here; SearchForStaticRoutes compares each route with the
        // model before adding it.
        LearntRoute found;
        if (ReadRouteLine(line, &found))
            routes.push_back(found);
    }
    return routes;
}

std::string CQorvIPRoutingService::ReadGateway(std::string_view reply)
{
    const CString line = CQorvParser::GetLine(std::string(reply).c_str(), "gateway", 1);
    const std::string text = line.Str();
    const size_t digit = text.find_first_of("0123456789");
    if (digit == std::string::npos)
        return {};
    const std::string gateway(cmdengine::TrimBlanks(std::string_view(text).substr(digit)));
    // a gateway read from the router goes into a command only as a plain address
    if (FAILED(cmdengine::CheckAddresses({gateway.c_str()})) || !CIPAddress(gateway.c_str()).IsValid())
        return {};
    return gateway;
}

void CQorvIPRoutingService::Report(bool pinged)
{
    cmdengine::Notify(kSource, pinged ? MT_QORV_DEFAULT_GATEWAY_PINGED : MT_QORV_DEFAULT_GATEWAY_NOT_PINGED, 0,
                      m_dwGroup);
}

HRESULT CQorvIPRoutingService::Configure(CAsyncObject* request, CRouterData*, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* routing = dynamic_cast<CIPRoutingService*>(m_pService);
    if (!routing)
        return E_FAIL;
    int enabled = 0, classless = 0;
    DWORD device = 0;
    IP_ROUTING_TYPE type = IP_ROUTING_UNKNOWN;
    HRESULT hr = routing->GetServiceEnabled(&enabled);
    if (FAILED(hr) || FAILED(hr = target->GetDeviceType(&device)) || FAILED(hr = routing->GetRoutingType(&type)))
        return hr;
    std::string text;
    if (!enabled) {
        text = "no ip routing\r\n|";
    } else {
        // Unlike the other reads, a failure here does not stop the step; it counts as classless
        // routing being off.
        if (FAILED(routing->GetIPClassless(&classless)))
            classless = 0;
        text = std::string("ip routing\r\n|") + (classless ? "ip classless\r\n|" : "no ip classless\r\n|") +
               "ip subnet-zero\r\n";
    }
    {
        // The block releases the lock before the notification below goes out. A shutdown seen
        // after the send returns E_ABORT without that notification, although the commands have
        // already been sent.
        CConnectionLock hold(target);
        if (FAILED(hr = MultiSendText(target, text)))
            return hr;
        if (request->IsShutdown(0))
            return E_ABORT;
    }
    cmdengine::Notify(kSource, MT_QORV_IP_ROUTING_SERVICE_CONFIGURED, reinterpret_cast<LPARAM>(routing), m_dwGroup);
    return S_OK;
}

HRESULT CQorvIPRoutingService::ConfigureLayer2Node(CAsyncObject* request, CRouterData*, CCommandTarget* target,
                                                   CLayer2Node* node)
{
    if (!request || !target || !node)
        return E_POINTER;
    auto* routing = dynamic_cast<CIPRoutingService*>(m_pService);
    if (!routing)
        return E_FAIL;
    if (request->IsShutdown(0))
        return E_ABORT;
    int enabled = 0, cache = 0, proxy = 0;
    HRESULT hr = routing->GetServiceEnabled(&enabled);
    // With routing off, or a connection without an IP node, hr is still a success code, so the
    // connection is passed over quietly and nothing is sent.
    if (FAILED(hr) || !enabled || !IPNodeOf(node))
        return hr;
    if (FAILED(hr = routing->GetIPRouterCache(&cache)) || FAILED(hr = routing->GetIPProxyARP(&proxy)))
        return hr;
    std::string text = cache ? " ip route-cache\r\n|" : " no ip route-cache\r\n|";
    // Turning proxy ARP off also turns directed broadcasts off; turning it on leaves that setting
    // unmentioned. The commands name no interface, so the router must already be in the
    // connection's interface mode.
    text += proxy ? " ip proxy-arp\r\n" : " no ip proxy-arp\r\n| no ip directed-broadcast\r\n";
    CConnectionLock hold(target);
    return MultiSendText(target, text);
}

HRESULT CQorvIPRoutingService::NetworkStatements(int area, std::string* text)
{
    auto* routing = static_cast<CIPRoutingService*>(m_pService);
    int count = 0;
    HRESULT hr = routing->GetNumberOfRoutingLayer2Nodes(&count);
    if (FAILED(hr))
        return hr;
    // Collected apart so that the network lines come before the passive ones, whatever the order
    // of the connections.
    std::string networks, passive;
    for (int i = 0; i < count; ++i) {
        CLayer2Node* node = nullptr;
        DEST_TYPE dest = DEST_NONE;
        if (FAILED(hr = routing->GetRoutingLayer2Node(i, &node)) || FAILED(hr = node->GetDestinationType(&dest)))
            return hr;
        if (dest == DEST_ISP) {
            CInterface* itf = nullptr;
            INTERFACE_TYPE type = INTERFACE_UNKNOWN;
            if (FAILED(hr = node->GetParent(&itf)))
                return hr;
            if (!itf)
                return E_FAIL;
            if (FAILED(hr = itf->GetType(&type)))
                return hr;
            std::string name;
            // One BRI interface can carry both a provider and a corporate connection, so the name
            // must come from the connection there; elsewhere the interface's own name will do.
            if (type == INTERFACE_BRI)
                hr = cmdengine::ConnectionName(node, false, &name);
            else
                hr = cmdengine::InterfaceName(itf, &name);
            if (FAILED(hr))
                return hr;
            passive += " passive-interface " + name + "\r\n|";
            continue;
        }
        CIPNode* ip = IPNodeOf(node);
        int negotiated = 0;
        // A negotiated address gives no fixed network to announce. A failed read of the flag also
        // skips the connection rather than ending the whole step.
        if (!ip || FAILED(ip->GetIPNegotiatedEnabled(&negotiated)) || negotiated)
            continue;
        const std::string network = NetworkOf(ip);
        if (network.empty())
            continue;
        networks += " network " + network;
        if (area > -1)
            networks += FormatString(" area %d ", area);
        networks += "\r\n|";
    }
    *text += networks + passive;
    return S_OK;
}

// Appends the default route, preferring a gateway address to a gateway interface. With static
// routing the address is passed over and only the interface counts. Nothing is appended, and the
// result is S_OK, when neither applies. For a router device the old default route is removed
// first.
HRESULT CQorvIPRoutingService::DefaultRouteText(bool router, std::string* text)
{
    auto* routing = static_cast<CIPRoutingService*>(m_pService);
    char address[32] = "";
    CInterface* gateway = nullptr;
    IP_ROUTING_TYPE type = IP_ROUTING_UNKNOWN;
    // Neither result is checked: address starts empty and gateway null, and those values alone
    // choose the branch below.
    routing->GetDefaultGateway(address, sizeof address);
    routing->GetDefaultGateway(&gateway);
    HRESULT hr = routing->GetRoutingType(&type);
    if (FAILED(hr))
        return hr;
    if (*address && type != IP_ROUTING_STATIC) {
        if (FAILED(hr = cmdengine::CheckAddresses({address})))
            return hr;
        if (router)
            *text += "no ip route 0.0.0.0 0.0.0.0\r\n|";
        *text += std::string("ip route 0.0.0.0 0.0.0.0 ") + address + "\r\n";
        return S_OK;
    }
    if (!gateway)
        return S_OK;
    int nodes = 0;
    INTERFACE_TYPE itfType = INTERFACE_UNKNOWN;
    if (FAILED(hr = gateway->GetNumberOfLayer2Nodes(&nodes)) || FAILED(hr = gateway->GetType(&itfType)))
        return hr;
    CLayer2Node* exit = nullptr;      // the connection the default route leaves by
    CLayer2Node* backupOf = nullptr;  // the connection whose backup interface backs it up
    // A single connection is used whatever its destination. Among several, the last one leading to
    // the provider becomes the exit: with corporate, provider, corporate the exit is the second.
    // An interface with no connections leaves exit null and so gets no route.
    if (nodes == 1) {
        if (FAILED(hr = gateway->GetLayer2Node(0, &exit)))
            return hr;
        backupOf = exit;
    } else {
        for (int i = 0; i < nodes; ++i) {
            CLayer2Node* node = nullptr;
            DEST_TYPE dest = DEST_NONE;
            if (FAILED(hr = gateway->GetLayer2Node(i, &node)) || FAILED(hr = node->GetDestinationType(&dest)))
                return hr;
            if (dest == DEST_ISP)
                exit = node;
            backupOf = node;
        }
        // no connection to the provider: no default route
        if (!exit)
            return S_OK;
    }
    std::string route;
    // A leased BRI line is addressed by its channel, so an interface named "BRI0" becomes
    // "BRI0:1".
    if (nodes == 1 && itfType == INTERFACE_BRI_LEASED) {
        if (FAILED(hr = cmdengine::InterfaceName(gateway, &route)))
            return hr;
        route += ":1";
    } else if (FAILED(hr = cmdengine::ConnectionName(exit, false, &route))) {
        return hr;
    }
    CInterface* backup = nullptr;
    if (backupOf && FAILED(hr = backupOf->GetBackupInterface(&backup)))
        return hr;
    if (backup) {
        int number = -1;
        if (FAILED(hr = backup->GetInterfaceNumber(&number)))
            return hr;
        // The dialer number is one above the backup's interface number, so interface 0 gives
        // "dialer 1". The string ends the first route and opens a second command, so the append
        // below writes two default routes.
        route += FormatString("\r\n|ip route 0.0.0.0 0.0.0.0 dialer %d", number + 1);
    }
    if (router)
        *text += "no ip route 0.0.0.0 0.0.0.0\r\n";
    *text += "ip route 0.0.0.0 0.0.0.0 " + route + "\r\n";
    return S_OK;
}

// Builds the protocol text, the default route and the static routes before sending any of them, so
// a value that fails its check leaves the router untouched. With routing disabled the first two
// stay empty and only the static routes are sent.
HRESULT CQorvIPRoutingService::ConfigureAfter(CAsyncObject* request, CRouterData*, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* routing = dynamic_cast<CIPRoutingService*>(m_pService);
    if (!routing)
        return E_FAIL;
    int enabled = 0;
    IP_ROUTING_TYPE type = IP_ROUTING_UNKNOWN;
    HRESULT hr = routing->GetServiceEnabled(&enabled);
    if (FAILED(hr) || FAILED(hr = routing->GetRoutingType(&type)))
        return hr;
    std::string text, defaultRoute;
    if (enabled) {
        DWORD device = 0;
        int as = -1, area = -1, pid = -1, rip2 = 0;
        if (FAILED(hr = target->GetDeviceType(&device)) || FAILED(hr = routing->GetAutonomousSystem(&as)) ||
            FAILED(hr = routing->GetArea(&area)) || FAILED(hr = routing->GetProcessID(&pid)) ||
            FAILED(hr = routing->GetRIPVersion2(&rip2)))
            return hr;
        const bool router = device == DEVICE_TYPE_ROUTER;
        // Removal commands for the protocols not chosen, so that switching protocol does not leave
        // the old one running. They need a number: without a positive one the string is empty and
        // adds nothing.
        const std::string noIgrp = as > 0 ? FormatString("no router igrp %d\r\n|", as) : "";
        const std::string noEigrp = as > 0 ? FormatString("no router eigrp %d\r\n|", as) : "";
        const std::string noOspf = pid > 0 ? FormatString("no router ospf %d\r\n|", pid) : "";
        switch (type) {
        case IP_ROUTING_STATIC:
        case IP_ROUTING_NONE:
            text = "no router rip\r\n|" + noIgrp + noEigrp + noOspf;
            break;
        case IP_ROUTING_OSPF:
            text = FormatString("router ospf %d\r\n|", pid);
            // A failure here is not tested until after the switch; the text added in between is
            // then thrown away unsent.
            hr = NetworkStatements(area, &text);
            text += "no router rip\r\n|" + noIgrp + noEigrp;
            break;
        case IP_ROUTING_IGRP:
            text = FormatString("router igrp %d\r\n|", as);
            hr = NetworkStatements(area, &text);
            text += "no router rip\r\n|" + noEigrp + noOspf;
            break;
        case IP_ROUTING_RIP:
            text = "router rip\r\n|";
            // Only a router device is told "no version" when version 2 is off; other devices get
            // no version line.
            if (rip2)
                text += " version 2\r\n|";
            else if (router)
                text += " no version\r\n|";
            // RIP has no areas, so -1 keeps the suffix off its network lines.
            hr = NetworkStatements(-1, &text);
            text += noIgrp + noEigrp + noOspf;
            break;
        case IP_ROUTING_EIGRP:
            text = FormatString("router eigrp %d\r\n|", as);
            hr = NetworkStatements(area, &text);
            text += "no router rip\r\n|" + noIgrp + noOspf;
            break;
        default:
            return E_FAIL;
        }
        if (FAILED(hr) || FAILED(hr = DefaultRouteText(router, &defaultRoute)))
            return hr;
    }
    std::string routes;
    if (FAILED(hr = StaticRoutesText(&routes)))
        return hr;
    // One lock spans the three sends, so no other user of the connection can slip commands between
    // them while the router is in configuration mode.
    CConnectionLock hold(target);
    if (!text.empty() && FAILED(hr = MultiSendText(target, text, kShowReply)))
        return hr;
    // the default routes the router held come back should the new ones not be taken
    if (!defaultRoute.empty() &&
        FAILED(hr = target->SendChange(cmdengine::ChangeSteps(defaultRoute, target->RunListing()))))
        return hr;
    if (routes.empty())
        return S_OK;
    return MultiSendText(target, routes);
}

HRESULT CQorvIPRoutingService::StaticRoutesText(std::string* text)
{
    auto* routing = static_cast<CIPRoutingService*>(m_pService);
    int count = 0;
    HRESULT hr = routing->GetNumberOfStaticRoutes(&count);
    if (FAILED(hr))
        return hr;
    text->clear();
    for (int i = 0; i < count; ++i) {
        CIPStaticRoute* route = nullptr;
        if (FAILED(hr = routing->GetStaticRoute(i, &route)))
            return hr;
        const std::string destination = route->Destination.GetText().Str();
        const std::string mask = route->DestinationMask.GetText().Str();
        if (FAILED(hr = cmdengine::CheckAddresses({destination.c_str(), mask.c_str()})))
            return hr;
        std::string exit;
        // A connection takes precedence over the next hop, which is then neither read nor checked.
        if (route->Layer2Node) {
            if (FAILED(hr = cmdengine::ConnectionName(route->Layer2Node, false, &exit)))
                return hr;
        } else {
            exit = route->NextHop.GetText().Str();
            if (FAILED(hr = cmdengine::CheckAddresses({exit.c_str()})))
                return hr;
        }
        *text += "ip route " + destination + " " + mask + " " + exit + "\r\n|";
    }
    // The loop puts a "|" after every route; the one after the last route separates nothing and is
    // removed.
    cmdengine::DropLast(*text);
    return S_OK;
}

// Does not enter configuration mode itself; the caller must have done so, as SearchForStaticRoutes
// does just before calling it.
HRESULT CQorvIPRoutingService::ConfigureStaticRoutes(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (!dynamic_cast<CIPRoutingService*>(m_pService))
        return E_FAIL;
    return cmdengine::SendBuiltText(target, [this](std::string* text) { return StaticRoutesText(text); });
}

HRESULT CQorvIPRoutingService::SearchForStaticRoutes(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    auto* routing = dynamic_cast<CIPRoutingService*>(m_pService);
    if (!routing)
        return E_FAIL;
    cmdengine::BRIDialers dialers;
    HRESULT hr = cmdengine::FirstBRIDialers(root, &dialers);
    if (FAILED(hr))
        return hr;
    const int isp = dialers.ispDialer, rcn = dialers.corporateDialer;
    CLayer2Node *ispNode = dialers.isp, *rcnNode = dialers.corporate;
    if (isp == 0 || rcn == 0)
        return S_OK;
    std::string briName;
    if (FAILED(hr = cmdengine::InterfaceName(dialers.bri, &briName)))
        return hr;
    CIPNode* rcnIP = IPNodeOf(rcnNode);
    // Empty without a valid corporate network; the RIP lines are then left out of both command
    // strings below.
    const std::string network = NetworkOf(rcnIP);
    int negotiated = 0;
    if (rcnIP && FAILED(hr = rcnIP->GetIPNegotiatedEnabled(&negotiated)))
        return hr;

    // Both strings are finished before the first send, so no model read can fail while the default
    // route is moved. With isp 1 and rcn 2, this one swaps dialer 1 for dialer 2 and the other
    // swaps them back. "end" comes before "clear interface" because clearing is not a
    // configuration command.
    std::string out = FormatString("configure terminal\r\n|no ip route 0.0.0.0 0.0.0.0 dialer %d\r\n|"
                                   "ip route 0.0.0.0 0.0.0.0 dialer %d\r\n|",
                                   isp, rcn);
    if (!network.empty())
        out += "router rip\r\n|network " + network + "\r\n|";
    out += "end\r\n|clear interface " + briName + "\r\n";
    // Starts without "configure terminal": after a successful learn the router is already in that
    // mode, and the failure path below sends the command first. Any change to the commands above
    // needs its reverse here.
    std::string back =
        FormatString("no ip route 0.0.0.0 0.0.0.0 dialer %d\r\n|ip route 0.0.0.0 0.0.0.0 dialer %d\r\n|", rcn, isp);
    if (negotiated)
        back += FormatString("interface dialer %d\r\n|ip address negotiated\r\n|", rcn);
    if (!network.empty())
        back += "router rip\r\n|no network " + network + "\r\n|";
    back += "end\r\n|clear interface " + briName + "\r\n";

    // Held through both waits, more than a minute in all, because other commands must not run
    // while the default route is moved. The sends inside lock the same target again, so the lock
    // has to be re-entrant on one thread.
    CConnectionLock hold(target);
    // Every way out, including an abort during a wait, returns to the code below, which restores
    // the router. Nothing in here may bypass that.
    auto learn = [&]() -> HRESULT {
        HRESULT h = MultiSendText(target, out);
        if (FAILED(h))
            return h;
        if (cmdengine::WaitOnRequest(request, 5000))
            return E_ABORT;
        // The reply is not examined: the ping is there to raise the call, and success is judged by
        // the routes that appear.
        if (FAILED(h = MultiSendText(target, "ping " + CQorvSettings::ISDNCallAddress() + "\r\n")))
            return h;
        if (cmdengine::WaitOnRequest(request, 65000))
            return E_ABORT;
        // the whole table: a cut last line is never read as a route
        std::string table;
        {
            CConnectionLock hold(target);
            if (FAILED(h = target->SendWhole("show ip route\r\n", table)))
                return h;
        }
        for (const LearntRoute& found : ReadLearntRoutes(table.c_str())) {
            // Other dialers have no connection here to tie the route to.
            if (found.dialer != rcn && found.dialer != isp)
                continue;
            CLayer2Node* node = found.dialer == rcn ? rcnNode : ispNode;
            if (AlreadyRecorded(routing, found, node))
                continue;
            CIPStaticRoute* route = nullptr;
            if (FAILED(h = routing->AddStaticRoute(&route)))
                return h;
            // The new entry is filled in after it joins the model. Its exit is the connection, so
            // no next hop is set.
            route->Layer2Node = node;
            route->Destination = found.network.c_str();
            route->DestinationMask = found.mask.c_str();
        }
        // The ping and the listing ran outside configuration mode, which the route commands need.
        // All static routes of the model are then written, not just those learnt now.
        if (FAILED(h = MultiSendText(target, "configure terminal\r\n")))
            return h;
        return ConfigureStaticRoutes(request, root, target);
    };
    if (FAILED(hr = learn())) {
        // the default route and RIP go back as they were; the answer is the failure
        MultiSendText(target, "\r\nconfigure terminal\r\n|" + back);
        return hr;
    }
    if (FAILED(hr = MultiSendText(target, back)))
        return hr;
    // Saved only after the restore, so the stored configuration keeps the learnt routes but not
    // the temporary default route.
    return cmdengine::SaveConfiguration(request, root, target, m_dwGroup);
}

HRESULT CQorvIPRoutingService::CableTest(CCommandTarget* target)
{
    auto* routing = static_cast<CIPRoutingService*>(m_pService);
    Sleep(32000);  // the modem learns its gateway; not cut short
    std::vector<char> reply(kShowReply, '\0');
    HRESULT hr;
    {
        // Locked only after the long sleep, so others can use the connection in the meantime.
        CConnectionLock hold(target);
        if (FAILED(hr = target->Send("show ip redirect\r\n", reply.data(), kShowReply)))
            return hr;
    }
    const std::string gateway = ReadGateway(reply.data());
    // Finding no gateway is an outcome of the test, not an error, hence the notification together
    // with S_OK.
    if (gateway.empty()) {
        Report(false);
        return S_OK;
    }
    // Stored before the ping, so the model keeps the learnt gateway even if it does not answer.
    if (FAILED(hr = routing->SetDefaultGateway(gateway.c_str())))
        return hr;
    const std::string ping = "ping " + gateway + "\r\n";
    {
        CConnectionLock hold(target);
        DWORD old = 0;
        if (FAILED(hr = target->SetTimeout(40000, &old)))
            return hr;
        // The buffer still holds the redirect listing, and leftovers must not be searched for the
        // ping's "!".
        std::fill(reply.begin(), reply.end(), '\0');
        hr = target->Send(ping.c_str(), reply.data(), kShowReply);
        // Restored before the send's result is looked at, so a failed ping does not leave the long
        // timeout behind. If both fail, the send's code is returned.
        const HRESULT restored = target->SetTimeout(old, nullptr);
        if (FAILED(hr) || FAILED(hr = restored))
            return hr;
    }
    // Ping prints a "!" for each answered echo, so one is enough: ".!!!!" counts as pinged.
    Report(std::string_view(reply.data()).find('!') != std::string_view::npos);
    return S_OK;
}

HRESULT CQorvIPRoutingService::PingTarget(CRouterData* root, CCommandTarget* target, const std::string& ping,
                                          bool* answered, bool* skipped)
{
    *answered = false;
    *skipped = false;
    // The lock covers both the change and the restoring of the timeout, so other users of the
    // connection never send under the longer one.
    CConnectionLock hold(target);
    DWORD old = 0;
    HRESULT hr = target->SetTimeout(40000, &old);
    if (FAILED(hr))
        return hr;
    char wan[20] = "";
    // Only whether the address can be read matters; its value is not used. The timeout is put back
    // on this path too, and that result is the answer.
    if (FAILED(root->GetWANISPAddress(wan, sizeof wan))) {
        *skipped = true;
        return target->SetTimeout(old, nullptr);
    }
    std::vector<char> reply(kShowReply, '\0');
    hr = target->Send(ping.c_str(), reply.data(), kShowReply);
    const HRESULT restored = target->SetTimeout(old, nullptr);
    if (FAILED(hr) || FAILED(hr = restored))
        return hr;
    *answered = std::string_view(reply.data()).find('!') != std::string_view::npos;
    return S_OK;
}

HRESULT CQorvIPRoutingService::Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    auto* routing = dynamic_cast<CIPRoutingService*>(m_pService);
    if (!routing)
        return E_FAIL;
    if (request->IsShutdown(0))
        return E_ABORT;
    int cable = 0;
    IP_ROUTING_TYPE type = IP_ROUTING_UNKNOWN;
    HRESULT hr = root->IsCableModem(&cable);
    if (FAILED(hr) || FAILED(hr = routing->GetRoutingType(&type)))
        return hr;
    if (cable && type == IP_ROUTING_RIP)
        return CableTest(target);

    int search = 0;
    if (FAILED(hr = routing->GetNeedSearchForStaticRoutes(&search)))
        return hr;
    if (search) {
        hr = SearchForStaticRoutes(request, root, target);
        // An abort goes straight to the caller. Any other failure of the search becomes a "not
        // pinged" report with S_OK, and the DNS ping is not tried.
        if (hr == E_ABORT)
            return hr;
        if (FAILED(hr)) {
            Report(false);
            return S_OK;
        }
    }
    CService* firewall = nullptr;
    // With a firewall service in the model no ping is sent and the test reports "pinged". The same
    // holds below when the DNS service, its server or the test target is absent.
    if (SUCCEEDED(root->GetService(&firewall, SERVICE_FIREWALL, 0)) && firewall) {
        Report(true);
        return S_OK;
    }
    CService* service = nullptr;
    auto* dns = SUCCEEDED(root->GetService(&service, SERVICE_DNS, 0)) ? dynamic_cast<CDNSService*>(service) : nullptr;
    char server[20] = "";
    CString testTarget;
    if (!dns || FAILED(dns->GetDNSServer(server, sizeof server, 0)) || FAILED(dns->GetDNSTestTarget(testTarget)) ||
        !*server || testTarget.IsEmpty()) {
        Report(true);
        return S_OK;
    }
    // The target is typed into a router command, so it must be a plain host name before the ping
    // string is built.
    if (FAILED(CheckCommandArgument(testTarget)) || !cmdengine::IsHostName(testTarget)) {
        Report(false);
        return E_INVALIDARG;
    }
    const std::string ping = std::string("ping ") + testTarget.Str() + "\r\n";
    bool answered = false, skipped = false;
    // An unanswered ping is tried once more; a failed send or a skipped ping ends the loop at
    // once.
    for (int attempt = 0; attempt < 2 && !answered; ++attempt) {
        if (FAILED(hr = PingTarget(root, target, ping, &answered, &skipped)))
            return hr;
        if (skipped) {
            Report(true);
            return S_OK;
        }
    }
    Report(answered);
    return S_OK;
}
