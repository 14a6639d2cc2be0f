#include "Cmdengine/SetupLines.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandValues.h"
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

constexpr const char* kBlanks = " \t\r\v\f";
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

std::vector<std::string> Words(std::string_view line)
{
    std::vector<std::string> words;
    while (true) {
        const size_t start = line.find_first_not_of(kBlanks);
        if (start == std::string_view::npos)
            break;
        line.remove_prefix(start);
        const size_t end = line.find_first_of(kBlanks);
        words.emplace_back(line.substr(0, end));
        if (end == std::string_view::npos)
            break;
        line.remove_prefix(end);
    }
    return words;
}

std::string Join(const std::vector<std::string>& words, size_t from, size_t to)
{
    std::string out;
    for (size_t i = from; i < to && i < words.size(); ++i)
        out += (out.empty() ? "" : " ") + words[i];
    return out;
}

bool IsNumber(const std::string& word)
{
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Four groups of 0..255 (a route's destination and mask may be 0.0.0.0).
bool IsDottedQuad(const std::string& text)
{
    if (std::count(text.begin(), text.end(), '.') != 3)
        return false;
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t dot = std::min(text.find('.', at), text.size());
        const std::string group = text.substr(at, dot - at);
        if (!IsNumber(group) || group.size() > 3 || std::stoi(group) > 255)
            return false;
        at = dot + 1;
    }
    return true;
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
    if (is({"access-list"}) && n >= 2 && IsNumber(w[1]))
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
    // a dialer's protocol bound to a list
    if (is({"dialer-list"}) && n == 6 && IsNumber(w[1]) && l[2] == "protocol" && word(3) && l[4] == "list" &&
        IsNumber(w[5]))
        return Kind{"dialer-list " + w[1] + " protocol " + l[3], "no " + line, kDialerList};
    if (is({"ip", "dhcp", "pool"}) && n >= 4 && word(3))
        return Kind{"ip dhcp pool " + w[3], "no ip dhcp pool " + w[3], kDhcpPool};
    if (is({"ip", "dhcp", "excluded-address"}) && n >= 4)
        return Kind{Lower(line), "no " + line, kDhcpExcluded};
    if (is({"ip", "dhcp-server"}) && n >= 3 && address(2))
        return Kind{"ip dhcp-server " + l[2], "no " + line, kDhcpRelay};
    if (is({"dial-peer", "voice"}) && n >= 3 && IsNumber(w[2]))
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
    if (n == 3 && l[0] == "ipx" && IsIpxFilter(l[1]) && IsNumber(l[2]))
        return Kind{"ipx " + l[1], "no " + line, kInterface};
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

// The section a kind's line opens whose lines go with it (a pool, a routing process, a dial-peer,
// a time range), as a form names it; empty for another kind.
std::string BodySection(const Kind& kind, const std::vector<std::string>& w)
{
    if (kind.order == kDhcpPool)
        return Lower("dhcp " + w[3]);
    if (kind.order == kRouting || kind.order == kDialPeer || kind.order == kTimeRange)
        return Lower(kind.key);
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
std::string Form(const std::string& section, const std::vector<std::string>& w)
{
    static const char* const kSecretWords[] = {"password", "secret", "key", "key-string", "authentication-key"};
    std::string line;
    std::string before;
    for (const std::string& word : w) {
        const std::string l = Lower(word);
        if (std::any_of(std::begin(kSecretWords), std::end(kSecretWords), [&](const char* s) { return l == s; }))
            break;
        const bool joined = IsInterfaceType(before) && !l.empty() && std::isdigit(static_cast<unsigned char>(l[0]));
        line += (line.empty() || joined ? "" : " ") + l;
        before = l;
    }
    return Lower(section) + "|" + line;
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
        if (i < n && IsNumber(l[i]))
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

// A dotted quad's value.
uint32_t Address(const std::string& quad)
{
    uint32_t value = 0;
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t dot = std::min(quad.find('.', at), quad.size());
        value = value << 8 | static_cast<uint32_t>(std::stoul(quad.substr(at, dot - at)));
        at = dot + 1;
    }
    return value;
}

// Whether an excluded range's key ("ip dhcp excluded-address A [B]") reaches into the network a
// name gives (kExcludedIn "NETWORK MASK").
bool ExcludedIn(const std::string& key, const std::string& name)
{
    const std::vector<std::string> range = Words(key);
    const std::vector<std::string> net = Words(std::string_view(name).substr(std::strlen(kExcludedIn)));
    if (range.size() < 4 || range.size() > 5 || net.size() != 2)
        return false;
    const uint32_t mask = Address(net[1]), network = Address(net[0]) & mask;
    for (size_t i = 3; i < range.size(); ++i)
        if (IsDottedQuad(range[i]) && (Address(range[i]) & mask) == network)
            return true;
    return false;
}

bool Named(const std::string& key, const std::string& name)
{
    const std::string k = Lower(key);
    if (name.rfind(kExcludedIn, 0) == 0)
        return k.rfind("ip dhcp excluded-address ", 0) == 0 && ExcludedIn(k, name);
    return k == name || (k.size() > name.size() && k.compare(0, name.size(), name) == 0 && k[name.size()] == ' ');
}

// Each line of what a run sent, as its words without a leading "no" (blank lines passed over).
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
                fn(w, negated);
        }
    }
}

}  // namespace

std::vector<HeldLine> ListedLines(std::string_view config)
{
    std::vector<HeldLine> listed;
    std::string header, section, body, owner;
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
                header = section = body = owner = "";
                continue;
            }
            header = negated ? std::string() : std::string(line);
            section = negated ? std::string() : SectionOf(w);
            body = owner = "";
            if (negated)
                continue;
            HeldLine h;
            if (const auto kind = GlobalKind(w)) {
                body = BodySection(*kind, w);
                owner = body.empty() ? "" : kind->key;
                h.form = Form("", w);
                // a line that cannot go back to the router as it stands is none the setup wrote
                if (SUCCEEDED(CheckCommandLine(kind->withdraw.c_str()))) {
                    h.key = kind->key;
                    h.withdraw = kind->withdraw;
                    h.order = kind->order;
                }
            }
            h.names = NamesOf(w, "");
            if (!h.key.empty() || !h.names.empty())
                listed.push_back(std::move(h));
            continue;
        }
        if (negated)
            continue;
        HeldLine h;
        h.section = header;
        h.names = NamesOf(w, section);
        if (!section.empty() && SUCCEEDED(CheckCommandArgument(header.c_str()))) {
            if (const auto kind = SectionKind(section, w); kind && SUCCEEDED(CheckCommandLine(kind->withdraw.c_str()))) {
                h.key = SectionKey(section, kind->key);
                h.withdraw = kind->withdraw;
                h.order = kind->order;
                h.form = Form(section, w);
            }
        }
        if (!body.empty()) {
            h.owner = owner;
            h.form = Form(body, w);
        }
        if (!h.key.empty() || !h.owner.empty() || !h.names.empty())
            listed.push_back(std::move(h));
    }
    return listed;
}

std::set<std::string> WrittenForms(const std::vector<std::string>& sent)
{
    std::set<std::string> forms;
    std::string section;       // an interface's, as SectionOf names it
    std::string body;          // a section whose every line goes with it
    auto keep = [&](std::string form) {
        if (form.size() <= kLongestForm)
            forms.insert(std::move(form));
    };
    ForEachSentLine(sent, [&](const std::vector<std::string>& w, bool negated) {
        const std::string first = Lower(w[0]);
        const auto kind = GlobalKind(w);
        const std::string started = SectionOf(w);
        if (first == "exit" || first == "end" || first == "!" || ((kind || !started.empty()) && negated)) {
            section = body = "";
            return;
        }
        if (negated)
            return;
        if (kind) {
            keep(Form("", w));
            body = BodySection(*kind, w);
            section = body.empty() ? started : "";
            return;
        }
        if (!started.empty()) {
            section = started;
            body = "";
            return;
        }
        if (!body.empty())
            keep(Form(body, w));
        else if (!section.empty() && SectionKind(section, w))
            keep(Form(section, w));
    });
    return forms;
}

std::set<std::string> SentSetupKeys(const std::vector<std::string>& sent)
{
    std::set<std::string> keys;
    std::string section;
    ForEachSentLine(sent, [&](const std::vector<std::string>& w, bool) {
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

// The held keys that are this program's to take back, before what a line that stays names is kept:
// not written again, not the user keepUser, every line of them (and of their section) still in a
// recorded form. owners gets the sections that hold a line of the owner's.
std::set<std::string> ProgramsKeys(const std::vector<HeldLine>& held, const std::set<std::string>& written,
                                   const std::set<std::string>& record, std::string_view keepUser,
                                   std::set<std::string>* owners)
{
    std::set<std::string> taken;
    for (const HeldLine& h : held)
        if (!h.key.empty() && !h.withdraw.empty() && !written.count(h.key) && h.key != "username " + std::string(keepUser))
            taken.insert(h.key);
    for (const HeldLine& h : held) {
        const bool recorded = record.count(h.form) != 0;
        if (!recorded && !h.key.empty())
            taken.erase(h.key);
        if (!recorded && !h.owner.empty() && !written.count(h.owner))
            owners->insert(h.owner);
    }
    // a section with a line of the owner's in it that this run did not write is the owner's whole:
    // it stays with every line (a line in no recorded form in a section this run wrote is its own)
    for (const HeldLine& h : held)
        if (owners->count(h.owner)) {
            taken.erase(h.owner);
            taken.erase(h.key);
        }
    return taken;
}

}  // namespace

std::string WithdrawalText(const std::vector<HeldLine>& held, const std::set<std::string>& written,
                           const std::set<std::string>& record, std::string_view keepUser)
{
    // the keys a run may take back
    std::set<std::string> owners;
    std::set<std::string> taken = ProgramsKeys(held, written, record, keepUser, &owners);
    // what a line that stays names stays too
    for (bool changed = true; changed;) {
        changed = false;
        for (const HeldLine& h : held) {
            if ((!h.key.empty() && taken.count(h.key)) || (!h.owner.empty() && taken.count(h.owner)))
                continue;
            for (const std::string& name : h.names) {
                // the addresses kept out of a pool stay with it while it is the owner's (this
                // program writes its own pool's with it)
                if (name.rfind(kExcludedIn, 0) == 0 && !owners.count(h.owner))
                    continue;
                for (auto at = taken.begin(); at != taken.end();)
                    if (Named(*at, name)) {
                        at = taken.erase(at);
                        changed = true;
                    } else {
                        ++at;
                    }
            }
        }
    }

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

std::set<std::string> OwnersChangedKeys(const std::vector<HeldLine>& held, const std::set<std::string>& record)
{
    // a list by its entries, a pool by its first line and the lines under it
    std::set<std::string> recorded, changed, keys;
    for (const HeldLine& h : held) {
        const std::string& key = h.owner.empty() ? h.key : h.owner;
        if (key.rfind("access-list ", 0) == 0 || key.rfind("ip dhcp pool ", 0) == 0)
            (record.count(h.form) ? recorded : changed).insert(key);
    }
    std::set_intersection(recorded.begin(), recorded.end(), changed.begin(), changed.end(),
                          std::inserter(keys, keys.end()));
    return keys;
}

std::set<std::string> OwnersSections(const std::vector<HeldLine>& held, const std::set<std::string>& record)
{
    std::set<std::string> owners;
    const std::set<std::string> programs = ProgramsKeys(held, {}, record, {}, &owners);
    std::set<std::string> sections;
    for (const HeldLine& h : held)
        if (h.section.empty() && !h.key.empty() && IsWholeSection(h.order) && !programs.count(h.key))
            sections.insert(h.key);
    return sections;
}

std::string LeftAsTheyAre::Pass(std::string_view command, std::vector<std::string>* heldBack)
{
    if (m_keys.empty() && m_sections.empty() && !m_everySection)
        return std::string(command);
    std::string out;
    while (!command.empty()) {
        const size_t end = command.find('\n');
        const std::string_view line = command.substr(0, end == std::string_view::npos ? command.size() : end + 1);
        command.remove_prefix(line.size());
        bool negated = false;
        const std::vector<std::string> w = Affirmative(line.substr(0, line.find_first_of("\r\n")), &negated);
        const bool indented = !w.empty() && (line[0] == ' ' || line[0] == '\t');
        if (indented && m_inPool)
            continue;
        if (!w.empty() && !indented) {
            m_inPool = false;
            const auto kind = GlobalKind(w);
            if (kind && m_keys.count(kind->key)) {
                m_inPool = !negated && kind->order == kDhcpPool;
                continue;
            }
            // the removal of a section the router holds as its owner's
            if (kind && negated && IsWholeSection(kind->order) && (m_everySection || m_sections.count(kind->key))) {
                if (heldBack && m_sections.count(kind->key))
                    heldBack->push_back(kind->key);
                continue;
            }
        }
        out += line;
    }
    return out;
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
            if (record.count(h.form) && !h.withdraw.empty()) {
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
