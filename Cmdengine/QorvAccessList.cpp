/*
 * Turns access-list entries of the router model into command text, works out each list's number,
 * and sends bindings and whole rewrites to a target. An entry goes from EntryOf through CheckEntry
 * to EntryText or TimeRangeEntryText, and the finished lines reach RewriteList, which sends them
 * as one change. Numbers are not stored anywhere: NumberIn walks the model's services afresh on
 * each call, so a list keeps its number while the model's order, enabled flags and connections
 * stay as they are. The binding and the rewrite must be given the same number, or the interface
 * would name another list.
 */
#include "Cmdengine/QorvAccessList.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/QorvServiceText.h"
#include "Devstore/AccessListService.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/TimeRangeAccListProtocol.h"
#include "Devstore/routerdata.h"
#include "Platform/CString.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cmdengine {

namespace {

using platform::FormatString;

constexpr DWORD kConfigReply = 1024;

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 127 may be.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The blank at the end parts the protocol from the source address; an unlisted value gives no word
// at all. FTP, HTTP and SMTP collapse into tcp, and it is the port fields that tell them apart.
std::string ProtocolText(SERVER_PROTOCOL_TYPE protocol)
{
    switch (protocol) {
    case SERVER_PROTOCOL_TCP:
    case SERVER_PROTOCOL_FTP:
    case SERVER_PROTOCOL_HTTP:
    case SERVER_PROTOCOL_SMTP:
        return "tcp ";
    case SERVER_PROTOCOL_UDP:
        return "udp ";
    case SERVER_PROTOCOL_ICMP:
        return "icmp ";
    case SERVER_PROTOCOL_CUSEEME:
    case SERVER_PROTOCOL_H323:
    case SERVER_PROTOCOL_RCMD:
    case SERVER_PROTOCOL_REALAUDIO:
    case SERVER_PROTOCOL_RPC:
    case SERVER_PROTOCOL_SQLNET:
    case SERVER_PROTOCOL_STREAMWORKS:
    case SERVER_PROTOCOL_TFTP:
    case SERVER_PROTOCOL_VDOLIVE:
    case SERVER_PROTOCOL_IP:
        return "ip ";
    default:
        return {};
    }
}

// "any ", "host A ", or "A M " (M an inverse mask).
std::string AddressText(const std::string& address, const std::string& mask)
{
    if (address == "0.0.0.0" && mask == "255.255.255.255")
        return "any ";
    if (mask == "0.0.0.0")
        return "host " + address + " ";
    return address + " " + mask + " ";
}

// A named destination port has no blank after it; every other port part ends in one.
std::string PortText(int port, bool source)
{
    // Zero and the default -1 both mean that no port was set.
    if (port <= 0)
        return {};
    const char* named = nullptr;
    switch (port) {
    case 21:
        named = "eq ftp";
        break;
    case 23:
        named = "eq telnet";
        break;
    case 25:
        named = "eq smtp";
        break;
    case 80:
        named = "eq www";
        break;
    default:
        return FormatString("eq %d ", port);
    }
    // A source port is followed by the destination address and so needs the blank: port 25 gives
    // "eq smtp " as source and "eq smtp" as destination. What Body or EntryText puts after a
    // destination port, " established" or the time range, brings its own blank.
    return source ? std::string(named) + " " : std::string(named);
}

std::string IcmpText(const AccessListEntry& e)
{
    static const char* const kMessages[] = {"administratively-prohibited",
                                            "echo",
                                            "echo-reply",
                                            "packet-too-big",
                                            "time-exceeded",
                                            "traceroute",
                                            "unreachable"};
    // Messages count from 1, so 3 picks index 2, "echo-reply". The default -1 and values above 7
    // write nothing, which also keeps the index inside the table.
    if (e.protocol != SERVER_PROTOCOL_ICMP || e.icmpMessage < 1 || e.icmpMessage > 7)
        return {};
    return kMessages[e.icmpMessage - 1];
}

// CheckEntry and EntryText both ask this, so a time-range name is checked exactly when it is going
// to be written.
bool WritesTimeRange(const AccessListEntry& e)
{
    return Lower(e.timeRange) == "time-range" && !e.timeRangeName.empty();
}

// Action, protocol, source with its port, destination with its port, the ICMP message and
// " established".
std::string Body(const AccessListEntry& e)
{
    // Each part brings its own closing blank and an absent part is empty, so plain joining works:
    // permit, ICMP, any to any with message 2 gives "permit icmp any any echo".
    std::string text = ActionText(e.action) + ProtocolText(e.protocol) + AddressText(e.source, e.sourceMask) +
                       PortText(e.sourcePort, true) + AddressText(e.destination, e.destinationMask) +
                       PortText(e.destinationPort, false) + IcmpText(e);
    if (e.established)
        text += " established";
    return text;
}

// The place of node's interface in the model's interface list; -1 when it has none there.
HRESULT InterfacePlace(CRouterData* root, CLayer2Node* node, int* place)
{
    *place = -1;
    // A missing node is no failure; the place stays -1 and the list ends up without a number.
    if (!node)
        return S_OK;
    CInterface* itf = nullptr;
    HRESULT hr = node->GetParent(&itf);
    if (FAILED(hr))
        return hr;
    // A failed index lookup is turned into -1 and S_OK, whereas a failing GetParent above is
    // passed on to the caller.
    if (itf && FAILED(root->GetInterfacesIndex(itf, place)))
        *place = -1;
    return S_OK;
}

// The number a list would have alone; -1 when it has none.
HRESULT OwnNumber(CRouterData* root, CAccessListService* list, int base, int* number)
{
    *number = -1;
    int inside = 0, outside = 0;
    HRESULT hr = list->GetNumberOfInsideLayer2Nodes(&inside);
    if (FAILED(hr) || FAILED(hr = list->GetNumberOfOutsideLayer2Nodes(&outside)))
        return hr;
    CLayer2Node* node = nullptr;
    int offset = 0;
    // The first inside connection decides, and outside ones count only when there are no inside
    // ones, the same preference BindingDirection has.
    if (inside > 0) {
        hr = list->GetInsideLayer2Node(0, &node);
        offset = 1;
    } else if (outside > 0) {
        hr = list->GetOutsideLayer2Node(0, &node);
        offset = 2;
    } else {
        return S_OK;
    }
    if (FAILED(hr))
        return hr;
    int place = -1;
    if (FAILED(hr = InterfacePlace(root, node, &place)))
        return hr;
    // An inside list with base 100 at place 2 wants 100 + 1 + 20 = 121. Capping the place at 1000
    // keeps the product small; a place that high is past the range anyway, and Allocate then
    // starts from the range's first number.
    if (place >= 0)
        *number = base + offset + 10 * std::min(place, 1000);
    return S_OK;
}

// A number from first..last: wanted when free and in range, else the next free one upwards
// (wrapping); -1 when all are taken.
int Allocate(std::set<int>& taken, int wanted, int first, int last)
{
    // A wanted number outside the range is not an error: 201 in 100..199 starts the search at 100.
    int candidate = wanted >= first && wanted <= last ? wanted : first;
    // The loop runs once per number in the range, so each is tried once and a full set ends in -1
    // instead of circling for ever. With 121 taken, a wish for 121 gives 122.
    for (int i = 0; i <= last - first; ++i) {
        if (!taken.count(candidate)) {
            taken.insert(candidate);
            return candidate;
        }
        candidate = candidate == last ? first : candidate + 1;
    }
    return -1;
}

// Numbers the enabled lists of the kinds baseOf gives a base (0: another kind) in the model's
// order; list, when not in the model, comes last.
HRESULT NumberIn(CRouterData* root, CService* list, int (*baseOf)(SERVICE_TYPE), int first, int last,
                 HRESULT (*own)(CRouterData*, CService*, int, int*), int* number)
{
    if (!root || !list || !number)
        return E_POINTER;
    *number = -1;
    int count = 0;
    HRESULT hr = root->GetNumberOfServices(&count, SERVICE_UNKNOWN);
    if (FAILED(hr))
        return hr;
    // The set starts empty on each call, so a number depends on the lists ahead in the model and
    // not on earlier calls.
    std::set<int> taken;
    bool full = false;
    // Numbers one list (-1: it takes none); full once the range has no number left for it.
    auto take = [&](CService* s, int* got) -> HRESULT {
        *got = -1;
        SERVICE_TYPE type = SERVICE_UNKNOWN;
        int enabled = 0;
        HRESULT h = s->GetType(&type);
        if (FAILED(h) || FAILED(h = s->GetServiceEnabled(&enabled)))
            return h;
        const int base = baseOf(type);
        // Another kind or a disabled list passes with -1 and S_OK and leaves its number free for
        // the lists after it.
        if (base == 0 || !enabled)
            return S_OK;
        int wanted = -1;
        if (FAILED(h = own(root, s, base, &wanted)))
            return h;
        // A negative wish means the list has no usable connection. That is kept apart from a range
        // with no number left, which alone sets full.
        if (wanted >= 0) {
            *got = Allocate(taken, wanted, first, last);
            full = full || *got < 0;
        }
        return S_OK;
    };
    // every list is numbered, so that a model needing more numbers is refused as a whole
    bool seen = false;
    for (int i = 0; i < count; ++i) {
        CService* s = nullptr;
        if (FAILED(hr = root->GetService(i, &s)))
            return hr;
        if (!s)
            continue;
        int got = -1;
        if (FAILED(hr = take(s, &got)))
            return hr;
        if (s == list) {
            *number = got;
            seen = true;
        }
    }
    // A list not found in the model is numbered after all the others, so it cannot shift the
    // numbers they hold.
    if (!seen && FAILED(hr = take(list, number)))
        return hr;
    // The call fails even when this list did get a number, because a later one went without.
    if (full) {
        *number = -1;
        return E_FAIL;
    }
    // S_FALSE passes a FAILED test, so callers have to look at the number for -1 as well.
    return *number < 0 ? S_FALSE : S_OK;
}

// Both bases feed one range and one set of taken numbers. An IP list at place 2 and a NetBIOS list
// at place 0, both with inside connections, each want 121; the later one in the model gets 122.
// Zero tells NumberIn to pass the service over.
int ExtendedBase(SERVICE_TYPE type)
{
    switch (type) {
    case SERVICE_IPACCESSLIST:
    case SERVICE_TIMERANGEACCLIST:
        return 100;
    case SERVICE_NETBIOSACCESSLIST:
        return 120;
    default:
        return 0;
    }
}

int IpxBase(SERVICE_TYPE type) { return type == SERVICE_IPXACCESSLIST ? 900 : 0; }

HRESULT ExtendedOwn(CRouterData* root, CService* s, int base, int* number)
{
    auto* list = dynamic_cast<CAccessListService*>(s);
    if (!list)
        return E_FAIL;
    return OwnNumber(root, list, base, number);
}

HRESULT IpxOwn(CRouterData*, CService* s, int base, int* number)
{
    long id = 0;
    const HRESULT hr = s->GetUniqueID(&id);
    if (FAILED(hr))
        return hr;
    // A negative identity counts as 0. Identities 0 to 99 map straight to 900..999 and larger ones
    // fold back: 137 gives 1037, then 900 + 137 % 100 = 937.
    long n = base + std::max(id, 0L);
    if (n > 999)
        n = 900 + (n - 900) % 100;
    *number = static_cast<int>(n);
    return S_OK;
}

// The name of the PC's own Ethernet interface when the list guards it inbound and the session
// runs over telnet or the console to a router; empty otherwise.
HRESULT GuardedInterface(CRouterData* root, CCommandTarget* target, CAccessListService* list, std::string* name)
{
    // Clearing first lets the early S_OK returns below mean that nothing is guarded.
    name->clear();
    bool file = false;
    HRESULT hr = IsFileTarget(target, &file);
    if (FAILED(hr) || file)
        return hr;
    CCurrentConnection* cc = nullptr;
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    if (FAILED(hr = cmdengine::CurrentConnectionType(root, &cc, &type)))
        return hr;
    if (type != CONNECTION_C_TELNET && type != CONNECTION_C_CONSOLE)
        return S_OK;
    // a session whose interface was not found has none to guard (the lookup fails)
    CInterface* connected = nullptr;
    if (FAILED(cc->GetConnectedInterface(&connected)) || !connected)
        return S_OK;
    int inside = 0;
    if (FAILED(hr = list->GetNumberOfInsideLayer2Nodes(&inside)))
        return hr;
    for (int i = 0; i < inside; ++i) {
        CLayer2Node* node = nullptr;
        CInterface* parent = nullptr;
        LAYER_2_TYPE kind = LAYER_2_UNKNOWN;
        if (FAILED(hr = list->GetInsideLayer2Node(i, &node)) || FAILED(hr = node->GetType(&kind)) ||
            FAILED(hr = node->GetParent(&parent)))
            return hr;
        // The interfaces are compared by pointer, so the node's parent must be the very model
        // object the session reports as connected.
        if (kind != LAYER_2_ETHERNET || parent != connected)
            continue;
        int number = -1;
        if (FAILED(hr = connected->GetInterfaceNumber(&number)))
            return hr;
        // An interface numbered -1 has no name to type, so it is treated like one that is not
        // guarded.
        return number == -1 ? S_OK : InterfaceName(connected, name);
    }
    return S_OK;
}

// The fields both kinds of entry hold.
template <class Entry>
AccessListEntry CommonEntryOf(Entry& entry)
{
    // The time-range fields are left empty here; the overload for IP entries fills them in
    // afterwards.
    AccessListEntry e;
    e.action = entry.PermitOrDeny;
    e.protocol = entry.Protocol;
    e.source = entry.Source.GetText().Str();
    e.sourceMask = entry.SourceMask.GetText().Str();
    e.destination = entry.Destination.GetText().Str();
    e.destinationMask = entry.DestinationMask.GetText().Str();
    e.icmpMessage = entry.ICMPMessage;
    e.sourcePort = entry.SourcePort;
    e.destinationPort = entry.DestinationPort;
    e.established = entry.Established;
    return e;
}

} // namespace

// Walks the listing line by line, remembering whether the last unindented line was the wanted
// interface header. Both sides are squeezed before comparing, so "interface Ethernet 0" and
// "interface Ethernet0" match.
bool BoundIn(std::string_view listing, const std::string& name, const std::string& line)
{
    auto squeezed = [](std::string_view text) {
        std::string out;
        for (const char c : text)
            if (c != ' ' && c != '\t' && c != '\r')
                out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    const std::string header = squeezed("interface " + name);
    const std::string wanted = squeezed(line);
    bool inside = false;
    while (!listing.empty()) {
        const size_t end = listing.find('\n');
        const std::string_view l = listing.substr(0, end);
        // A last line without a line feed uses up the rest of the listing, which ends the loop.
        listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
        if (!l.empty() && (l[0] == ' ' || l[0] == '\t')) {
            // The whole line has to match, so a "no" form or the other direction does not count as
            // the binding.
            if (inside && squeezed(l) == wanted)
                return true;
            continue;
        }
        // An unindented line that is not the header closes the section, and so does an empty one.
        inside = squeezed(l) == header;
    }
    return false;
}

AccessListEntry EntryOf(CIPAccessListEntry& entry)
{
    AccessListEntry e = CommonEntryOf(entry);
    e.timeRange = entry.TimeRange.Str();
    e.timeRangeName = entry.TimeRangeName.Str();
    return e;
}

// The time-range fields stay empty, since TimeRangeEntryText appends its fixed range without
// reading them.
AccessListEntry EntryOf(CTimeRangeAccListProtocol& entry)
{
    return CommonEntryOf(entry);
}

// The strings are pasted unchanged into a command line, where a stray blank or line break would
// turn one value into further words or commands. Generators call this before they build the text.
HRESULT CheckEntry(const AccessListEntry& e)
{
    HRESULT hr =
        CheckAddresses({e.source.c_str(), e.sourceMask.c_str(), e.destination.c_str(), e.destinationMask.c_str()});
    if (FAILED(hr))
        return hr;
    if (WritesTimeRange(e))
        return CheckWordArgument(e.timeRangeName.c_str());
    return S_OK;
}

std::string ActionText(PERMIT_OR_DENY_TYPE action)
{
    switch (action) {
    case PERMIT_OR_DENY_PERMIT:
        return "permit ";
    case PERMIT_OR_DENY_DENY:
        return "deny ";
    default:
        return {};
    }
}

std::string EntryText(const AccessListEntry& e)
{
    std::string text = Body(e);
    // The keyword is lowered but the name keeps its case: "Time-Range" with "Work" gives "
    // time-range Work".
    if (WritesTimeRange(e))
        text += FormatString(" %s %s", Lower(e.timeRange).c_str(), e.timeRangeName.c_str());
    return text;
}

// Starts from Body and not from EntryText, so a range held by the entry itself cannot appear
// beside the fixed one.
std::string TimeRangeEntryText(const AccessListEntry& e)
{
    // the router takes the time range as the last words of an entry
    return Body(e) + " time-range TIME ";
}

HRESULT ExtendedListNumber(CRouterData* root, CService* list, int* number)
{
    return NumberIn(root, list, ExtendedBase, 100, 199, ExtendedOwn, number);
}

HRESULT IpxListNumber(CRouterData* root, CService* list, int* number)
{
    return NumberIn(root, list, IpxBase, 900, 999, IpxOwn, number);
}

HRESULT BindList(CAccessListService* list, CCommandTarget* target, CLayer2Node* node, int number)
{
    if (!list || !target || !node)
        return E_POINTER;
    const char* direction = nullptr;
    const HRESULT hr = BindingDirection(list, node, &direction);
    // A node the list is not bound at gives no direction, and the call ends with S_OK and nothing
    // sent.
    if (FAILED(hr) || !direction)
        return hr;
    // The line names no interface, so the caller must already have opened the one that node
    // belongs to.
    const std::string line = FormatString(" ip access-group %d %s\r\n", number, direction);
    CConnectionLock hold(target);
    char reply[kConfigReply] = "";
    return target->Send(line.c_str(), reply, sizeof reply);
}

HRESULT BindExtendedList(CRouterData* root, CCommandTarget* target, CAccessListService* list, CLayer2Node* node)
{
    if (!root || !list)
        return E_POINTER;
    int enabled = 0;
    HRESULT hr = list->GetServiceEnabled(&enabled);
    // Asking this before the number means a disabled list returns S_OK even when the other lists
    // overflow the range.
    if (FAILED(hr) || !enabled)
        return hr;
    int number = -1;
    if (FAILED(hr = ExtendedListNumber(root, list, &number)) || number < 0)
        return FAILED(hr) ? hr : S_OK;
    return BindList(list, target, node, number);
}

HRESULT RewriteList(CRouterData* root, CCommandTarget* target, CAccessListService* list, int number,
                    const std::string& text)
{
    if (!root || !target || !list)
        return E_POINTER;
    // The lock is held from before the listing is read until the change is sent, because the undo
    // text is worked out from that listing.
    CConnectionLock hold(target);
    std::string guarded;
    HRESULT hr = GuardedInterface(root, target, list, &guarded);
    if (FAILED(hr))
        return hr;
    // One change: the list's binding on the guarded interface lifted, the list written anew, the
    // binding given again. Should a line not be taken, the list the router held comes back, and
    // so does a binding it held.
    const std::string listing = target->RunListing();
    const std::string itf = "interface " + guarded + "\r\n";
    const std::string bind = FormatString("ip access-group %d in", number);
    std::vector<ChangeStep> steps;
    if (!guarded.empty()) {
        const bool bound = BoundIn(listing, guarded, bind);
        steps.push_back({itf, {}, {}});
        // If the router did not hold the binding, the last two parts stay empty, so undoing the
        // change does not create one. If it did, the undo text reopens the interface itself and
        // leaves it again.
        steps.push_back({"no " + bind + "\r\n", bound ? itf + "|" + bind + "\r\n|exit\r\n" : std::string(),
                         bound ? "interface " + guarded + ": " + bind : std::string()});
        steps.push_back({"exit\r\n", {}, {}});
    }
    // The removal goes first because a router appends new lines to an existing numbered list;
    // without it the old entries would stay ahead of the new ones.
    const std::vector<ChangeStep> rewrite = ChangeSteps(FormatString("no access-list %d\r\n|", number) + text, listing);
    steps.insert(steps.end(), rewrite.begin(), rewrite.end());
    // The binding is given whether or not the router had it before, since the model says that the
    // list guards this interface inbound.
    if (!guarded.empty()) {
        steps.push_back({itf, {}, {}});
        steps.push_back({bind + "\r\n", {}, {}});
        steps.push_back({"exit\r\n", {}, {}});
    }
    return target->SendChange(steps);
}

} // namespace cmdengine
