/*
 * Reads the PC's IPv4 settings from the kernel and NetworkManager and changes them through nmcli.
 * Questions about the adapter find it afresh from the interface list and route table of the
 * current LinuxNetSource, then ask nmcli about the connection behind it. A change is first
 * described in a LINUX_MANUAL_CHANGE; if nmcli cannot carry it out, the description is stored so
 * that the user can be told what to do by hand, and success clears it. The parsers take plain text
 * or bytes and pass over records they cannot read. Operations call each other under the recursive
 * m_lock, while the source pointer has a lock of its own.
 */
#include "Localsys/LinuxHostPC.h"

#include "Localsys/TextUtil.h"
#include "Platform/Process.h"
#include "Platform/System.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace localsys {

namespace {

KernelNetSource g_kernel;
// Null means g_kernel. The pointer is not owned: nothing here deletes it.
LinuxNetSource* g_source = nullptr;
// Guards the pointer only, not the calls made on the source behind it.
std::mutex g_sourceLock;

std::string Dotted(uint32_t hostOrder)
{
    return std::to_string(hostOrder >> 24) + "." + std::to_string((hostOrder >> 16) & 255) + "." +
           std::to_string((hostOrder >> 8) & 255) + "." + std::to_string(hostOrder & 255);
}

std::string SockaddrText(const sockaddr* a)
{
    // Interfaces passes the netmask straight in, and getifaddrs may leave that null; the result is
    // then empty text.
    if (a == nullptr || a->sa_family != AF_INET)
        return {};
    return Dotted(ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr));
}

// A hex field of /proc/net/route (addresses are the network-order word as the kernel holds it).
bool RouteHex(const std::string& field, uint32_t* out)
{
    // More than eight hex digits would push bits out of the 32-bit value. The result is written
    // only once the whole field has been read.
    if (field.empty() || field.size() > 8)
        return false;
    uint32_t v = 0;
    for (char c : field) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    *out = v;
    return true;
}

bool Decimal(const std::string& field, unsigned* out)
{
    // Nine digits make at most 999999999, which fits 32 bits, so the sum below cannot overflow.
    if (field.empty() || field.size() > 9)
        return false;
    unsigned v = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    *out = v;
    return true;
}

// Dotted quad to host order; false for anything else.
bool ParseDotted(const char* text, uint32_t* out)
{
    in_addr a{};
    if (text == nullptr || inet_pton(AF_INET, text, &a) != 1)
        return false;
    *out = ntohl(a.s_addr);
    return true;
}

template <class T>
bool ReadAt(const std::string& bytes, size_t at, T* out)
{
    // The first test keeps the subtraction in the second from wrapping below zero.
    if (at > bytes.size() || bytes.size() - at < sizeof(T))
        return false;
    // Copied rather than cast, since a record in a string need not be aligned for its type.
    std::memcpy(out, bytes.data() + at, sizeof(T));
    return true;
}

// Netlink pads messages and attributes to four bytes: a length of 17 takes up 20.
constexpr size_t Aligned(size_t n) { return (n + 3) & ~size_t{3}; }

// The kernel's RTM_GETADDR dump of the IPv4 addresses, up to kMaxDump bytes; empty when netlink
// cannot be read.
std::string AddressDump()
{
    constexpr size_t kMaxDump = 1 << 20;
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return {};
    // Two seconds of silence end a receive, so a missing end marker cannot hold the caller for
    // good.
    timeval wait{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    struct {
        nlmsghdr header;
        ifaddrmsg body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETADDR;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.body.ifa_family = AF_INET;
    std::string dump;
    if (::send(fd, &request, sizeof request, 0) == static_cast<ssize_t>(sizeof request)) {
        // A receive hands over one datagram and drops what does not fit, hence the large buffer.
        std::string chunk(64 * 1024, '\0');
        bool done = false;
        // The size is tested before each receive, so the last chunk may still take the dump past
        // kMaxDump.
        while (!done && dump.size() < kMaxDump) {
            const ssize_t got = ::recv(fd, chunk.data(), chunk.size(), 0);
            // On an error or timeout the messages gathered so far are still returned.
            if (got <= 0)
                break;
            const std::string part(chunk.data(), static_cast<size_t>(got));
            // This walk only looks for the end marker, to know when to stop receiving;
            // ParseAddressDump reads the contents later.
            for (size_t at = 0; at < part.size();) {
                nlmsghdr header{};
                // A length shorter than the header itself could be 0 and would leave the walk
                // standing on the same message.
                if (!ReadAt(part, at, &header) || header.nlmsg_len < sizeof header)
                    break;
                if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR)
                    done = true;
                at += Aligned(header.nlmsg_len);
            }
            dump += part;
        }
    }
    ::close(fd);
    return dump;
}

}  // namespace

// Walks the messages and, inside each address message, its attributes. Every length is checked
// against what remains before it is used, and a bad one ends the walk it belongs to, with the
// entries found before it kept.
std::vector<LinuxAddressFlags> ParseAddressDump(const std::string& bytes)
{
    std::vector<LinuxAddressFlags> out;
    for (size_t at = 0; at < bytes.size();) {
        nlmsghdr header{};
        if (!ReadAt(bytes, at, &header) || header.nlmsg_len < sizeof header ||
            header.nlmsg_len > bytes.size() - at || header.nlmsg_type == NLMSG_DONE ||
            header.nlmsg_type == NLMSG_ERROR)
            break;
        const size_t end = at + header.nlmsg_len;
        ifaddrmsg body{};
        // The body must lie inside its own message, not just inside the bytes, or fields of the
        // next message would be read as this one's.
        if (header.nlmsg_type == RTM_NEWADDR && ReadAt(bytes, at + sizeof header, &body) &&
            at + sizeof header + sizeof body <= end && body.ifa_family == AF_INET) {
            LinuxAddressFlags entry;
            // The header has room for only eight flag bits. An IFA_FLAGS attribute carries all 32
            // and replaces them when present.
            uint32_t flags = body.ifa_flags;
            std::string local, peer;
            for (size_t a = at + sizeof header + Aligned(sizeof body); a < end;) {
                rtattr attr{};
                if (!ReadAt(bytes, a, &attr) || attr.rta_len < sizeof attr || attr.rta_len > end - a)
                    break;
                const size_t data = a + sizeof attr, length = attr.rta_len - sizeof attr;
                uint32_t word = 0;
                if ((attr.rta_type == IFA_LOCAL || attr.rta_type == IFA_ADDRESS) && length == 4 &&
                    ReadAt(bytes, data, &word))
                    (attr.rta_type == IFA_LOCAL ? local : peer) = Dotted(ntohl(word));
                else if (attr.rta_type == IFA_FLAGS && length == 4 && ReadAt(bytes, data, &word))
                    flags = word;
                else if (attr.rta_type == IFA_LABEL)
                    entry.label = std::string(bytes.data() + data, strnlen(bytes.data() + data, length));
                a += Aligned(attr.rta_len);
            }
            // On a point-to-point link IFA_ADDRESS is the far end and IFA_LOCAL the PC's own
            // address, so the local one wins and the other serves only when it is alone.
            entry.address = local.empty() ? peer : local;
            // The kernel marks an address without an expiry as permanent; a leased one runs out
            // and lacks the mark.
            entry.dynamic = (flags & IFA_F_PERMANENT) == 0;
            // A label such as "eth0:1" fails the name test for its colon, so alias addresses get
            // no entry.
            if (!entry.address.empty() && IsInterfaceName(entry.label))
                out.push_back(std::move(entry));
        }
        // Padding may carry the position past the end of the bytes; the loop condition then ends
        // the walk.
        at += Aligned(header.nlmsg_len);
    }
    return out;
}

std::vector<LinuxInterface> KernelNetSource::Interfaces()
{
    std::vector<LinuxInterface> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return list;
    // getifaddrs gives one node for each address, so an interface with two IPv4 addresses appears
    // twice under the same name.
    for (ifaddrs* i = all; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || i->ifa_name == nullptr)
            continue;
        LinuxInterface entry;
        entry.name = i->ifa_name;
        entry.address = SockaddrText(i->ifa_addr);
        entry.mask = SockaddrText(i->ifa_netmask);
        entry.up = (i->ifa_flags & IFF_UP) != 0;
        entry.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        list.push_back(entry);
    }
    // The entries hold copies of the texts, so the list can go before they are used.
    freeifaddrs(all);
    // getifaddrs does not tell a leased address from a fixed one, so a second query does, matched
    // by name and address together. An entry without a match keeps the value it was created with.
    const std::vector<LinuxAddressFlags> kernel = ParseAddressDump(AddressDump());
    for (LinuxInterface& entry : list)
        for (const LinuxAddressFlags& k : kernel)
            if (k.label == entry.name && k.address == entry.address)
                entry.dynamic = k.dynamic;
    return list;
}

std::string KernelNetSource::RouteTable()
{
    std::ifstream in("/proc/net/route");
    // A file that cannot be opened yields empty text, which ParseRouteTable turns into no routes.
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string KernelNetSource::ResolverConfig()
{
    std::string text;
    for (const char* file : {"/etc/resolv.conf", "/run/systemd/resolve/resolv.conf"}) {
        std::ifstream in(file, std::ios::binary);
        std::string part(kMaxResolverConfig, '\0');
        in.read(part.data(), static_cast<std::streamsize>(part.size()));
        // A file shorter than the buffer makes the read fail at its end, yet gcount still tells
        // how much arrived; for a file that did not open it is 0.
        part.resize(static_cast<size_t>(in.gcount()));
        // The line end keeps the last line of one file from running into the first of the next.
        text += part + "\n";
    }
    return text;
}

LinuxNetSource& GetLinuxNetSource()
{
    // The lock ends with the return while the caller goes on using the reference, so a replaced
    // source must outlive the calls still running on it.
    std::lock_guard<std::mutex> g(g_sourceLock);
    return g_source != nullptr ? *g_source : g_kernel;
}

// Answers the previous pointer so that the caller can put it back later; null returns to the
// kernel source.
LinuxNetSource* SetLinuxNetSource(LinuxNetSource* source)
{
    std::lock_guard<std::mutex> g(g_sourceLock);
    LinuxNetSource* previous = g_source;
    g_source = source;
    return previous;
}

std::vector<LinuxRoute> ParseRouteTable(const std::string& text)
{
    std::vector<LinuxRoute> routes;
    std::istringstream in(text);
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        // The first line holds the column titles.
        if (header) {
            header = false;
            continue;
        }
        std::istringstream fields(line);
        std::vector<std::string> f;
        std::string field;
        while (fields >> field && f.size() < 11)
            f.push_back(field);
        // The mask in column 7 is the last one needed, so a line with fewer than eight fields is
        // of no use.
        if (f.size() < 8)
            continue;
        LinuxRoute r;
        r.device = f[0];
        uint32_t flags = 0;
        if (!IsInterfaceName(r.device) || !RouteHex(f[1], &r.destination) || !RouteHex(f[2], &r.gateway) ||
            !RouteHex(f[3], &flags) || !Decimal(f[6], &r.metric) || !RouteHex(f[7], &r.mask))
            continue;
        r.destination = ntohl(r.destination);
        r.gateway = ntohl(r.gateway);
        r.mask = ntohl(r.mask);
        r.flags = flags;
        routes.push_back(r);
    }
    return routes;
}

std::vector<std::string> SplitTerseLine(const std::string& line)
{
    // Starting with one empty field means that even an empty line yields a field, so back() below
    // has something to work on.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // Terse nmcli output puts a backslash before a colon or backslash that belongs to the
        // value. The pair becomes the one character and does not split the field; a backslash
        // before anything else stays.
        if (c == '\\' && i + 1 < line.size() && (line[i + 1] == ':' || line[i + 1] == '\\')) {
            fields.back().push_back(line[++i]);
        } else if (c == ':') {
            fields.emplace_back();
        } else if (c != '\r' && c != '\n') {
            fields.back().push_back(c);
        }
    }
    return fields;
}

// Names that pass go into nmcli arguments. Fifteen characters are the kernel's limit, and a
// leading dash is refused because nmcli could take the name for an option.
bool IsInterfaceName(const std::string& name)
{
    if (name.empty() || name.size() > 15 || name[0] == '-')
        return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '.' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

bool IsConnectionUuid(const std::string& uuid)
{
    if (uuid.size() != 36)
        return false;
    for (size_t i = 0; i < uuid.size(); ++i) {
        char c = uuid[i];
        // The dashes of the 8-4-4-4-12 form stand at these places; the other 32 characters are hex
        // digits.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

int MaskPrefixLength(const char* mask)
{
    uint32_t m = 0;
    if (!ParseDotted(mask, &m))
        return -1;
    int prefix = 0;
    while (prefix < 32 && (m & (0x80000000u >> prefix)) != 0)
        ++prefix;
    // A count of 0 is taken apart because a shift by 32 is undefined.
    uint32_t expected = prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix);
    return m == expected ? prefix : -1;
}

namespace {

// A name server the PC can hand on: a dotted quad that is not 0.0.0.0, loopback or broadcast.
bool IsUsableServer(const std::string& text)
{
    uint32_t a = 0;
    if (text.size() > 15 || !ParseDotted(text.c_str(), &a))
        return false;
    return a != 0 && (a >> 24) != 127 && a != 0xFFFFFFFFu;
}

// Keeps the order of arrival, which decides what becomes the primary and the secondary server.
// Unusable and repeated addresses, and those past kMaxNameServers, are dropped without notice.
void AddServer(std::vector<std::string>& list, const std::string& text)
{
    if (list.size() < kMaxNameServers && IsUsableServer(text) &&
        std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(text);
}

// Words of text split at blanks and commas.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    // The added blank closes the last word.
    for (char c : text + " ") {
        if (c == ' ' || c == '\t' || c == ',') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    return words;
}

// "NAME[n]" names NAME with an index of digits.
bool IsIndexedField(const std::string& field, const std::string& name)
{
    // The least length is the name, two brackets and one digit, so the index taken below is not
    // empty; all_of would accept an empty one.
    if (field.size() < name.size() + 3 || field.compare(0, name.size(), name) != 0 || field[name.size()] != '[' ||
        field.back() != ']')
        return false;
    const std::string index = field.substr(name.size() + 1, field.size() - name.size() - 2);
    return index.size() <= 4 && std::all_of(index.begin(), index.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

LinuxNameServers ParseNmcliNameServers(const std::string& text)
{
    LinuxNameServers found;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto f = SplitTerseLine(line);
        // Colons inside a value arrive escaped, so a proper line has just a name and a value.
        if (f.size() != 2)
            continue;
        if (IsIndexedField(f[0], "IP4.DNS")) {
            AddServer(found.dns, f[1]);
        } else if (IsIndexedField(f[0], "DHCP4.OPTION")) {
            const size_t eq = f[1].find('=');
            if (eq == std::string::npos)
                continue;
            const auto name = Words(f[1].substr(0, eq));
            if (name.size() == 1 && name[0] == "netbios_name_servers")
                for (const auto& server : Words(f[1].substr(eq + 1)))
                    AddServer(found.wins, server);
        }
    }
    return found;
}

std::vector<std::string> ParseResolverConfig(const std::string& text)
{
    std::vector<std::string> servers;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto words = Words(line);
        // Comment lines and other keywords fail the first-word test, and anything after the
        // address is ignored.
        if (words.size() >= 2 && words[0] == "nameserver")
            AddServer(servers, words[1]);
    }
    return servers;
}

}  // namespace localsys

using localsys::LinuxInterface;
using localsys::LinuxRoute;

namespace {

// RTF_UP and RTF_GATEWAY as they appear in the Flags column of the route table.
constexpr unsigned kRouteUpFlag = 0x0001;
constexpr unsigned kRouteGatewayFlag = 0x0002;

// A valid address that is also a plain dotted quad.
bool IsAddress(const char* text)
{
    // inet_pton judges the text exactly as passed in, since that same text later goes into the
    // nmcli arguments.
    in_addr v{};
    return text != nullptr && CIPAddress(text).IsValid() && inet_pton(AF_INET, text, &v) == 1;
}

void CopyOut(char* out, const std::string& text)
{
    // No size is passed along, so out must hold kTextSize bytes.
    localsys::CopyText(out, CHostPC::kTextSize, text.c_str());
}

}  // namespace

CLinuxHostPC::CLinuxHostPC()
{
    InitFromSystem();
}

CLinuxHostPC::~CLinuxHostPC()
{
    RebootIfPending();
}

std::string CLinuxHostPC::NmcliPath()
{
    const char* env = std::getenv("TRELLAN_NMCLI");
    // Only an absolute path is taken from the environment; any other value falls back to the
    // default.
    if (env != nullptr && env[0] == '/')
        return env;
    return kDefaultNmcli;
}

// Picks the adapter that the other operations work on. An empty name in the result means that none
// is in use, and callers have to allow for it.
CLinuxHostPC::Adapter CLinuxHostPC::FindAdapter()
{
    auto interfaces = localsys::GetLinuxNetSource().Interfaces();
    auto routes = localsys::ParseRouteTable(localsys::GetLinuxNetSource().RouteTable());
    auto usable = [](const LinuxInterface& i) {
        return i.up && !i.loopback && localsys::IsInterfaceName(i.name) && !i.address.empty();
    };
    // The interface of the default route first, then the first usable one.
    const LinuxRoute* best = nullptr;
    // Destination 0 with mask 0 is the default route. The lowest metric wins, and the earlier
    // route wins a tie.
    for (const auto& r : routes)
        if ((r.flags & kRouteUpFlag) && r.destination == 0 && r.mask == 0 &&
            (best == nullptr || r.metric < best->metric))
            best = &r;
    // If the interface of that route is down or has no IPv4 address, the search falls through to
    // the first usable one.
    if (best != nullptr)
        for (const auto& i : interfaces)
            if (usable(i) && i.name == best->device)
                return {i.name, i.address, i.mask, i.dynamic};
    for (const auto& i : interfaces)
        if (usable(i))
            return {i.name, i.address, i.mask, i.dynamic};
    return {};
}

std::string CLinuxHostPC::DefaultGatewayOf(const std::string& device)
{
    const auto routes = localsys::ParseRouteTable(localsys::GetLinuxNetSource().RouteTable());
    const LinuxRoute* best = nullptr;
    // Unlike FindAdapter this also asks for the gateway flag: a default route can lead straight
    // out of a device, with no gateway address to report.
    for (const auto& r : routes)
        if (r.device == device && (r.flags & kRouteUpFlag) && (r.flags & kRouteGatewayFlag) && r.destination == 0 &&
            r.mask == 0 && (best == nullptr || r.metric < best->metric))
            best = &r;
    if (best == nullptr)
        return {};
    in_addr a{};
    // ParseRouteTable left the address in host order; inet_ntop expects network order.
    a.s_addr = htonl(best->gateway);
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

std::string CLinuxHostPC::AdapterName()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return FindAdapter().name;
}

// A run that did not succeed and an exception both come back as false, and out is written only on
// success.
bool CLinuxHostPC::Nmcli(const std::vector<std::string>& args, std::string* out)
{
    try {
        platform::ProcessResult r = platform::RunProgram(NmcliPath(), args, kNmcliTimeoutMs);
        if (!r.Succeeded())
            return false;
        if (out != nullptr)
            *out = std::move(r.out);
        return true;
    } catch (...) {
        return false;
    }
}

// Empty text covers a bad name, a failed nmcli run and a device without a connection alike.
// Callers read it as "NetworkManager cannot help with this adapter".
std::string CLinuxHostPC::ConnectionOf(const std::string& device)
{
    if (!localsys::IsInterfaceName(device))
        return {};
    std::string out;
    if (!Nmcli({"-t", "-f", "GENERAL.CON-UUID", "device", "show", device}, &out))
        return {};
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        auto f = localsys::SplitTerseLine(line);
        // The form is checked because the UUID goes into the arguments of later nmcli calls.
        if (f.size() == 2 && f[0] == "GENERAL.CON-UUID" && localsys::IsConnectionUuid(f[1]))
            return f[1];
    }
    return {};
}

void CLinuxHostPC::SetManualChange(const LINUX_MANUAL_CHANGE& change)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_manual = change;
}

HRESULT CLinuxHostPC::GetManualChange(LINUX_MANUAL_CHANGE* out)
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    *out = m_manual;
    return S_OK;
}

// Runs up to two steps, modify and activate, each only if the one before it worked. The outcome
// also settles the stored manual change, so GetManualChange tells after a failure what is left for
// the user to do.
HRESULT CLinuxHostPC::ModifyConnection(const LINUX_MANUAL_CHANGE& change, const std::vector<std::string>& properties,
                                       bool activate)
{
    // without an adapter in use nothing can be changed: the change is left to the user
    std::string uuid = change.strDevice.IsEmpty() ? std::string() : ConnectionOf(change.strDevice.GetString());
    bool done = !uuid.empty();
    // RenewDHCPLease passes no properties and needs just the activation.
    if (done && !properties.empty()) {
        std::vector<std::string> args{"connection", "modify", "uuid", uuid};
        args.insert(args.end(), properties.begin(), properties.end());
        done = Nmcli(args);
    }
    // Modifying changes the saved profile; the device takes it over when the connection is
    // activated. If the activation fails the result is a failure, though the profile stays
    // modified.
    if (done && activate)
        done = Nmcli({"connection", "up", "uuid", uuid});
    SetManualChange(done ? LINUX_MANUAL_CHANGE{} : change);
    return done ? S_OK : E_FAIL;
}

CString CLinuxHostPC::DescribeManualChange(const LINUX_MANUAL_CHANGE& change)
{
    // without an adapter in use the user is told so, and connects one first
    const bool none = change.strDevice.IsEmpty();
    const std::string noAdapter = "This PC has no network adapter in use. ";
    const std::string in = none ? noAdapter + "Connect one; then, in its network settings, "
                                : "In the network settings of the network adapter " +
                                      std::string(change.strDevice.GetString()) + ", ";
    std::string text;
    switch (change.kind) {
    case LINUX_MANUAL_CHANGE::NONE:
        break;
    case LINUX_MANUAL_CHANGE::STATIC_ADDRESS:
        text = in + "set IPv4 to manual with the address " +
               change.strIPAddress.GetString() + " and the subnet mask " + change.strSubnetMask.GetString() +
               (change.strGateway.IsEmpty() ? std::string(", without a gateway")
                                            : ", gateway " + std::string(change.strGateway.GetString())) +
               ", then reconnect.";
        break;
    case LINUX_MANUAL_CHANGE::DHCP:
        text = in + "set IPv4 to automatic (DHCP) with DNS from DHCP, then reconnect.";
        break;
    case LINUX_MANUAL_CHANGE::GATEWAY:
        text = in + "set the gateway to " + change.strGateway.GetString() + ", then reconnect.";
        break;
    // Reconnecting the adapter both renews a lease and restarts the network, so the two share one
    // text.
    case LINUX_MANUAL_CHANGE::RENEW_LEASE:
    case LINUX_MANUAL_CHANGE::RESTART_NETWORK:
        text = none ? noAdapter + "Connect one to the network."
                    : "Disconnect the network adapter " + std::string(change.strDevice.GetString()) +
                          " and connect it again.";
        break;
    }
    return CString(text.c_str());
}

// ---- the eighteen operations ----

HRESULT CLinuxHostPC::SetPrimaryDNS(const char* address)
{
    return StorePrimaryDNS(address);
}

HRESULT CLinuxHostPC::GetNetworkCardKey(char* out)
{
    if (out == nullptr)
        return E_POINTER;
    // The %s goes out as it stands: the result is a pattern with a place for the interface name,
    // not a finished path.
    localsys::CopyText(out, kLongTextSize, "/sys/class/net/%s");
    return S_OK;
}

HRESULT CLinuxHostPC::IsStackValid(int* out)
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    Adapter a = FindAdapter();
    *out = !a.address.empty() && a.address != "0.0.0.0" ? 1 : 0;
    return S_OK;
}

// NetworkManager's setting comes first and the kernel's view of the address second. They can
// differ: a profile set to "auto" answers 1 whatever the present address is.
HRESULT CLinuxHostPC::IsDHCPEnabled(int* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = 0;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    const Adapter adapter = FindAdapter();
    std::string uuid = ConnectionOf(adapter.name);
    std::string method;
    if (uuid.empty() || !Nmcli({"-t", "-f", "ipv4.method", "connection", "show", "uuid", uuid}, &method)) {
        // No word from NetworkManager: the kernel knows whether the address was leased.
        *out = adapter.dynamic ? 1 : 0;
        return S_OK;
    }
    std::istringstream in(method);
    std::string line;
    while (std::getline(in, line)) {
        auto f = localsys::SplitTerseLine(line);
        if (f.size() == 2 && f[0] == "ipv4.method")
            *out = f[1] == "auto" ? 1 : 0;
    }
    return S_OK;
}

HRESULT CLinuxHostPC::Reboot(int* done, const char*)
{
    // The pages change the PC's network through NetworkManager, or tell the user what to change;
    // nothing here restarts the PC.
    if (done == nullptr)
        return E_POINTER;
    *done = 0;
    // S_FALSE counts as success for FAILED, so a caller has to look at done to learn that no
    // restart took place.
    return S_FALSE;
}

localsys::LinuxNameServers CLinuxHostPC::ReadNameServers()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    localsys::LinuxNameServers servers;
    const std::string device = FindAdapter().name;
    std::string out;
    // One nmcli call fetches both the DNS servers and the DHCP options that may name WINS servers.
    if (localsys::IsInterfaceName(device) && Nmcli({"-t", "-f", "IP4.DNS,DHCP4", "device", "show", device}, &out))
        servers = localsys::ParseNmcliNameServers(out);
    // Only DNS has this second source; without an answer from nmcli the WINS list stays empty.
    if (servers.dns.empty())
        servers.dns = localsys::ParseResolverConfig(localsys::GetLinuxNetSource().ResolverConfig());
    return servers;
}

void CLinuxHostPC::ReadNameServersOnDemand()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (m_bNameServersKnown)
        return;
    const localsys::LinuxNameServers servers = ReadNameServers();
    // A missing server becomes empty text, so all four places are written. The temporary strings
    // live until the call they are passed to returns.
    auto at = [](const std::vector<std::string>& list, size_t i) { return i < list.size() ? list[i] : std::string(); };
    StorePrimaryDNS(at(servers.dns, 0).c_str());
    SetSecondaryDNS(at(servers.dns, 1).c_str());
    SetPrimaryWINS(at(servers.wins, 0).c_str());
    SetSecondaryWINS(at(servers.wins, 1).c_str());
}

HRESULT CLinuxHostPC::IsNetBIOSIPXInstalled(int* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = 1;
    return S_OK;
}

HRESULT CLinuxHostPC::CanChangeNetworkSettings(int* out)
{
    if (out == nullptr)
        return E_POINTER;
    // A change needs a connection to modify, so finding one is the whole test.
    std::lock_guard<std::recursive_mutex> g(m_lock);
    *out = ConnectionOf(FindAdapter().name).empty() ? 0 : 1;
    return S_OK;
}

HRESULT CLinuxHostPC::DetectLaptop()
{
    SYSTEM_POWER_STATUS power = platform::GetSystem().PowerStatus();
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // 128 means no battery and 255 an unknown state; anything else is taken as a laptop.
    m_bLaptop = power.BatteryFlag != 128 && power.BatteryFlag != 255 ? 1 : 0;
    return S_OK;
}

HRESULT CLinuxHostPC::EnableDHCP()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    LINUX_MANUAL_CHANGE change;
    change.kind = LINUX_MANUAL_CHANGE::DHCP;
    change.strDevice = FindAdapter().name.c_str();
    // The empty values clear a fixed address and gateway left in the profile, which would
    // otherwise stay in force beside the leased ones. The last pair lets the servers from DHCP be
    // used.
    return ModifyConnection(
        change, {"ipv4.method", "auto", "ipv4.addresses", "", "ipv4.gateway", "", "ipv4.ignore-auto-dns", "no"}, true);
}

HRESULT CLinuxHostPC::InstallStack()
{
    return E_FAIL;
}

HRESULT CLinuxHostPC::SetStaticIPAddress(const char* ip, const char* mask)
{
    if (ip == nullptr || mask == nullptr)
        return E_POINTER;
    int prefix = localsys::MaskPrefixLength(mask);
    if (!IsAddress(ip) || prefix <= 0)
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    Adapter a = FindAdapter();
    // The current gateway stays when it is on the new network.
    std::string gateway = DefaultGatewayOf(a.name);
    uint32_t ipValue = 0, maskValue = 0, gwValue = 0;
    inet_pton(AF_INET, ip, &ipValue);
    inet_pton(AF_INET, mask, &maskValue);
    // A cleared gateway is still sent to nmcli, as an empty value that removes the old one from
    // the profile.
    if (gateway.empty() || inet_pton(AF_INET, gateway.c_str(), &gwValue) != 1 ||
        (gwValue & maskValue) != (ipValue & maskValue))
        gateway.clear();
    LINUX_MANUAL_CHANGE change;
    change.kind = LINUX_MANUAL_CHANGE::STATIC_ADDRESS;
    change.strDevice = a.name.c_str();
    change.strIPAddress = ip;
    change.strSubnetMask = mask;
    change.strGateway = gateway.c_str();
    return ModifyConnection(change,
                            {"ipv4.method", "manual", "ipv4.addresses", std::string(ip) + "/" + std::to_string(prefix),
                             "ipv4.gateway", gateway},
                            true);
}

HRESULT CLinuxHostPC::WriteIPAddress(const char* ip, const char* mask)
{
    if (ip == nullptr || mask == nullptr)
        return E_POINTER;
    int prefix = localsys::MaskPrefixLength(mask);
    if (!IsAddress(ip) || prefix <= 0)
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    Adapter a = FindAdapter();
    LINUX_MANUAL_CHANGE change;
    change.kind = LINUX_MANUAL_CHANGE::STATIC_ADDRESS;
    change.strDevice = a.name.c_str();
    change.strIPAddress = ip;
    change.strSubnetMask = mask;
    // Only the address in the saved profile is replaced, method and gateway are left alone.
    // Without activation the running connection goes on as before.
    return ModifyConnection(change, {"ipv4.addresses", std::string(ip) + "/" + std::to_string(prefix)}, false);
}

HRESULT CLinuxHostPC::GetColorDepth(int* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = platform::GetSystem().ColorDepth();
    return S_OK;
}

HRESULT CLinuxHostPC::SetDefaultGateway(const char* gateway)
{
    if (gateway == nullptr)
        return E_POINTER;
    if (!IsAddress(gateway))
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // Starts at 1 so that a failed query counts as DHCP. Under DHCP the gateway comes with the
    // lease, so the call answers S_OK and changes nothing. With no adapter the test is skipped,
    // and ModifyConnection then fails and records the change for the user.
    int dhcp = 1;
    Adapter a = FindAdapter();
    if (!a.name.empty() && (FAILED(IsDHCPEnabled(&dhcp)) || dhcp != 0))
        return S_OK;
    LINUX_MANUAL_CHANGE change;
    change.kind = LINUX_MANUAL_CHANGE::GATEWAY;
    change.strDevice = a.name.c_str();
    change.strGateway = gateway;
    return ModifyConnection(change, {"ipv4.gateway", gateway}, true);
}

HRESULT CLinuxHostPC::ReadDefaultGateway(char* out)
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    Adapter a = FindAdapter();
    // No adapter and no gateway both give empty text with S_OK.
    CopyOut(out, a.name.empty() ? std::string() : DefaultGatewayOf(a.name));
    return S_OK;
}

HRESULT CLinuxHostPC::ReadIPAddress(char* out)
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    CopyOut(out, FindAdapter().address);
    return S_OK;
}

HRESULT CLinuxHostPC::ReadSubnetMask(char* out)
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    CopyOut(out, FindAdapter().mask);
    return S_OK;
}

HRESULT CLinuxHostPC::RenewDHCPLease()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    LINUX_MANUAL_CHANGE change;
    change.kind = LINUX_MANUAL_CHANGE::RENEW_LEASE;
    change.strDevice = FindAdapter().name.c_str();
    // Activating the connection again makes NetworkManager ask for a lease anew, so no property
    // has to change.
    return ModifyConnection(change, {}, true);
}

HRESULT CLinuxHostPC::RestartNetwork()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    LINUX_MANUAL_CHANGE change;
    change.kind = LINUX_MANUAL_CHANGE::RESTART_NETWORK;
    change.strDevice = FindAdapter().name.c_str();
    // The UUID is fetched before the connection goes down, because afterwards the device no longer
    // reports one and the connection could not be named for the way up.
    std::string uuid = ConnectionOf(change.strDevice.GetString());
    bool done = !uuid.empty() && Nmcli({"connection", "down", "uuid", uuid}) &&
                Nmcli({"connection", "up", "uuid", uuid});
    // Does the bookkeeping of ModifyConnection itself, since that has no step for taking a
    // connection down.
    SetManualChange(done ? LINUX_MANUAL_CHANGE{} : change);
    return done ? S_OK : E_FAIL;
}
