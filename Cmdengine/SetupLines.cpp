#include "Cmdengine/SetupLines.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandValues.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace cmdengine {

namespace {

constexpr const char* kBlanks = " \t\r\v\f";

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
// rules before its pool.
enum Order { kInterface, kStatic, kRule, kPool, kList, kInspect, kRoute, kNameServer, kDhcpExcluded, kDhcpPool, kDialPeer,
             kTimeRange, kRouting, kUser, kDhcpRelay };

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

}  // namespace

std::vector<HeldLine> HeldSetupLines(std::string_view config)
{
    std::vector<HeldLine> held;
    std::string header, section;
    while (!config.empty()) {
        const size_t end = config.find('\n');
        std::string_view line = config.substr(0, end);
        config.remove_prefix(end == std::string_view::npos ? config.size() : end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        if (line.empty() || line[0] == '!')
            continue;
        const bool indented = line[0] == ' ' || line[0] == '\t';
        bool negated = false;
        const std::vector<std::string> w = Affirmative(line, &negated);
        if (w.empty())
            continue;
        if (!indented) {
            header = negated ? std::string() : std::string(line);
            section = negated ? std::string() : SectionOf(w);
            if (negated)
                continue;
            // a line that cannot go back to the router as it stands is none the setup wrote
            if (const auto kind = GlobalKind(w); kind && SUCCEEDED(CheckCommandArgument(kind->withdraw.c_str())))
                held.push_back({"", kind->key, kind->withdraw, kind->order});
            continue;
        }
        if (section.empty() || negated || FAILED(CheckCommandArgument(header.c_str())))
            continue;
        if (const auto kind = SectionKind(section, w); kind && SUCCEEDED(CheckCommandArgument(kind->withdraw.c_str())))
            held.push_back({header, SectionKey(section, kind->key), kind->withdraw, kind->order});
    }
    return held;
}

std::set<std::string> SentSetupKeys(const std::vector<std::string>& sent)
{
    std::set<std::string> keys;
    std::string section;
    for (const std::string& piece : sent) {
        std::string_view rest = piece;
        while (!rest.empty()) {
            const size_t end = rest.find_first_of("\r\n");
            const std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            bool negated = false;
            const std::vector<std::string> w = Affirmative(line, &negated);
            if (w.empty())
                continue;
            if (std::string started = SectionOf(w); !started.empty())
                section = std::move(started);
            if (const auto kind = GlobalKind(w))
                keys.insert(kind->key);
            else if (const auto kind = SectionKind(section, w))
                keys.insert(SectionKey(section, kind->key));
        }
    }
    return keys;
}

std::string WithdrawalText(const std::vector<HeldLine>& held, const std::set<std::string>& written,
                           std::string_view keepUser)
{
    std::vector<const HeldLine*> left;
    for (const HeldLine& h : held)
        if (!written.count(h.key) && h.key != "username " + std::string(keepUser))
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

}  // namespace cmdengine
