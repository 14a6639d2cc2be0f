#include "Cmdengine/SetupLines.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/FormText.h"
#include "Cmdengine/RouterForm.h"
#include "Linkwire/ReplyMatcher.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>

namespace cmdengine {

namespace {

using formtext::IsDigits;
using formtext::IsDottedQuad;
using formtext::kBlanks;
using formtext::LeadsWith;
using formtext::Quad;
using formtext::Words;
// The longest form a record keeps (as the router's data file keeps a line).
constexpr size_t kLongestForm = 511;
static_assert(kLongestCommandLine == linkwire::ReplyMatcher::kLongestLine);

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Join(const std::vector<std::string>& words, size_t from, size_t to)
{
    std::string out;
    for (size_t i = from; i < to && i < words.size(); ++i)
        out += (out.empty() ? "" : " ") + words[i];
    return out;
}

// "serial0" for "interface Serial0" and "interface serial 0" alike; a point-to-point or
// multipoint subinterface by its number.
std::string InterfaceName(const std::vector<std::string>& words)
{
    std::string name;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string w = Lower(words[i]);
        if (w != "point-to-point" && w != "multipoint")
            name += w;
    }
    return name;
}

// The words from `from` on as one key: an interface named with or without a blank ("dialer 1",
// "Dialer1") and a translation shared or not ("overload", "extendable") give the same.
std::string Squeezed(const std::vector<std::string>& lower, size_t from)
{
    std::string key;
    for (size_t i = from; i < lower.size(); ++i)
        if (lower[i] != "overload" && lower[i] != "extendable")
            key += (i == from ? "" : " ") + lower[i];
    // digits joined to the word before them: "dialer 1" as "dialer1"
    std::string out;
    for (size_t i = 0; i < key.size(); ++i)
        if (!(key[i] == ' ' && i > 0 && std::isalpha(static_cast<unsigned char>(key[i - 1])) && i + 1 < key.size() &&
              std::isdigit(static_cast<unsigned char>(key[i + 1]))))
            out += key[i];
    return out;
}

struct Kind {
    std::string key;
    std::string withdraw;
    int order = 0;
};

// The withdrawal order: interface lines first (a binding before its list), then a translation's
// rules and a dialer's list bindings before their pool and lists.
enum Order { kInterface, kStatic, kRule, kDialerList, kPool, kList, kInspect, kRoute, kNameServer, kDhcpExcluded,
             kDhcpPool, kDialPeer, kTimeRange, kRouting, kUser, kDhcpRelay };

// A kind whose "no" form takes back a whole section with its lines: a routing process, a DHCP pool,
// a dial-peer.
bool IsWholeSection(int order)
{
    return order == kRouting || order == kDhcpPool || order == kDialPeer;
}

// An IPX filter's word ("output-sap-filter").
bool IsIpxFilter(const std::string& word)
{
    return word.size() > 7 && word.compare(word.size() - 7, 7, "-filter") == 0;
}

// A global line's kind; w holds its words (without a leading "no").
std::optional<Kind> GlobalKind(const std::vector<std::string>& w)
{
    const size_t n = w.size();
    std::vector<std::string> l;
    for (const std::string& x : w)
        l.push_back(Lower(x));
    auto is = [&](std::initializer_list<const char*> start) {
        if (n < start.size())
            return false;
        size_t i = 0;
        for (const char* s : start)
            if (l[i++] != s)
                return false;
        return true;
    };
    const std::string line = Join(w, 0, n);
    auto word = [&](size_t i) { return SUCCEEDED(CheckWordArgument(w[i].c_str())); };
    auto address = [&](size_t i) { return SUCCEEDED(CheckAddressArgument(w[i].c_str())); };
    auto quad = [&](size_t i) { return IsDottedQuad(w[i]); };
    if (is({"username"}) && n >= 2 && word(1))
        return Kind{"username " + w[1], "no username " + w[1], kUser};
    if (is({"access-list"}) && n >= 2 && IsDigits(w[1]))
        return Kind{"access-list " + w[1], "no access-list " + w[1], kList};
    if (is({"ip", "route"}) && n >= 5 && quad(2) && quad(3))
        return Kind{"ip route " + Squeezed(l, 2), "no " + line, kRoute};
    if (is({"ip", "nat", "inside", "source", "static"}) && n >= 7)
        return Kind{"ip nat inside source static " + Squeezed(l, 5), "no " + line, kStatic};
    if (is({"ip", "nat", "inside", "source", "list"}) && n >= 8)
        return Kind{"ip nat inside source list " + Squeezed(l, 5), "no " + line, kRule};
    if (is({"ip", "nat", "pool"}) && n >= 4 && word(3))
        return Kind{"ip nat pool " + w[3], "no ip nat pool " + w[3], kPool};
    if (is({"ip", "inspect", "name"}) && n >= 5 && word(3) && word(4))
        return Kind{"ip inspect name " + w[3] + " " + l[4], "no ip inspect name " + w[3] + " " + w[4], kInspect};
    if (is({"ip", "name-server"}))
        return Kind{"ip name-server", "no " + line, kNameServer};
    // a dialer's protocol bound to a list, or let through or not
    if (is({"dialer-list"}) && (n == 5 || n == 6) && IsDigits(w[1]) && l[2] == "protocol" && word(3) &&
        (n == 6 ? (l[4] == "list" && IsDigits(w[5])) : (l[4] == "permit" || l[4] == "deny")))
        return Kind{"dialer-list " + w[1] + " protocol " + l[3], "no " + line, kDialerList};
    if (is({"ip", "dhcp", "pool"}) && n >= 4 && word(3))
        return Kind{"ip dhcp pool " + w[3], "no ip dhcp pool " + w[3], kDhcpPool};
    if (is({"ip", "dhcp", "excluded-address"}) && n >= 4)
        return Kind{Lower(line), "no " + line, kDhcpExcluded};
    if (is({"ip", "dhcp-server"}) && n >= 3 && address(2))
        return Kind{"ip dhcp-server " + l[2], "no " + line, kDhcpRelay};
    if (is({"dial-peer", "voice"}) && n >= 3 && IsDigits(w[2]))
        return Kind{"dial-peer voice " + w[2], "no " + line, kDialPeer};
    if (is({"time-range"}) && n >= 2 && word(1))
        return Kind{"time-range " + w[1], "no time-range " + w[1], kTimeRange};
    if (is({"router"}) && n >= 2)
        return Kind{Lower(line), "no " + line, kRouting};
    if (is({"ipx", "router"}) && n >= 3)
        return Kind{Lower(line), "no " + line, kRouting};
    return std::nullopt;
}

// A connection's line's kind (key without the interface); w without a leading "no".
std::optional<Kind> InterfaceKind(const std::vector<std::string>& w)
{
    const size_t n = w.size();
    std::vector<std::string> l;
    for (const std::string& x : w)
        l.push_back(Lower(x));
    const std::string line = Join(w, 0, n);
    if (n >= 4 && l[0] == "ip" && l[1] == "access-group")
        return Kind{"ip access-group " + l[3], "no " + line, kInterface};
    if (n == 4 && l[0] == "ip" && l[1] == "inspect" && (l[3] == "in" || l[3] == "out"))
        return Kind{"ip inspect " + l[3], "no " + line, kInterface};
    if (n == 3 && l[0] == "ip" && l[1] == "nat" && (l[2] == "inside" || l[2] == "outside"))
        return Kind{"ip nat", "no " + line, kInterface};
    if (n >= 3 && l[0] == "ip" && l[1] == "helper-address")
        return Kind{"ip helper-address " + l[2], "no " + line, kInterface};
    if (n >= 3 && l[0] == "dialer" && l[1] == "string")
        return Kind{"dialer string " + l[2], "no " + line, kInterface};
    // an IPX filter bound to a list ("ipx output-sap-filter 1018")
    if (n == 3 && l[0] == "ipx" && IsIpxFilter(l[1]) && IsDigits(l[2]))
        return Kind{"ipx " + l[1], "no " + line, kInterface};
    // the RIP versions a connection sends and takes ("ip rip send version 1 2")
    if (n >= 5 && l[0] == "ip" && l[1] == "rip" && (l[2] == "send" || l[2] == "receive") && l[3] == "version")
        return Kind{"ip rip " + l[2] + " version", "no ip rip " + l[2] + " version", kInterface};
    return std::nullopt;
}

// A DHCP pool's line's kind (key without the pool): the servers it hands out.
std::optional<Kind> PoolKind(const std::vector<std::string>& w)
{
    if (w.empty())
        return std::nullopt;
    const std::string k = Lower(w[0]);
    if (k == "dns-server" || k == "netbios-name-server" || k == "default-router")
        return Kind{k, "no " + k, kInterface};
    return std::nullopt;
}

// The section a line starts, as its lines' keys name it ("interface serial0", "dhcp LAN0"); empty
// for a line that starts none the setup lines live in.
std::string SectionOf(const std::vector<std::string>& w)
{
    if (w.size() >= 2 && Lower(w[0]) == "interface")
        return "interface " + InterfaceName(w);
    if (w.size() >= 4 && Lower(w[0]) == "ip" && Lower(w[1]) == "dhcp" && Lower(w[2]) == "pool")
        return "dhcp " + w[3];
    return {};
}

// The kind of a line of that section.
std::optional<Kind> SectionKind(const std::string& section, const std::vector<std::string>& w)
{
    if (section.rfind("interface ", 0) == 0)
        return InterfaceKind(w);
    if (section.rfind("dhcp ", 0) == 0)
        return PoolKind(w);
    return std::nullopt;
}

std::string SectionKey(const std::string& section, const std::string& key) { return section + "|" + key; }

// The words of a line without a leading "no".
std::vector<std::string> Affirmative(std::string_view line, bool* negated)
{
    std::vector<std::string> w = Words(line);
    *negated = !w.empty() && Lower(w[0]) == "no";
    if (*negated)
        w.erase(w.begin());
    return w;
}

// The sections (as a form names them) of the bodies whose lines are one setting with the line
// that opens them, besides a DHCP pool's: a routing process, a dial-peer, a time range, a
// translation's pool of ranges.
constexpr const char* kBodies[] = {"router ", "ipx router ", "dial-peer voice ", "time-range ", "ip nat pool "};

bool IsBody(std::string_view section)
{
    return std::any_of(std::begin(kBodies), std::end(kBodies),
                       [&](const char* body) { return section.substr(0, std::strlen(body)) == body; });
}

// The section a kind's line opens whose lines go with it (a pool, a routing process, a dial-peer,
// a time range, a translation's pool of several ranges), as a form names it; empty for another
// kind.
std::string BodySection(const Kind& kind, const std::vector<std::string>& w)
{
    if (kind.order == kDhcpPool)
        return Lower("dhcp " + w[3]);
    const std::string key = Lower(kind.key);
    // "ip nat pool NAME netmask MASK" without a range: its ranges follow as " address A B"
    if (kind.order == kPool)
        return w.size() == 6 && (Lower(w[4]) == "netmask" || Lower(w[4]) == "prefix-length") ? key : std::string();
    return IsBody(key) ? key : std::string();
}

// The section a line opens that is no kind's body, as a form names it: an interface's, a dialer's
// map class; a line's, a controller's, a voice port's, a named list's, a key chain's and a map's,
// whose lines no record holds (kNoRecord before their name). Empty for another line.
constexpr const char* kNoRecord = "~";
std::string PlainSection(const std::vector<std::string>& w)
{
    if (w.size() >= 2 && Lower(w[0]) == "interface")
        return "interface " + InterfaceName(w);
    if (w.size() >= 2 && Lower(w[0]) == "map-class")
        return Lower(Join(w, 0, w.size()));
    static const char* const kOthers[] = {"line",      "controller", "voice-port", "key",
                                          "route-map", "crypto",     "class-map",  "policy-map"};
    const std::string first = w.empty() ? std::string() : Lower(w[0]);
    if (w.size() >= 2 && (std::any_of(std::begin(kOthers), std::end(kOthers), [&](const char* o) { return first == o; }) ||
                          (first == "ip" && Lower(w[1]) == "access-list" && w.size() >= 4))) {
        // "key chain NAME"
        if (first == "key" && Lower(w[1]) != "chain")
            return {};
        return kNoRecord + Lower(Join(w, 0, w.size()));
    }
    return {};
}

bool IsInterfaceType(const std::string& word)
{
    static const char* const kTypes[] = {"ethernet", "fastethernet", "serial", "bri", "dialer", "async",
                                         "loopback", "virtual-template", "tunnel", "bvi", "cable-modem",
                                         "group-async"};
    return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return word == t; });
}

// A line's form in a record: its section, then its words in lower case one blank apart, an
// interface's number joined to its type ("serial 0" as "serial0"); from a secret's word on
// nothing is kept ("username NAME password ..." as "username name").
// Its words are in the router's form (RouterWords).
constexpr const char* kSecretWords[] = {"password", "secret", "key", "key-string", "authentication-key"};

bool IsSecretWord(const std::string& lower)
{
    return std::any_of(std::begin(kSecretWords), std::end(kSecretWords), [&](const char* s) { return lower == s; });
}

std::string Form(const std::string& section, const std::vector<std::string>& w)
{
    std::vector<std::string> words;
    std::string before;
    for (const std::string& word : w) {
        const std::string l = Lower(word);
        if (IsSecretWord(l))
            break;
        const bool joined = IsInterfaceType(before) && !l.empty() && std::isdigit(static_cast<unsigned char>(l[0]));
        if (joined && !words.empty())
            words.back() += l;
        else
            words.push_back(l);
        before = l;
    }
    const std::string lowerSection = Lower(section);
    return lowerSection + "|" + Join(RouterWords(lowerSection, std::move(words)), 0, SIZE_MAX);
}

// The settings whose value is the rest of the line: the first words that name the setting (a
// line of no setting here is a setting by itself, as a list's entry or a host name is).
constexpr const char* kGlobalSettings[] = {
    "isdn switch-type", "pots country",       "ip domain-name",       "clock timezone", "logging buffered",
    "ip http port",     "ip default-gateway", "snmp-server location", "snmp-server contact",
};
constexpr const char* kSectionSettings[] = {
    "ip address",          "ip unnumbered",          "ip mtu",
    "encapsulation",       "description",            "bandwidth",
    "delay",               "mtu",                    "keepalive",
    "dialer idle-timeout", "dialer hold-queue",      "dialer remote-name",
    "dialer pool",         "dialer load-threshold",  "dialer enable-timeout",
    "dialer fast-idle",    "dialer wait-for-carrier-time", "dialer-group",
    "ppp authentication",  "ppp chap hostname",      "ppp chap password",
    "ppp pap sent-username", "isdn switch-type",     "isdn spid1",
    "isdn spid2",          "isdn incoming-voice",    "ipx network",
    "clock rate",          "frame-relay lmi-type",   "frame-relay intf-type",
    "backup interface",    "backup delay",           "peer default ip address",
    "ip rip send version", "ip rip receive version", "dialer isdn speed",
    "dialer isdn short-hold",
};

// The setting a line's words (lower case) set, by the table: the words without the value.
template <size_t N>
std::string SettingByTable(const std::vector<std::string>& w, const char* const (&table)[N])
{
    const std::string line = Join(w, 0, SIZE_MAX);
    // a secondary address is one more
    if (!w.empty() && w.back() == "secondary")
        return line;
    for (const char* words : table)
        if (LeadsWith(line, words))
            return words;
    return line;
}

// The setting of a body's lines by its section in a form: a DHCP pool's ("dhcp NAME", its key "ip
// dhcp pool NAME") or another body's (kBodies).
std::string BodySetting(const std::string& section)
{
    if (section.rfind("dhcp ", 0) == 0)
        return "|ip dhcp pool " + section.substr(5);
    if (IsBody(section))
        return "|" + section;
    return {};
}

// The setting of a form: the thing its line sets, one value at a time, as "section|words" (a
// body's lines and a list's entries with the line that opens them or the list). Empty for a line
// no record holds: a line of a line's or another such section, the router's name, its enable
// secret.
std::string SettingOfForm(const std::string& form)
{
    const size_t bar = form.find('|');
    if (bar == std::string::npos)
        return {};
    const std::string section = form.substr(0, bar);
    const std::vector<std::string> w = Words(std::string_view(form).substr(bar + 1));
    if (w.empty())
        return {};
    if (section.empty()) {
        if (const auto kind = GlobalKind(w)) {
            if (kind->order == kList)
                return "|access-list " + w[1];
            return "|" + Lower(kind->key);
        }
        // the router's name and enable secret, a banner's text; a command of the privileged
        // prompt (its echo heads a listing)
        static const char* const kNone[] = {"hostname", "enable",   "banner",   "no",        "show",  "copy",
                                            "write",    "clear",    "ping",     "debug",     "undebug", "terminal",
                                            "disable",  "configure", "reload",  "erase",     "traceroute", "telnet",
                                            "building", "current"};
        if (std::any_of(std::begin(kNone), std::end(kNone), [&](const char* x) { return w[0] == x; }) ||
            (w[0] == "clock" && w.size() >= 2 && w[1] == "set"))
            return {};
        return "|" + SettingByTable(w, kGlobalSettings);
    }
    if (std::string body = BodySetting(section); !body.empty())
        return body;
    if (section.rfind("interface ", 0) == 0 || section.rfind("map-class ", 0) == 0) {
        if (const auto kind = InterfaceKind(w); kind && section[0] == 'i')
            return section + "|" + kind->key;
        return section + "|" + SettingByTable(w, kSectionSettings);
    }
    return {};
}

// The words after which the router names an access list by its number: an access class or
// group, a list that filters routes, services, multicast or IPX, an SNMP or NTP restriction.
constexpr const char* kListWords[] = {"access-class",   "access-group",      "distribute-list", "distribute-sap-list",
                                      "list",           "offset-list",       "tftp-server-list", "redirect-list",
                                      "group-list",     "helper-list",       "boundary",        "directed-broadcast",
                                      "reverse-path"};
// The kinds an NTP access group names before its list ("ntp access-group ipv4 peer 5").
constexpr const char* kNtpKinds[] = {"ipv4", "ipv6", "peer", "serve", "serve-only", "query-only"};

bool OneOf(const std::string& word, std::initializer_list<const char*> set)
{
    return std::any_of(set.begin(), set.end(), [&](const char* s) { return word == s; });
}

template <size_t N>
bool OneOf(const std::string& word, const char* const (&set)[N])
{
    return std::any_of(std::begin(set), std::end(set), [&](const char* s) { return word == s; });
}

// The addresses of a DHCP pool's network, as the name of the excluded ranges in it.
constexpr const char* kExcludedIn = "ip dhcp excluded-address in ";

// What a line names that a setup may take back: an access list by number, a translation's pool,
// a time range, an inspection rule, and (a DHCP pool's network) the addresses excluded from it.
std::vector<std::string> NamesOf(const std::vector<std::string>& w, const std::string& section)
{
    std::vector<std::string> l;
    for (const std::string& x : w)
        l.push_back(Lower(x));
    const size_t n = l.size();
    std::vector<std::string> names;
    auto list = [&](size_t i) {
        if (i < n && IsDigits(l[i]))
            names.push_back("access-list " + l[i]);
    };
    for (size_t i = 0; i + 1 < n; ++i) {
        if (OneOf(l[i], kListWords))
            list(i + 1);
        // an NTP access group's kinds, an IPX filter, an SNMP group's or user's access list, a
        // multicast rendezvous point's groups
        if (l[0] == "ntp" && l[i] == "access-group") {
            size_t at = i + 1;
            while (at < n && OneOf(l[at], kNtpKinds))
                ++at;
            list(at);
        }
        if (l[0] == "ipx" && IsIpxFilter(l[i]))
            list(i + 1);
        if (l[0] == "snmp-server" && l[i] == "access")
            list(i + 1);
        if ((l[i] == "rp-address" || l[i] == "accept-rp") && i + 2 < n)
            list(i + 2);
        if (l[i] == "pool" && l[0] == "ip" && l[1] == "nat")
            names.push_back("ip nat pool " + l[i + 1]);
        if (l[i] == "time-range" && i > 0)
            names.push_back("time-range " + l[i + 1]);
        // a dialer's group names the dialer list of its number
        if (l[i] == "dialer-group" && IsDigits(l[i + 1]))
            names.push_back("dialer-list " + l[i + 1]);
    }
    // a route map's addresses, next hops and route sources, a crypto map's traffic
    if ((n >= 3 && l[0] == "match" && l[1] == "ip" && OneOf(l[2], {"address", "next-hop", "route-source"}) &&
         (n < 4 || l[3] != "prefix-list")) ||
        (n >= 2 && l[0] == "match" && l[1] == "address"))
        for (size_t i = l[1] == "ip" ? 3 : 2; i < n; ++i)
            list(i);
    if (n >= 4 && l[0] == "snmp-server" && l[1] == "community")
        list(n - 1);
    if (section.rfind("interface ", 0) == 0 && n == 4 && l[0] == "ip" && l[1] == "inspect" &&
        (l[3] == "in" || l[3] == "out"))
        names.push_back("ip inspect name " + l[2]);
    if (section.rfind("dhcp ", 0) == 0 && n >= 3 && l[0] == "network" && IsDottedQuad(l[1]) && IsDottedQuad(l[2]))
        names.push_back(kExcludedIn + l[1] + " " + l[2]);
    return names;
}

// A banner's text (or another delimited text block) that starts on this line: the delimiter that
// ends it, and whether it ends on this line already. False for any other line.
bool TextBlock(std::string_view line, std::string* delimiter, bool* endsHere)
{
    const std::vector<std::string> w = Words(line);
    if (w.empty() || Lower(w[0]) != "banner")
        return false;
    static const char* const kTypes[] = {"motd", "login", "exec", "incoming", "slip-ppp", "prompt-timeout",
                                         "config-save"};
    size_t at = line.find_first_not_of(kBlanks);
    at = line.find_first_of(kBlanks, at);
    if (at != std::string_view::npos && w.size() >= 2 &&
        std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return Lower(w[1]) == t; }))
        at = line.find_first_of(kBlanks, line.find_first_not_of(kBlanks, at));
    at = at == std::string_view::npos ? std::string_view::npos : line.find_first_not_of(kBlanks, at);
    if (at == std::string_view::npos) {
        // no delimiter on the line: the text ends at a line that is the next one's first character
        delimiter->clear();
        *endsHere = false;
        return true;
    }
    const std::string_view rest = line.substr(at);
    *delimiter = rest.substr(0, rest.rfind("^C", 0) == 0 ? 2 : 1);
    *endsHere = rest.find(*delimiter, delimiter->size()) != std::string_view::npos;
    return true;
}

// Whether an excluded range's key ("ip dhcp excluded-address A [B]") reaches into the network a
// name gives (kExcludedIn "NETWORK MASK").
bool ExcludedIn(const std::string& key, const std::string& name)
{
    const std::vector<std::string> range = Words(key);
    const std::vector<std::string> net = Words(std::string_view(name).substr(std::strlen(kExcludedIn)));
    uint32_t network = 0, mask = 0, address = 0;
    if (range.size() < 4 || range.size() > 5 || net.size() != 2 || !Quad(net[0], &network) || !Quad(net[1], &mask))
        return false;
    for (size_t i = 3; i < range.size(); ++i)
        if (Quad(range[i], &address) && (address & mask) == (network & mask))
            return true;
    return false;
}

bool Named(const std::string& key, const std::string& name)
{
    const std::string k = Lower(key);
    if (name.rfind(kExcludedIn, 0) == 0)
        return k.rfind("ip dhcp excluded-address ", 0) == 0 && ExcludedIn(k, name);
    return LeadsWith(k, name);
}

// Each line of what a run sent, as its words without a leading "no" and whether it is indented
// (blank lines passed over).
template <typename Fn>
void ForEachSentLine(const std::vector<std::string>& sent, Fn&& fn)
{
    for (const std::string& piece : sent) {
        std::string_view rest = piece;
        while (!rest.empty()) {
            const size_t end = rest.find_first_of("\r\n");
            const std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            bool negated = false;
            const std::vector<std::string> w = Affirmative(line, &negated);
            if (!w.empty())
                fn(w, negated, line[0] == ' ' || line[0] == '\t');
        }
    }
}

}  // namespace

std::vector<HeldLine> ListedLines(std::string_view config)
{
    std::vector<HeldLine> listed;
    std::string header, section, plain, body, owner;
    std::string delimiter;
    bool inText = false, firstTextLine = false;
    while (!config.empty()) {
        const size_t end = config.find('\n');
        std::string_view line = config.substr(0, end);
        config.remove_prefix(end == std::string_view::npos ? config.size() : end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        if (inText) {
            // a banner's text up to its delimiter (one the listing left out: the first character
            // of its first line)
            if (firstTextLine && delimiter.empty() && !line.empty())
                delimiter = std::string(1, line[0]);
            else if (!delimiter.empty() && line.find(delimiter) != std::string_view::npos)
                inText = false;
            firstTextLine = false;
            continue;
        }
        if (line.empty() || line[0] == '!')
            continue;
        const bool indented = line[0] == ' ' || line[0] == '\t';
        bool negated = false;
        const std::vector<std::string> w = Affirmative(line, &negated);
        if (w.empty())
            continue;
        if (!indented) {
            bool endsHere = false;
            if (TextBlock(line, &delimiter, &endsHere)) {
                inText = !endsHere;
                firstTextLine = true;
                header = section = plain = body = owner = "";
                continue;
            }
            header = negated ? std::string() : std::string(line);
            section = negated ? std::string() : SectionOf(w);
            plain = negated ? std::string() : PlainSection(w);
            body = owner = "";
            if (negated)
                continue;
            HeldLine h;
            h.line = std::string(line);
            if (const auto kind = GlobalKind(w)) {
                body = BodySection(*kind, w);
                owner = body.empty() ? "" : kind->key;
                // a line that cannot go back to the router as it stands is none the setup wrote
                if (SUCCEEDED(CheckListedLine(kind->withdraw))) {
                    h.key = kind->key;
                    h.withdraw = kind->withdraw;
                    h.order = kind->order;
                }
            }
            // an interface's or another section's first line sets nothing by itself
            if (plain.empty()) {
                h.form = Form("", w);
                h.setting = SettingOfForm(h.form);
            }
            h.names = NamesOf(w, "");
            if (!h.key.empty() || !h.names.empty() || !h.setting.empty())
                listed.push_back(std::move(h));
            continue;
        }
        if (negated)
            continue;
        HeldLine h;
        h.section = header;
        h.line = std::string(line.substr(line.find_first_not_of(kBlanks)));
        h.names = NamesOf(w, section);
        const bool headerFits = SUCCEEDED(CheckCommandArgument(header.c_str()));
        if (!section.empty() && headerFits) {
            if (const auto kind = SectionKind(section, w); kind && SUCCEEDED(CheckListedLine(kind->withdraw))) {
                h.key = SectionKey(section, kind->key);
                h.withdraw = kind->withdraw;
                h.order = kind->order;
            }
        }
        if (!body.empty()) {
            h.owner = owner;
            h.form = Form(body, w);
        } else if (!plain.empty() && plain.rfind(kNoRecord, 0) != 0 && headerFits) {
            h.form = Form(plain, w);
        }
        if (!h.form.empty())
            h.setting = SettingOfForm(h.form);
        if (!h.key.empty() || !h.owner.empty() || !h.names.empty() || !h.setting.empty())
            listed.push_back(std::move(h));
    }
    return listed;
}

namespace {

// The section of each line of commands as sent, as a form names it: an interface's or a map
// class's line until "exit", "end" or a line of another section or kind; a body's indented line
// (a time range's lines also without their indent). Whether the line (its words without a
// leading "no") has a form, and its section then; section and body are where the commands are
// before it, and after it.
bool TakeSection(std::string& current, std::string& body, const std::vector<std::string>& w, bool negated,
                 bool indented, std::string* section)
{
    if (!body.empty() && !indented &&
        !(body.rfind("time-range ", 0) == 0 && (Lower(w[0]) == "periodic" || Lower(w[0]) == "absolute")))
        body = "";
    const std::string first = Lower(w[0]);
    const auto kind = GlobalKind(w);
    const std::string plain = PlainSection(w);
    // a mode left ("exit", "end", the end key) or entered anew
    if (first == "exit" || first == "end" || first == "!" || first == "configure" || first[0] == '\x1a' ||
        ((kind || !plain.empty()) && negated)) {
        current = body = "";
        return false;
    }
    if (!negated && kind) {
        body = BodySection(*kind, w);
        current = "";
        *section = "";
        return true;
    }
    if (!negated && !plain.empty()) {
        current = plain;
        body = "";
        return false;
    }
    *section = body.empty() ? current : body;
    return section->rfind(kNoRecord, 0) != 0;
}

class SentSections {
public:
    bool Take(const std::vector<std::string>& w, bool negated, bool indented, std::string* section)
    {
        return TakeSection(m_section, m_body, w, negated, indented, section);
    }

private:
    std::string m_section, m_body;
};

}  // namespace

std::set<std::string> WrittenForms(const std::vector<std::string>& sent)
{
    std::set<std::string> forms;
    SentSections sections;
    ForEachSentLine(sent, [&](const std::vector<std::string>& w, bool negated, bool indented) {
        std::string section;
        if (!sections.Take(w, negated, indented, &section) || negated)
            return;
        std::string form = Form(section, w);
        if (form.size() <= kLongestForm && !SettingOfForm(form).empty())
            forms.insert(std::move(form));
    });
    return forms;
}

std::set<std::string> SentSetupKeys(const std::vector<std::string>& sent)
{
    std::set<std::string> keys;
    std::string section;
    ForEachSentLine(sent, [&](const std::vector<std::string>& w, bool, bool) {
        if (std::string started = SectionOf(w); !started.empty())
            section = std::move(started);
        if (const auto kind = GlobalKind(w))
            keys.insert(kind->key);
        else if (const auto kind = SectionKind(section, w))
            keys.insert(SectionKey(section, kind->key));
    });
    return keys;
}

namespace {

// The record's marks beside its forms: that its forms are what the router listed of the lines
// (kListedMark), a form a run that stopped part-way since sent (kStoppedForm before it), and a
// setting or the start of one that such a run changed or took back (kStoppedSetting before it).
constexpr const char* kListedMark = "#listed";
constexpr char kStoppedForm = '+', kStoppedSetting = '-';

// A record and what a router holds, setting by setting.
class Judge {
public:
    Judge(const std::vector<HeldLine>& held, const std::set<std::string>& record)
    {
        for (const std::string& entry : record) {
            if (entry.empty())
                continue;
            if (entry == kListedMark) {
                m_listed = true;
            } else if (entry[0] == kStoppedSetting) {
                m_touched.push_back(entry.substr(1));
            } else if (entry[0] == kStoppedForm) {
                const std::string form = RouterForm(entry.substr(1));
                m_stopped[SettingOfForm(form)].insert(form);
            } else {
                const std::string form = RouterForm(entry);
                m_forms.insert(form);
                if (std::string setting = SettingOfForm(form); !setting.empty())
                    m_recorded[setting].insert(form);
            }
        }
        for (const HeldLine& h : held)
            if (!h.setting.empty())
                m_held[h.setting].insert(h.form);
    }

    // The record holds the form (in the router's form).
    bool Has(const std::string& form) const { return m_forms.count(form) != 0; }
    // The record (or a run that stopped part-way) holds a form of the setting.
    bool IsRecorded(const std::string& setting) const
    {
        return m_recorded.count(setting) != 0 || m_stopped.count(setting) != 0;
    }
    // The record itself holds a form of the setting.
    bool InRecord(const std::string& setting) const { return m_recorded.count(setting) != 0; }
    const std::set<std::string>& Recorded(const std::string& setting) const { return Of(m_recorded, setting); }
    const std::set<std::string>& Held(const std::string& setting) const { return Of(m_held, setting); }
    // A run that stopped part-way may have changed the setting.
    bool Touched(const std::string& setting) const
    {
        // a setting a "no" form started, or every setting of a section taken back ("section|")
        return std::any_of(m_touched.begin(), m_touched.end(), [&](const std::string& t) {
            return setting == t ||
                   (!t.empty() && (LeadsWith(setting, t) || (t.back() == '|' && setting.rfind(t, 0) == 0)));
        });
    }
    // The router holds the setting as this program last wrote it, or none of it: every form of it
    // as recorded and, where the record holds what the router listed, every recorded one (a form
    // missing from a list or a section was taken out). A setting the router holds none of is
    // written anew: a router that lost its configuration (reset by hand, replaced) holds none of
    // any. A setting a run that stopped part-way changed, and one of a record of an earlier
    // version, is judged by the forms held alone.
    bool AsWritten(const std::string& setting) const
    {
        const std::set<std::string>& held = Held(setting);
        const std::set<std::string>& recorded = Recorded(setting);
        if (held.empty())
            return true;
        if (m_listed && !Touched(setting))
            return held == recorded;
        const std::set<std::string>& stopped = Of(m_stopped, setting);
        return std::all_of(held.begin(), held.end(),
                           [&](const std::string& f) { return recorded.count(f) || stopped.count(f); });
    }

private:
    static const std::set<std::string>& Of(const std::map<std::string, std::set<std::string>>& map,
                                          const std::string& setting)
    {
        static const std::set<std::string> kNone;
        const auto at = map.find(setting);
        return at == map.end() ? kNone : at->second;
    }

    bool m_listed = false;
    std::set<std::string> m_forms;
    std::map<std::string, std::set<std::string>> m_recorded, m_stopped, m_held;
    std::vector<std::string> m_touched;
};

// A key's setting as a run's key names it ("access-list 102" as "|access-list 102", an
// interface's "interface serial0|ip access-group in" as it is).
std::string SettingOfKey(const std::string& key)
{
    return key.find('|') == std::string::npos ? "|" + Lower(key) : Lower(key);
}

// A line as the last page names it: its section's first line before it, a secret after its word
// masked.
std::string Shown(const std::string& section, const std::string& line)
{
    return (section.empty() ? "" : section + ": ") + MaskSecrets(line);
}

// A list, a DHCP pool, a routing process, a dial-peer, a time range, a translation's pool of
// ranges: a setting whose lines are one whole.
bool IsWholeSetting(const std::string& setting)
{
    return setting.rfind("|access-list ", 0) == 0 || setting.rfind("|ip dhcp pool ", 0) == 0 ||
           (!setting.empty() && setting[0] == '|' && IsBody(std::string_view(setting).substr(1)));
}

// What a run that wrote written (keys) and writtenSettings does with what the router holds.
struct Plan {
    std::set<std::string> taken;      // the keys it takes back
    std::set<std::string> owners;     // the bodies whose lines stay as the owner's
};

Plan MakePlan(const std::vector<HeldLine>& held, const std::set<std::string>& written,
              const std::set<std::string>& writtenSettings, const Judge& judge, std::string_view keepUser)
{
    Plan plan;
    // a setting this run wrote is its own, whatever of it it left out; one it did not write is
    // this program's while the router holds it as last written
    auto programs = [&](const std::string& setting) {
        return writtenSettings.count(setting) || (judge.IsRecorded(setting) && judge.AsWritten(setting));
    };
    for (const HeldLine& h : held)
        if (!h.key.empty() && !h.withdraw.empty() && !written.count(h.key) && h.key != "username " + std::string(keepUser))
            plan.taken.insert(h.key);
    for (const HeldLine& h : held) {
        if (!h.owner.empty() && !programs(h.setting))
            plan.owners.insert(h.owner);
        if (!h.key.empty() && !programs(h.setting))
            plan.taken.erase(h.key);
    }
    for (const HeldLine& h : held)
        if (plan.owners.count(h.owner)) {
            plan.taken.erase(h.owner);
            plan.taken.erase(h.key);
        }
    // what a line that stays names stays too
    for (bool changed = true; changed;) {
        changed = false;
        for (const HeldLine& h : held) {
            if ((!h.key.empty() && plan.taken.count(h.key)) || (!h.owner.empty() && plan.taken.count(h.owner)))
                continue;
            for (const std::string& name : h.names) {
                // the addresses kept out of a pool stay with it while it is the owner's (this
                // program writes its own pool's with it)
                if (name.rfind(kExcludedIn, 0) == 0 && !plan.owners.count(h.owner))
                    continue;
                // this program's own dialer group: the run writes the lists it keeps itself
                if (name.rfind("dialer-list ", 0) == 0 && judge.Has(h.form))
                    continue;
                for (auto at = plan.taken.begin(); at != plan.taken.end();)
                    if (Named(*at, name)) {
                        at = plan.taken.erase(at);
                        changed = true;
                    } else {
                        ++at;
                    }
            }
        }
    }
    return plan;
}

// The settings of keys (SettingOfKey) or forms (SettingOfForm).
std::set<std::string> SettingsOf(const std::set<std::string>& items, std::string (*setting)(const std::string&))
{
    std::set<std::string> settings;
    for (const std::string& item : items)
        settings.insert(setting(item));
    return settings;
}

std::string TextOf(const std::vector<HeldLine>& held, const std::set<std::string>& taken)
{
    std::vector<const HeldLine*> left;
    for (const HeldLine& h : held)
        if (!h.withdraw.empty() && taken.count(h.key))
            left.push_back(&h);
    std::stable_sort(left.begin(), left.end(), [](const HeldLine* a, const HeldLine* b) { return a->order < b->order; });

    std::vector<std::string> pieces;
    auto add = [&](const std::string& piece) {
        if (std::find(pieces.begin(), pieces.end(), piece) == pieces.end())
            pieces.push_back(piece);
    };
    // each interface once, its lines in the order held
    std::vector<std::string> sections;
    for (const HeldLine* h : left)
        if (!h->section.empty() && std::find(sections.begin(), sections.end(), h->section) == sections.end())
            sections.push_back(h->section);
    std::string text;
    for (const std::string& section : sections) {
        text += section + "\r\n|";
        std::vector<std::string> lines;
        for (const HeldLine* h : left)
            if (h->section == section && std::find(lines.begin(), lines.end(), h->withdraw) == lines.end())
                lines.push_back(h->withdraw);
        for (const std::string& line : lines)
            text += " " + line + "\r\n|";
        text += "exit\r\n|";
    }
    for (const HeldLine* h : left)
        if (h->section.empty())
            add(h->withdraw);
    for (const std::string& piece : pieces)
        text += piece + "\r\n|";
    if (!text.empty())
        text.pop_back();
    return text;
}

}  // namespace

std::string MaskSecrets(std::string_view line)
{
    const std::vector<std::string> w = Words(line);
    for (size_t i = 0; i + 1 < w.size(); ++i)
        if (IsSecretWord(Lower(w[i])))
            return Join(w, 0, i + 1) + " *****";
    return Join(w, 0, w.size());
}

std::string WithdrawalText(const std::vector<HeldLine>& held, const std::set<std::string>& written,
                           const std::set<std::string>& record, std::string_view keepUser)
{
    return TextOf(held, MakePlan(held, written, SettingsOf(written, SettingOfKey), Judge(held, record), keepUser).taken);
}

Withdrawal WithdrawAfter(const std::vector<HeldLine>& held, const std::vector<std::string>& sent,
                         const std::set<std::string>& record, std::string_view keepUser)
{
    const std::set<std::string> written = SentSetupKeys(sent);
    std::set<std::string> writtenSettings = SettingsOf(written, SettingOfKey);
    const std::set<std::string> forms = SettingsOf(WrittenForms(sent), SettingOfForm);
    writtenSettings.insert(forms.begin(), forms.end());
    const Judge judge(held, record);
    const Plan plan = MakePlan(held, written, writtenSettings, judge, keepUser);
    Withdrawal out;
    out.text = TextOf(held, plan.taken);
    auto name = [&](const std::string& line) {
        if (std::find(out.left.begin(), out.left.end(), line) == out.left.end())
            out.left.push_back(line);
    };
    // what the record holds that the run neither wrote again nor takes back: a whole by its key,
    // a line as the router lists it
    for (const HeldLine& h : held) {
        if (h.setting.empty() || writtenSettings.count(h.setting) || !judge.InRecord(h.setting))
            continue;
        const std::string& key = h.owner.empty() ? h.key : h.owner;
        if (!key.empty() && plan.taken.count(key))
            continue;
        name(IsWholeSetting(h.setting) && !key.empty() ? key : Shown(h.section, h.line));
        out.carried.insert(h.setting);
    }
    return out;
}

std::vector<OwnersSetting> OwnersSettings(const std::vector<HeldLine>& held, const std::set<std::string>& record,
                                          const std::set<std::string>& drafted, const std::vector<HeldLine>* now)
{
    const Judge judge(held, record);
    std::map<std::string, std::set<std::string>> writes;
    for (const std::string& form : drafted)
        writes[SettingOfForm(form)].insert(form);
    std::vector<OwnersSetting> owners;
    for (const auto& [setting, forms] : writes) {
        // credentials, a published server's translation (StaticTranslationsText) and what was
        // answered anew go as the run writes them
        if (setting.empty() || setting.rfind("|username ", 0) == 0 ||
            setting.rfind("|ip nat inside source static ", 0) == 0 || !judge.IsRecorded(setting) ||
            judge.Touched(setting) || forms != judge.Recorded(setting) || judge.AsWritten(setting))
            continue;
        OwnersSetting o;
        o.setting = setting;
        o.whole = IsWholeSetting(setting);
        for (const HeldLine& h : held)
            if (h.setting == setting) {
                if (o.key.empty())
                    o.key = h.owner.empty() ? h.key : h.owner;
                if (!o.whole) {
                    o.section = h.section;
                    o.lines.push_back(h.line);
                }
            }
        if (o.whole) {
            if (o.key.empty())
                o.key = setting.substr(1);
            o.names.push_back(o.key);
        } else {
            for (const std::string& line : o.lines)
                o.names.push_back(Shown(o.section, line));
            const std::set<std::string>& found = judge.Held(setting);
            for (const HeldLine& h : now ? *now : std::vector<HeldLine>{})
                if (h.setting == setting && !found.count(h.form))
                    o.takeBack.push_back(h.line);
        }
        owners.push_back(std::move(o));
    }
    return owners;
}

std::set<std::string> OwnersSections(const std::vector<HeldLine>& held, const std::set<std::string>& record)
{
    const Judge judge(held, record);
    std::set<std::string> sections;
    for (const HeldLine& h : held)
        if (h.section.empty() && !h.key.empty() && IsWholeSection(h.order) &&
            !(judge.IsRecorded(h.setting) && judge.AsWritten(h.setting)))
            sections.insert(h.key);
    return sections;
}

std::set<std::string> KeptRecord(const std::set<std::string>& sent, const std::vector<HeldLine>& held,
                                 const std::set<std::string>& record, const std::set<std::string>& carried)
{
    std::set<std::string> listed;
    for (const HeldLine& h : held)
        if (!h.setting.empty())
            listed.insert(h.form);
    std::set<std::string> kept{kListedMark};
    for (const std::string& form : sent)
        if (listed.count(form) && !carried.count(SettingOfForm(form)))
            kept.insert(form);
    const Judge judge({}, record);
    for (const std::string& setting : carried)
        for (const std::string& form : judge.Recorded(setting))
            kept.insert(form);
    return kept;
}

std::set<std::string> WithStoppedRun(std::set<std::string> record, const std::vector<std::string>& sent)
{
    if (record.empty())
        return record;
    SentSections sections;
    ForEachSentLine(sent, [&](const std::vector<std::string>& w, bool negated, bool indented) {
        std::string section;
        if (!sections.Take(w, negated, indented, &section)) {
            // a whole taken back ("no access-list 102", "no router rip", "no interface dialer 1")
            if (!negated)
                return;
            if (const std::string plain = PlainSection(w); !plain.empty())
                record.insert(kStoppedSetting + plain + "|");
            else if (const std::string setting = SettingOfForm(Form("", w)); !setting.empty())
                record.insert(kStoppedSetting + setting);
            return;
        }
        const std::string form = Form(section, w);
        if (const std::string setting = SettingOfForm(form); !setting.empty())
            record.insert(kStoppedSetting + setting);
        // a "no" form takes back every setting its words start
        if (negated)
            record.insert(kStoppedSetting + form);
        else
            record.insert(kStoppedForm + form);
    });
    return record;
}

std::string LeftAsTheyAre::Pass(std::string_view command, std::vector<std::string>* heldBack)
{
    if (m_keys.empty() && m_sections.empty() && !m_everySection && m_settings.empty())
        return std::string(command);
    std::string out;
    while (!command.empty()) {
        const size_t end = command.find('\n');
        const std::string_view line = command.substr(0, end == std::string_view::npos ? command.size() : end + 1);
        command.remove_prefix(line.size());
        bool negated = false;
        const std::vector<std::string> w = Affirmative(line.substr(0, line.find_first_of("\r\n")), &negated);
        const bool indented = !w.empty() && (line[0] == ' ' || line[0] == '\t');
        if (indented && m_inHeld)
            continue;
        std::string section;
        const bool formed = !w.empty() && TakeSection(m_section, m_body, w, negated, indented, &section);
        if (!w.empty() && !indented) {
            m_inHeld = false;
            const auto kind = GlobalKind(w);
            if (kind && m_keys.count(Lower(kind->key))) {
                m_inHeld = !negated && !BodySection(*kind, w).empty();
                continue;
            }
            // the removal of a section the router holds as its owner's
            if (kind && negated && IsWholeSection(kind->order) && (m_everySection || m_sections.count(kind->key))) {
                if (heldBack && m_sections.count(kind->key))
                    heldBack->push_back(kind->key);
                continue;
            }
        }
        if (!formed || (m_settings.empty() && m_wholes.empty())) {
            out += line;
            continue;
        }
        // a setting of the owner's: the owner's lines in place of the run's (once), its "no" form
        // left out (a body's line too, sent without its indent); a "no" form that takes back more
        // of the section is followed by the owner's lines it took
        const std::string form = Form(section, w);
        const std::string setting = SettingOfForm(form);
        const std::string indent = section.empty() ? "" : " ";
        auto lines = [&](const std::vector<std::string>& router, const char* before) {
            for (const std::string& l : router)
                if (SUCCEEDED(CheckListedLine(before + l)))
                    out += indent + before + l + "\r\n";
        };
        if (m_wholes.count(setting))
            continue;
        if (const auto at = m_settings.find(setting); at != m_settings.end()) {
            if (!negated && m_written.insert(setting).second) {
                lines(at->second.takeBack, "no ");
                lines(at->second.lines, "");
            }
            continue;
        }
        out += line;
        if (!negated)
            continue;
        for (const auto& [owners, o] : m_settings)
            // a setting the "no" form takes back with more (its own was found above)
            if (owners.size() > form.size() && LeadsWith(owners, form)) {
                lines(o.lines, "");
                m_written.insert(owners);
            }
    }
    return out;
}

LeftAsTheyAre::LeftAsTheyAre(std::set<std::string> keys, std::set<std::string> sections, bool everySection,
                             const std::vector<OwnersSetting>& owners)
    : m_sections(std::move(sections)), m_everySection(everySection)
{
    for (const std::string& key : keys) {
        m_keys.insert(Lower(key));
        m_wholes.insert(SettingOfKey(key));
    }
    for (const OwnersSetting& o : owners) {
        if (o.whole) {
            m_keys.insert(Lower(o.key));
            m_wholes.insert(o.setting);
        } else {
            m_settings.emplace(o.setting, o);
        }
    }
}

}  // namespace cmdengine

namespace cmdengine {

std::vector<std::string> LeftWithoutRecord(const std::vector<HeldLine>& held, const std::set<std::string>& written,
                                           std::string_view keepUser)
{
    std::set<std::string> every;
    for (const HeldLine& h : held)
        every.insert(h.form);
    // the withdrawal's pieces: a section's header, its lines (" no ...") and "exit", global lines
    const std::string text = WithdrawalText(held, written, every, keepUser);
    std::vector<std::string> left;
    std::string section;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t end = rest.find("\r\n");
        std::string_view piece = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
        if (!rest.empty() && rest.front() == '|')
            rest.remove_prefix(1);
        if (piece == "exit") {
            section.clear();
        } else if (piece.rfind(" no ", 0) == 0) {
            left.push_back(section + ": " + std::string(piece.substr(4)));
        } else if (piece.rfind("no ", 0) == 0) {
            left.push_back(std::string(piece.substr(3)));
        } else {
            section = piece;
        }
    }
    return left;
}

namespace {

// A static translation's two ends, from its form ("|ip nat inside source static ..."): the
// inside one and the outside one, each with its protocol and port ("tcp 10.0.0.5 80"); a network
// translation's with "network". Nothing for a form of another shape.
std::optional<std::pair<std::string, std::string>> StaticEnds(const std::string& form)
{
    const std::vector<std::string> w = Words(std::string_view(form).substr(form.find('|') + 1));
    constexpr size_t kFrom = 5;  // after "ip nat inside source static"
    if (w.size() < kFrom + 2 || w[0] != "ip" || w[1] != "nat" || w[2] != "inside" || w[3] != "source" || w[4] != "static")
        return std::nullopt;
    size_t i = kFrom;
    std::string kind;
    if (w[i] == "tcp" || w[i] == "udp" || w[i] == "network")
        kind = w[i++] + " ";
    if (kind == "tcp " || kind == "udp ") {
        if (w.size() < i + 4)
            return std::nullopt;
        return std::make_pair(kind + w[i] + " " + w[i + 1], kind + w[i + 2] + " " + w[i + 3]);
    }
    if (w.size() < i + 2)
        return std::nullopt;
    std::string outside = kind + w[i + 1];
    if (w[i + 1] == "interface" && w.size() > i + 2)
        outside += " " + w[i + 2];
    return std::make_pair(kind + w[i], outside);
}

}  // namespace

std::string StaticTranslationsText(const std::vector<HeldLine>& held, const std::set<std::string>& record,
                                   const std::vector<std::string>& lines, std::vector<std::string>* kept)
{
    std::string text;
    std::set<const HeldLine*> takenBack;
    const Judge judge(held, record);
    for (const std::string& line : lines) {
        const std::vector<std::string> w = Words(line);
        const std::string form = Form("", w);
        const auto kind = GlobalKind(w);
        const auto ends = StaticEnds(form);
        std::vector<const HeldLine*> before;
        bool owners = false;
        for (const HeldLine& h : held) {
            if (!h.section.empty() || takenBack.count(&h))
                continue;
            const auto at = StaticEnds(h.form);
            if (!at || !ends || (h.key.empty() ? h.form == form : kind && h.key == kind->key))
                continue;
            if (at->first != ends->first && at->second != ends->second)
                continue;
            if (judge.Has(h.form) && !h.withdraw.empty()) {
                before.push_back(&h);
            } else {
                owners = true;
                if (kept)
                    kept->push_back(h.withdraw.empty() ? h.form.substr(1) : h.withdraw.substr(3));
            }
        }
        if (owners)
            continue;
        for (const HeldLine* h : before) {
            text += h->withdraw + "\r\n|";
            takenBack.insert(h);
        }
        text += line + "\r\n|";
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

}  // namespace cmdengine

namespace cmdengine {

namespace {

// A key's number: digits only, no leading zero, not too many.
std::optional<size_t> KeyNumber(std::string_view text)
{
    if (text.empty() || text.size() > 6 || text[0] == '0' ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return static_cast<size_t>(std::stoul(std::string(text)));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> RecordSettings(const std::set<std::string>& forms, size_t longest)
{
    std::vector<std::pair<std::string, std::string>> settings;
    if (longest == 0)
        return settings;
    size_t n = 0;
    for (const std::string& form : forms) {
        if (form.empty() || form.size() > kLongestForm)
            continue;
        const std::string number = std::to_string(++n);
        if (form.size() <= longest) {
            settings.emplace_back(number, form);
            continue;
        }
        const size_t parts = (form.size() + longest - 1) / longest;
        for (size_t k = 0; k < parts; ++k)
            settings.emplace_back(number + " part " + std::to_string(k + 1) + " of " + std::to_string(parts),
                                  form.substr(k * longest, longest));
    }
    return settings;
}

std::optional<std::set<std::string>> RecordFromSettings(
    const std::vector<std::pair<std::string, std::string>>& settings, size_t longest)
{
    // each number's parts by their place; a whole form as its only part
    struct Parts {
        size_t count = 0;
        std::vector<std::optional<std::string>> pieces;
    };
    std::map<size_t, Parts> lines;
    for (const auto& [key, value] : settings) {
        if (value.empty() || value.size() > longest)
            return std::nullopt;
        std::string_view rest = key;
        const size_t blank = rest.find(' ');
        const auto number = KeyNumber(rest.substr(0, blank));
        if (!number)
            return std::nullopt;
        size_t part = 1, count = 1;
        if (blank != std::string_view::npos) {
            rest.remove_prefix(blank);
            constexpr std::string_view kPart = " part ", kOf = " of ";
            if (rest.substr(0, kPart.size()) != kPart)
                return std::nullopt;
            rest.remove_prefix(kPart.size());
            const size_t of = rest.find(kOf);
            const auto k = KeyNumber(rest.substr(0, of));
            const auto m = of == std::string_view::npos ? std::nullopt : KeyNumber(rest.substr(of + kOf.size()));
            // a form in parts is longer than one setting holds, and no longer than a record keeps
            if (!k || !m || *m < 2 || *k > *m || *m * longest > kLongestForm + longest)
                return std::nullopt;
            part = *k;
            count = *m;
        }
        Parts& line = lines[*number];
        if (line.count == 0) {
            line.count = count;
            line.pieces.resize(count);
        }
        if (line.count != count || line.pieces[part - 1])
            return std::nullopt;
        // every part but the last is full
        if (part < count && value.size() != longest)
            return std::nullopt;
        line.pieces[part - 1] = value;
    }
    std::set<std::string> forms;
    for (const auto& [number, line] : lines) {
        std::string form;
        for (const auto& piece : line.pieces) {
            if (!piece)
                return std::nullopt;
            form += *piece;
        }
        forms.insert(std::move(form));
    }
    return forms;
}

}  // namespace cmdengine
