// Profile, configuration store and show outputs of the router simulator.
#include "Testing/RouterSimImpl.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace routersim {

// ---- helpers ----

std::string Lower(std::string s)
{
    // tolower has undefined behaviour for a negative char, so each byte is widened as unsigned
    // first.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Strips blanks, tabs and line ends from both ends and keeps inner spacing: "\t ip  address \r\n"
// gives "ip  address".
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    // An empty or all-blank text stops here; with b at npos the substr below would throw
    // out_of_range.
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Stream extraction skips whole runs of whitespace, so the result holds no empty words, and a
// blank text gives an empty vector. Callers therefore check the size before they index.
std::vector<std::string> Split(const std::string& s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// Puts the words from index from onwards together with single blanks, so Split followed by Join
// also collapses runs of spaces. A from at or past the end gives an empty string.
std::string Join(const std::vector<std::string>& w, size_t from)
{
    std::string r;
    for (size_t i = from; i < w.size(); ++i) {
        // Testing r rather than i keeps a leading blank out when from is greater than zero.
        if (!r.empty()) r += ' ';
        r += w[i];
    }
    return r;
}

// Compares whole words without regard to case; abbreviations do not match here, unlike in
// OverrideHeld.
bool StartsWithWords(const std::vector<std::string>& words, const std::vector<std::string>& prefix)
{
    // An empty prefix counts as no match, not as a match for everything. The size test keeps the
    // loop within words.
    if (prefix.empty() || words.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(words[i]) != Lower(prefix[i])) return false;
    return true;
}

// The same text gives the same tag each time, which is what the password checks rest on: they tag
// the typed password and compare it with the stored tag. Changing the computation makes tags
// already held in a startup configuration stop matching.
std::string PasswordHash(const std::string& s)
{
    // FNV-1a, twice with different seeds: a tag, not a way back to the text
    uint64_t h1 = 1469598103934665603ull, h2 = 0x9e3779b97f4a7c15ull;
    for (unsigned char c : s) {
        h1 = (h1 ^ c) * 1099511628211ull;
        h2 = (h2 ^ c) * 0x100000001b3ull + 7;
    }
    char buf[40];
    // The upper half of h1 and the lower half of h2 give 16 hex digits after "$1$", 19 characters
    // without a blank. The tag thus stays one word, and the checks can fetch it as the last word
    // of a line.
    std::snprintf(buf, sizeof buf, "$1$%08llx%08llx", static_cast<unsigned long long>(h1 >> 32),
                  static_cast<unsigned long long>(h2 & 0xffffffffu));
    return buf;
}

// Reads a dotted address or mask into one number with the first part in the top byte. value may be
// null when just the form matters, and it is left untouched on failure.
bool Quad(const std::string& text, uint32_t* value)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 ||
        d > 255)
        return false;
    if (value) *value = (a << 24) | (b << 16) | (c << 8) | d;
    return true;
}

std::string QuadText(uint32_t value)
{
    return std::to_string(value >> 24) + "." + std::to_string((value >> 16) & 255) + "." +
           std::to_string((value >> 8) & 255) + "." + std::to_string(value & 255);
}

int MaskLength(uint32_t mask)
{
    int bits = 0;
    // The bound is tested before the shift because shifting a 32-bit value by 32 is undefined; a
    // mask of all ones ends here with 32.
    while (bits < 32 && (mask & (0x80000000u >> bits)))
        ++bits;
    return bits;
}

namespace {

// One row of the interface type table. A typed word fits a row when it is a prefix of full and at
// least as long as abbrev.
struct Kind {
    // NormalizeInterface uses just the length of this text; the letters themselves are compared
    // against full, so abbrev has to be a prefix of full.
    const char* abbrev;   // shortest accepted prefix
    const char* full;     // lower-case full word
    const char* name;     // router's spelling
    bool physical;
};

// The first fitting row wins. BRI and BVI are the one pair sharing a first letter, and the lengths
// keep them apart: "b" fits BRI, while BVI needs at least "bv". A new row must not let one
// abbreviation fit two types.
const Kind kKinds[] = {
    {"e", "ethernet", "Ethernet", true},
    {"fa", "fastethernet", "FastEthernet", true},
    {"s", "serial", "Serial", true},
    {"b", "bri", "BRI", true},
    {"as", "async", "Async", true},
    {"ca", "cable-modem", "cable-modem", true},
    {"di", "dialer", "Dialer", false},
    {"lo", "loopback", "Loopback", false},
    {"vi", "virtual-template", "Virtual-Template", false},
    {"tu", "tunnel", "Tunnel", false},
    {"bv", "bvi", "BVI", false},
    {"gr", "group-async", "Group-Async", false},
};

} // namespace

// Turns a typed interface name into the router's spelling, or returns an empty string when the
// type is unknown or the number is absent. "fa0/1" and "fast 0/1" both give "FastEthernet0/1".
// physical may be null; it is set to false up front, so it is also defined on failure.
std::string NormalizeInterface(const std::string& text, bool* physical)
{
    std::vector<std::string> w = Split(text);
    if (physical) *physical = false;
    if (w.empty()) return {};
    std::string first = Lower(w[0]);
    // The first digit divides type from number, and the rest stays with the number: "bri0:1"
    // becomes "bri" and "0:1". Without a digit cut is npos and the whole word is the type.
    size_t cut = first.find_first_of("0123456789");
    std::string type = first.substr(0, cut);
    std::string number = cut == std::string::npos ? std::string() : first.substr(cut);
    size_t next = 1;
    // The number may be a word of its own, as in "serial 0". Moving next past it keeps the loop
    // below from appending it a second time.
    if (number.empty() && w.size() > 1) number = w[next++];
    if (number.empty() || type.empty()) return {};
    for (const Kind& k : kKinds) {
        std::string full = k.full;
        // "eth" has the needed length and begins "ethernet", so it fits; "f" is too short for
        // "fa", and "ethx" is no prefix of the full word.
        if (type.size() >= std::char_traits<char>::length(k.abbrev) && full.compare(0, type.size(), type) == 0) {
            if (physical) *physical = k.physical;
            std::string r = std::string(k.name) + number;
            // Words after the number are carried over unchanged: "s 0.1 point-to-point" gives
            // "Serial0.1 point-to-point".
            for (size_t i = next; i < w.size(); ++i) r += " " + w[i];
            return r;
        }
    }
    return {};
}

bool IsSectionStart(const std::string& line)
{
    // The blank at the end of each entry demands an argument, so a bare "interface" opens no
    // block, and longer words that merely begin alike do not match.
    static const char* starts[] = {"interface ", "line ", "router ", "map-class ", "time-range ",
                                   "ip dhcp pool ", "ip access-list ", "controller ", "dial-peer ",
                                   "voice-port ", "key chain ", "ipx router ", "route-map ", "crypto map ",
                                   "crypto isakmp policy ", "crypto ipsec transform-set "};
    std::string l = Lower(line);
    for (const char* s : starts)
        if (l.rfind(s, 0) == 0) return true;
    // an address pool of several ranges, its ranges under it
    const std::vector<std::string> w = Split(l);
    return w.size() >= 5 && w[0] == "ip" && w[1] == "nat" && w[2] == "pool" &&
           (w[4] == "netmask" || w[4] == "prefix-length");
}

// ---- configuration ----

Section* Config::Find(const std::string& header)
{
    // Returns the first section whose header matches in any case. The pointer leads into sections,
    // so don't keep it across a call to Get or Remove, which change that container.
    for (auto& s : sections)
        if (Lower(s.header) == Lower(header)) return &s;
    return nullptr;
}

// Finds a section or appends an empty one at the end, which fixes its place in the listing. The
// spelling of the first caller is kept; later lookups ignore case. The empty header names the
// global block, which other methods read as sections[0].
Section& Config::Get(const std::string& header)
{
    if (Section* s = Find(header)) return *s;
    sections.push_back({header, {}});
    return sections.back();
}

namespace {

// Lines whose first words name a setting that a new line replaces.
const char* kSingle[] = {"hostname", "ip address", "encapsulation", "enable secret", "enable password",
                         "description", "isdn switch-type", "bandwidth", "exec-timeout", "password",
                         "ip http server", "logging buffered", "isdn spid1", "isdn spid2", "login",
                         // a DHCP pool's servers and lease, a dial-peer's number: given again, replaced
                         "dns-server", "netbios-name-server", "default-router", "lease", "destination-pattern",
                         // the one name and user a connection gives its peer
                         "ppp chap hostname", "ppp pap sent-username",
                         // a dialer's times, queue, peer, pool and list, a connection's authentication
                         "dialer idle-timeout", "dialer hold-queue", "dialer remote-name", "dialer pool",
                         "dialer-group", "dialer load-threshold", "dialer enable-timeout", "dialer fast-idle",
                         "ppp authentication", "keepalive", "ip mtu", "ip unnumbered", "isdn incoming-voice"};

// The setting of kSingle a line in lower case names, or none (a secondary address is one more).
// A DHCP pool has one network.
const char* SingleSetting(const std::string& lower, const std::string& header = {})
{
    if (lower.find(" secondary") != std::string::npos) return nullptr;
    // Results are compared by address, not by text, in Config::Apply. Each setting must therefore
    // yield the same pointer on each call, which this static and the entries of kSingle do.
    static const char* const kPoolNetwork = "network";
    // Elsewhere, such as under a "router" block, several "network" lines stand side by side, so
    // the rule is tied to the pool's header.
    if (Lower(header).rfind("ip dhcp pool ", 0) == 0 && lower.rfind("network ", 0) == 0) return kPoolNetwork;
    for (const char* s : kSingle) {
        const size_t n = std::strlen(s);
        // The setting must end at a word boundary: "dialer pool 1" matches "dialer pool", but
        // "dialer pool-member 1" has '-' at that place and does not.
        if (lower.compare(0, n, s) == 0 && (lower.size() == n || lower[n] == ' ')) return s;
    }
    return nullptr;
}

} // namespace

// Enters one typed line into a block as the router would. A "no" line removes what it names; any
// other line replaces an equal line, an older value of the same setting or the matching "no" form
// in place, and is appended when none of these is there. Blank lines do nothing.
void Config::Apply(const std::string& header, const std::string& rawLine)
{
    std::string line = Trim(rawLine);
    if (line.empty()) return;
    std::string l = Lower(line);
    if (l.rfind("no ", 0) == 0) {
        std::string rest = Trim(line.substr(3));
        // At global level "no interface Dialer1" deletes the whole block with its lines. Inside a
        // block the same words are treated as an ordinary line.
        if (header.empty() && IsSectionStart(rest)) {
            Remove(rest);
            return;
        }
        // Find is used instead of Get so that a "no" line does not create the block it refers to.
        Section* s = Find(header);
        if (!s) return;
        std::string lr = Lower(rest);
        const char* setting = SingleSetting(lr, header);
        auto& v = s->lines;
        // Four kinds of line go: the exact one, a stored copy of this "no" line, longer lines that
        // begin with it, and another value of the same setting. "no access-list 10" takes
        // "access-list 10 permit any", while the added blank spares "access-list 100". "no
        // bandwidth 64" also removes "bandwidth 128", since both name one setting.
        v.erase(std::remove_if(v.begin(), v.end(), [&](const std::string& x) {
                    std::string lx = Lower(x);
                    return lx == lr || lx == l || lx.rfind(lr + " ", 0) == 0 ||
                           (setting && setting == SingleSetting(lx, header));
                }),
                v.end());
        // a "no" form that the router lists (" no ip address", " shutdown" removed by "no shutdown")
        if (lr == "ip address" || lr == "login" || lr == "exec-timeout" || lr == "ip http server" ||
            (header.empty() && (lr == "logging console" || lr == "service dhcp")))
            v.push_back(line);
        return;
    }
    // console logging and the DHCP service are on by default: only their "no" forms are listed
    if (header.empty() && (l == "logging console" || l == "service dhcp")) {
        // Turning a default back on leaves nothing to list; it just takes out the stored "no"
        // line, if there is one.
        const std::string off = "no " + l;
        if (Section* g = Find(header))
            g->lines.erase(std::remove_if(g->lines.begin(), g->lines.end(),
                                          [&](const std::string& x) { return Lower(x) == off; }),
                           g->lines.end());
        return;
    }
    Section& s = Get(header);
    auto& v = s.lines;
    const char* setting = SingleSetting(l, header);
    // The first line that can be replaced is overwritten where it stands, so a changed setting
    // keeps its position in the listing.
    for (auto& x : v) {
        std::string lx = Lower(x);
        // With "bandwidth 64" stored, "bandwidth 128" overwrites it. A line that is no single
        // setting has a null setting, so it is replaced just by an equal line, which prevents
        // duplicates.
        if (lx == l || (setting && setting == SingleSetting(lx, header))) {
            x = line;
            return;
        }
        if (lx.rfind("no ", 0) == 0 && Lower(x.substr(3)) == l.substr(0, x.size() - 3) &&
            (l.size() == x.size() - 3 || l[x.size() - 3] == ' ')) {
            x = line;   // "no ip address" replaced by "ip address ..."
            return;
        }
    }
    // Lines that add up, such as access-list entries, keep the order in which they were entered.
    v.push_back(line);
}

// Deletes each section with this header. The search starts after the first element because
// sections[0] must stay the global block; this also requires sections to be non-empty.
void Config::Remove(const std::string& header)
{
    sections.erase(std::remove_if(sections.begin() + 1, sections.end(),
                                  [&](const Section& s) { return Lower(s.header) == Lower(header); }),
                   sections.end());
}

// Returns what follows the prefix on the first matching line, in its stored case: "hostname" on
// "hostname Router" gives "Router". The match is anchored at the line start, so "ip address" does
// not find "no ip address". An absent setting and one without a value both give an empty string.
std::string Config::Value(const std::string& header, const std::string& prefix) const
{
    for (const auto& s : sections) {
        if (Lower(s.header) != Lower(header)) continue;
        for (const auto& x : s.lines)
            if (Lower(x).rfind(Lower(prefix) + " ", 0) == 0) return Trim(x.substr(prefix.size()));
    }
    return {};
}

// Compares entire lines, so asking for "shutdown" is not satisfied by "no shutdown" or by a longer
// line.
bool Config::Has(const std::string& header, const std::string& line) const
{
    for (const auto& s : sections) {
        if (Lower(s.header) != Lower(header)) continue;
        for (const auto& x : s.lines)
            if (Lower(x) == Lower(line)) return true;
    }
    return false;
}

// Writes the form that Parse reads back: global lines first, then each header with its lines
// indented. A header must satisfy IsSectionStart to survive the round trip; otherwise Parse files
// it and its lines under the global block.
std::vector<std::string> Config::Lines() const
{
    std::vector<std::string> out;
    for (const auto& x : sections[0].lines) out.push_back(x);
    for (size_t i = 1; i < sections.size(); ++i) {
        out.push_back(sections[i].header);
        // The leading blank is what tells Parse that the line belongs to the header above.
        for (const auto& x : sections[i].lines) out.push_back(" " + x);
    }
    return out;
}

// The listing shown to a user: the content and order of Lines, with "!" between blocks and "end"
// at the close. Parse skips both marks, so this form can be read back too.
std::string Config::Text() const
{
    std::string t = "!\n";
    for (const auto& x : sections[0].lines) t += x + "\n";
    t += "!\n";
    for (size_t i = 1; i < sections.size(); ++i) {
        t += sections[i].header + "\n";
        for (const auto& x : sections[i].lines) t += " " + x + "\n";
        t += "!\n";
    }
    t += "end\n";
    return t;
}

// Rebuilds a configuration from listed lines. Lines are stored as they come, without the replacing
// and removing done by Apply, so "no" lines and repeated settings stay as written.
Config Config::Parse(const std::vector<std::string>& lines)
{
    Config c;
    std::string header;
    for (const auto& raw : lines) {
        std::string t = Trim(raw);
        // A "!" ends the current block, while a blank line or "end" is skipped and leaves the
        // block open.
        if (t.empty() || t == "!" || t == "end") {
            if (t == "!") header.clear();
            continue;
        }
        // Indentation has to be read from raw, as Trim has already removed it from t.
        bool indented = !raw.empty() && (raw[0] == ' ' || raw[0] == '\t');
        if (!indented && IsSectionStart(t)) {
            header = t;
            // Calling Get at the header keeps a block that has no lines, and merges a header that
            // appears twice into one section.
            c.Get(header);
            continue;
        }
        // An unindented line that opens no block belongs to the global section, even without a "!"
        // before it.
        if (!indented) header.clear();
        c.Get(header).lines.push_back(t);
    }
    return c;
}

// ---- profile ----

Profile::Profile()
{
    // The default interfaces, filled by position, so a member inserted into InterfaceInfo shifts
    // these values. LoadProfile drops all three once a profile file names an interface of its own.
    interfaces = {
        {"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0", 0, 1200, 96000, 800, 64000},
        {"Serial0", "QUICC Serial", "administratively down", "down", "", "", 0, 0, 0, 0, 0},
        {"BRI0", "BRI with S/T interface", "up", "up", "", "", 0, 0, 0, 0, 0},
    };
}

namespace {

// Throws on any other word instead of falling back to a default; where carries file and line
// number into the message.
bool ParseBool(const std::string& v, const std::string& where)
{
    std::string l = Lower(Trim(v));
    if (l == "1" || l == "yes" || l == "true" || l == "on") return true;
    if (l == "0" || l == "no" || l == "false" || l == "off") return false;
    throw std::runtime_error(where + ": not a yes/no value: " + v);
}

// Splits at each bar and trims the parts. Empty parts are kept so that positions hold:
// "Serial0||up" gives "Serial0", "" and "up". An empty text gives one empty field.
std::vector<std::string> Fields(const std::string& v)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t bar = v.find('|', start);
        // Without a further bar the count is npos and the rest of the text is taken; the
        // difference must not be computed then.
        out.push_back(Trim(v.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

std::string Unescape(const std::string& v)
{
    std::string r;
    for (size_t i = 0; i < v.size(); ++i) {
        // Backslash n and backslash t become a line feed and a tab; before any other character the
        // backslash is dropped, so a doubled one gives one. A single backslash at the very end has
        // nothing to pair with and is kept.
        if (v[i] == '\\' && i + 1 < v.size()) {
            char n = v[++i];
            r += n == 'n' ? '\n' : n == 't' ? '\t' : n;
        } else {
            r += v[i];
        }
    }
    return r;
}

} // namespace

// Reads key=value lines over the defaults of Profile, so a file needs to name just what differs. A
// repeated single-valued key takes the last value, while keys such as "log", "startup" or
// "neighbor" add an entry each time. The first bad line throws runtime_error and no partial
// profile is returned.
Profile LoadProfile(const std::string& file)
{
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file + ": cannot open the profile");
    Profile p;
    bool ownInterfaces = false;
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counted before blank lines and comments are skipped, so messages give the real line
        // number.
        ++number;
        std::string where = file + ":" + std::to_string(number);
        // raw stays in use beside the trimmed line: "startup" takes its value from raw because
        // leading blanks decide which block Parse puts the line in.
        std::string line = Trim(raw);
        // A '#' is a comment mark just at the start of a line; further on it is part of the value.
        if (line.empty() || line[0] == '#') continue;
        // The split is at the first '=', so values may contain more of them.
        size_t eq = line.find('=');
        if (eq == std::string::npos) throw std::runtime_error(where + ": expected key=value");
        std::string key = Lower(Trim(line.substr(0, eq)));
        std::string v = Trim(line.substr(eq + 1));
        auto number_of = [&](const std::string& t) {
            try {
                size_t used = 0;
                double d = std::stod(t, &used);
                // stod stops quietly at the first character it can't use; "12x" converts as 12
                // with one character left over. The exception thrown here is caught right below
                // and gets the same message as text that is no number at all.
                if (used != t.size()) throw std::invalid_argument(t);
                return d;
            } catch (const std::exception&) {
                throw std::runtime_error(where + ": not a number: " + t);
            }
        };
        if (key == "hostname") p.hostname = v;
        else if (key == "model") p.model = v;
        else if (key == "version") p.version = v;
        else if (key == "image") p.image = v;
        else if (key == "board_id") p.boardId = v;
        else if (key == "uptime_minutes") p.uptimeMinutes = static_cast<long>(number_of(v));
        else if (key == "uptime_step_minutes") p.uptimeStepMinutes = static_cast<long>(number_of(v));
        else if (key == "restart_reason") p.restartReason = v;
        else if (key == "version_notice") p.versionNotice.push_back(v);
        else if (key == "user") p.loginUser = v;
        else if (key == "password") p.loginPassword = v;
        else if (key == "enable") p.enablePassword = v;
        else if (key == "factory_fresh") p.factoryFresh = ParseBool(v, where);
        else if (key == "console_login") p.consoleLogin = ParseBool(v, where);
        else if (key == "isdn_active") p.isdnActive = ParseBool(v, where);
        else if (key == "spids_valid") p.spidsValid = ParseBool(v, where);
        else if (key == "ping_succeeds") p.pingSucceeds = ParseBool(v, where);
        else if (key == "baud") {
            double b = number_of(v);
            // The range is tested first because converting a negative or too large double to
            // unsigned is undefined. The last test refuses fractions: 9600.5 turns into 9600 and
            // differs.
            if (b < 0 || b > 10000000 || b != static_cast<double>(static_cast<unsigned>(b)))
                throw std::runtime_error(where + ": not a line speed: " + v);
            p.baud = static_cast<unsigned>(b);
        }
        else if (key == "unsupported") p.unsupported.insert(v);
        else if (key == "discovery_host") p.discoveryHost = v;
        else if (key == "router_address") p.routerAddress = v;
        else if (key == "router_address_on_lan") p.routerAddressOnLan = ParseBool(v, where);
        else if (key == "first_vty_line") p.firstVtyLine = static_cast<int>(number_of(v));
        else if (key == "reload_seconds") p.reloadSeconds = number_of(v);
        else if (key == "address_move_seconds") p.addressMoveSeconds = number_of(v);
        else if (key == "time_scale") p.timeScale = number_of(v);
        else if (key == "log") p.log.push_back(v);
        else if (key == "traffic_per_show") p.trafficPerShow = static_cast<int>(number_of(v));
        else if (key == "isdn_call") p.isdn.calls.push_back(v);
        else if (key == "spid2_valid") p.isdn.spid2Valid = ParseBool(v, where);
        else if (key == "detect_switch") p.isdn.detectSwitch = v;
        else if (key == "detect_spid1") p.isdn.detectSpid1 = v;
        else if (key == "detect_spid2") p.isdn.detectSpid2 = v;
        else if (key == "detect_not_active") p.isdn.detectNotActive = static_cast<int>(number_of(v));
        else if (key == "detect_polls") p.isdn.detectPolls = static_cast<int>(number_of(v));
        else if (key == "log_monitor") p.logToMonitor = ParseBool(v, where);
        else if (key == "log_after") {
            const size_t bar = v.find('|');
            // Both sides must be non-empty. The split is at the first bar, so the message itself
            // may contain bars.
            if (bar == std::string::npos || bar == 0 || bar + 1 == v.size())
                throw std::runtime_error(where + ": log_after=PREFIX|MESSAGE");
            p.logAfter.emplace_back(v.substr(0, bar), v.substr(bar + 1));
        } else if (key == "prompt_name_length") {
            const double n = number_of(v);
            // Refuses negative values and fractions: 20.5 would become 20 and no longer equal n.
            if (n < 0 || n != static_cast<double>(static_cast<size_t>(n)))
                throw std::runtime_error(where + ": not a length: " + v);
            p.promptNameLength = static_cast<size_t>(n);
        }
        else if (key == "startup") p.startupConfig.push_back(Unescape(raw.substr(raw.find('=') + 1)));
        else if (key == "channel") {
            auto f = Fields(v);
            // Both fields must be present, but the state may be empty; the name may not.
            if (f.size() != 2 || f[0].empty()) throw std::runtime_error(where + ": channel=NAME|STATE");
            p.channels[f[0]] = f[1];
        } else if (key == "interface") {
            auto f = Fields(v);
            // Trailing fields may be left out, as in "Serial0|HW"; more than six are refused.
            if (f.empty() || f[0].empty() || f.size() > 6)
                throw std::runtime_error(where + ": interface=NAME|HW|STATUS|PROTO|ADDR|MASK");
            // Pads the missing fields with empty strings so that f[1] to f[5] can be read below.
            f.resize(6);
            // The first interface line discards the built-in list; the following ones add to what
            // the file has named so far.
            if (!ownInterfaces) p.interfaces.clear();
            ownInterfaces = true;
            InterfaceInfo i;
            i.name = f[0];
            i.hardware = f[1];
            // An empty status or protocol keeps the default of InterfaceInfo.
            if (!f[2].empty()) i.status = f[2];
            if (!f[3].empty()) i.protocol = f[3];
            i.address = f[4];
            i.mask = f[5];
            p.interfaces.push_back(i);
        } else if (key == "neighbor") {
            auto f = Fields(v);
            if (f.size() != 3) throw std::runtime_error(where + ": neighbor=NAME|ADDRESS|PLATFORM");
            p.neighbors.push_back({f[0], f[1], f[2]});
        } else if (key == "show") {
            size_t bar = v.find('|');
            if (bar == std::string::npos) throw std::runtime_error(where + ": show=COMMAND|TEXT");
            // The text is cut at the first bar, so it may hold bars, and escapes let one profile
            // line carry a whole multi-line output. A command named twice keeps the later text.
            p.showOutputs[Trim(v.substr(0, bar))] = Unescape(v.substr(bar + 1));
        } else {
            // A misspelt key stops the load instead of being silently ignored.
            throw std::runtime_error(where + ": unknown key " + key);
        }
    }
    return p;
}

// ---- state ----

Config Simulator::Impl::FactoryConfig() const
{
    // Builds the configuration of a router with nothing saved, going through Apply so that it
    // obeys the same rules as typed lines. The profile's addresses and shut interfaces enter the
    // configuration here.
    Config c;
    c.Apply("", "hostname Router");
    for (const auto& i : profile.interfaces) {
        std::string h = "interface " + i.name;
        // The block has to exist before "no ip address" is applied, because Apply ignores a "no"
        // line for an unknown block.
        c.Get(h);
        if (!i.address.empty()) c.Apply(h, "ip address " + i.address + " " + i.mask);
        else c.Apply(h, "no ip address");
        if (i.status == "administratively down") c.Apply(h, "shutdown");
    }
    c.Apply("", "ip http server");
    c.Apply("line con 0", "exec-timeout 10 0");
    // Covers the five terminal lines that Boot sets up. No password is set, so VtyLinePasswordOk
    // refuses every attempt on them until one is configured.
    c.Apply("line vty 0 4", "login");
    return c;
}

// Replaces the running configuration with the saved one, or with the factory one if nothing is
// saved. Unsaved changes are lost; startup itself is left alone.
void Simulator::Impl::Boot()
{
    // caller holds mu
    int vtys = 5;
    // A flag decides, not whether startup is empty, so a saved configuration without lines still
    // counts as saved.
    if (hasStartup) {
        running = Config::Parse(startup);
        fresh = false;
        // The "no login" marks are restored from the copy made by Save rather than worked out
        // again from the parsed lines.
        vtyNoLogin = savedVtyNoLogin;
    } else {
        running = FactoryConfig();
        fresh = true;
        vtyNoLogin.assign(vtys, false);
    }
    // The saved marks may have another length, for example none at all; missing ones become false,
    // and the vector ends with one entry per terminal line.
    vtyNoLogin.resize(vtys, false);
    modified = false;
    uptime = 0;
}

std::string Simulator::Impl::Hostname() const
{
    // Takes no lock because VersionText calls it with mu held, and locking a std::mutex twice in
    // one thread is undefined.
    std::string h = running.Value("", "hostname");
    return h.empty() ? "Router" : h;
}

bool Simulator::Impl::EnableSet() const
{
    // Either form counts. ApplyConfig stores both as a secret, but lines read by Parse may still
    // hold "enable password".
    return !running.Value("", "enable secret").empty() || !running.Value("", "enable password").empty();
}

bool Simulator::Impl::EnableOk(const std::string& pw) const
{
    // While refuse is set, each password is turned down, the right one included.
    if (refuse) return false;
    std::string s = running.Value("", "enable secret");
    // The secret takes precedence; the password line is consulted just when there is no secret.
    if (s.empty()) s = running.Value("", "enable password");
    std::vector<std::string> w = Split(s);
    if (w.empty()) return false;
    // The value may start with a type digit, as in "5 TAG", so the last word is the one compared.
    // It has to be a tag: clear text in a startup line would not match.
    return w.back() == PasswordHash(pw);
}

bool Simulator::Impl::LoginOk(const std::string& user, const std::string& pw) const
{
    if (refuse) return false;
    // Checks against the profile's login, case-sensitively and independent of the running
    // configuration.
    return user == profile.loginUser && pw == profile.loginPassword;
}

// Logs each received line and reports whether the armed fault falls on it. On true the kind of
// fault is handed back through fault, which may be null.
bool Simulator::Impl::Record(const std::string& line, Simulator::LineFault* fault)
{
    std::lock_guard<std::mutex> g(mu);
    received.push_back(line);
    // faultLine is a zero-based index into received, and the line has just been added: a value of
    // 2 hits on the third line. The sign is tested first because a cast of -1 would give a huge
    // index.
    if (faultLine < 0 || static_cast<size_t>(faultLine) != received.size() - 1) return false;
    // Disarmed on use, so one setting yields one fault.
    faultLine = -1;
    if (faultKind == Simulator::LineFault::Silence) silent = true;
    if (fault) *fault = faultKind;
    return true;
}

// Brings a typed line into the form the router lists, replaces passwords by tags and applies the
// result. It takes mu itself, so the caller must not hold it.
void Simulator::Impl::ApplyConfig(const std::string& header, const std::string& rawLine)
{
    std::string line = ListedLine(header, Trim(rawLine));
    std::vector<std::string> w = Split(line);
    // the "no" form of a numbered list's entry takes the whole list
    if (header.empty() && w.size() > 3 && Lower(w[0]) == "no" && Lower(w[1]) == "access-list") {
        // "no access-list 10 permit any" is cut to "no access-list 10", which Config::Apply then
        // matches against the start of each entry of that list.
        w.resize(3);
        line = Join(w);
    }
    // secrets are kept as a one-way tag, never in clear
    if (header.empty() && w.size() >= 3 && Lower(w[0]) == "enable" &&
        (Lower(w[1]) == "secret" || Lower(w[1]) == "password")) {
        // A type digit is one just when something follows it: in "enable secret 0 abc" the
        // password is "abc", in "enable secret 5" it is "5". Join keeps passwords of several
        // words.
        std::string pw = w.size() >= 4 && (w[2] == "0" || w[2] == "5" || w[2] == "7") ? Join(w, 3) : Join(w, 2);
        // A tag must not be hashed again, or EnableOk could not match it any more.
        if (w.size() >= 4 && w[2] == "5") line = "enable secret 5 " + pw;  // already a tag
        else line = "enable secret 5 " + PasswordHash(pw);
        std::lock_guard<std::mutex> g(mu);
        // Both forms are stored as a secret, so an "enable password" line left from a parsed
        // startup is taken out to leave a single source.
        running.Apply("", "no enable password");
        running.Apply("", line);
        modified = true;
        return;
    }
    // With "0" in front the password starts one word later: "username bob password 0 abc" tags
    // "abc". Without a fifth word, "0" is the password itself. LocalUserOk relies on the form
    // written here.
    if (w.size() >= 4 && Lower(w[0]) == "username" && Lower(w[2]) == "password")
        line = w[0] + " " + w[1] + " password 7 " + PasswordHash(Join(w, w.size() >= 5 && w[3] == "0" ? 4 : 3));
    // Applies inside "line" blocks alone; VtyLinePassword later takes the last word as the tag.
    if (!header.empty() && Lower(header).rfind("line ", 0) == 0 && w.size() >= 2 && Lower(w[0]) == "password")
        line = "password 7 " + PasswordHash(Join(w, 1));
    // an interface's own address changing: the router is reached at the new one from now on
    const bool address = Lower(header).rfind("interface ", 0) == 0 && w.size() >= 3 &&
                         ((Lower(w[0]) == "ip" && Lower(w[1]) == "address") ||
                          (w.size() >= 3 && Lower(w[0]) == "no" && Lower(w[1]) == "ip" && Lower(w[2]) == "address")) &&
                         (w.size() < 5 || Lower(w[4]) != "secondary");
    // Filled while mu is held and used after its release, as MoveAddress is called without the
    // lock.
    std::string from, to;
    {
        std::lock_guard<std::mutex> g(mu);
        if (address) {
            // The old address has to be read before Apply overwrites it.
            const std::vector<std::string> was = Split(running.Value(header, "ip address"));
            from = was.empty() ? std::string() : was[0];
            // For "no ip address" there is no new address and to stays empty.
            to = Lower(w[0]) == "ip" ? w[2] : std::string();
        }
        running.Apply(header, line);
        // Done under the same lock as Apply, so the marks and the configuration change together.
        TrackVtyLogin(header, w);
        modified = true;
    }
    // An interface that had no address before causes no move, nor does a change of the mask alone,
    // where from and to are equal.
    if (!from.empty() && from != to)
        MoveAddress(from, to);
}

namespace {

// The range of a "line vty A [B]" block header; false for another block.
bool VtyRange(const std::string& header, int* first, int* last)
{
    // "line vty 0 4" gives 0 and 4, "line vty 3" gives 3 and 3. The outputs may have been written
    // even when the result is false, so use them just after true.
    const std::vector<std::string> h = Split(Lower(header));
    if (h.size() < 3 || h[0] != "line" || h[1] != "vty")
        return false;
    try {
        *first = std::stoi(h[2]);
        *last = h.size() >= 4 ? std::stoi(h[3]) : *first;
    } catch (const std::exception&) {
        return false;
    }
    // Refusing negative and reversed ranges lets callers loop from first to last.
    return *first >= 0 && *last >= *first;
}

} // namespace

// Notes for each terminal line whether "login" or "no login" was entered last. Other lines and
// other blocks change nothing. The caller holds mu.
void Simulator::Impl::TrackVtyLogin(const std::string& header, const std::vector<std::string>& w)
{
    int first = 0, last = 0;
    if (w.empty() || !VtyRange(header, &first, &last))
        return;
    bool noLogin;
    // "login local" counts as a login too, since just the first word is looked at.
    if (Lower(w[0]) == "login")
        noLogin = false;
    else if (w.size() >= 2 && Lower(w[0]) == "no" && Lower(w[1]) == "login")
        noLogin = true;
    else
        return;
    // The range may exceed the lines that exist: "line vty 0 15" with five entries marks 0 to 4.
    for (int i = first; i <= last && i < static_cast<int>(vtyNoLogin.size()); ++i)
        vtyNoLogin[static_cast<size_t>(i)] = noLogin;
}

// Returns the password tag of a terminal line, or an empty string unless its block has a plain
// "login". It takes no lock, because VtyLinePasswordOk calls it with mu held.
std::string Simulator::Impl::VtyLinePassword(int vty) const
{
    for (const auto& s : running.sections) {
        int first = 0, last = 0;
        if (!VtyRange(s.header, &first, &last) || vty < first || vty > last)
            continue;
        // "password" and "login" may stand in either order, so the decision waits until the whole
        // block is read.
        bool plainLogin = false;
        std::string password;
        for (const auto& l : s.lines) {
            const std::vector<std::string> w = Split(l);
            // The test for exactly one word excludes "login local", which asks for a user name
            // instead.
            if (w.size() == 1 && Lower(w[0]) == "login")
                plainLogin = true;
            if (w.size() >= 2 && Lower(w[0]) == "password")
                password = w.back();
        }
        // The first block covering the line settles the answer; later ones are not searched.
        return plainLogin ? password : std::string();
    }
    return std::string();
}

// Tells whether the line asks for a local user name. Like VtyLinePassword it takes no lock and
// goes by the first block that covers the line.
bool Simulator::Impl::VtyLoginLocal(int vty) const
{
    for (const auto& s : running.sections) {
        int first = 0, last = 0;
        if (!VtyRange(s.header, &first, &last) || vty < first || vty > last)
            continue;
        for (const auto& l : s.lines)
            if (Lower(Trim(l)) == "login local")
                return true;
        return false;
    }
    return false;
}

bool Simulator::Impl::LocalUserOk(const std::string& user, const std::string& pw) const
{
    if (refuse)
        return false;
    std::lock_guard<std::mutex> g(mu);
    // User names are global lines, so sections[0] is searched. The name is compared with its case,
    // and the first line for that name decides.
    for (const auto& l : running.sections[0].lines) {
        const std::vector<std::string> w = Split(l);
        // "username NAME password 7 TAG", as the configuration keeps it
        if (w.size() >= 5 && Lower(w[0]) == "username" && w[1] == user && Lower(w[2]) == "password")
            return w.back() == PasswordHash(pw);
    }
    return false;
}

bool Simulator::Impl::VtyLinePasswordOk(int vty, const std::string& pw) const
{
    if (refuse)
        return false;
    std::lock_guard<std::mutex> g(mu);
    const std::string tag = VtyLinePassword(vty);
    // An empty tag means that no password login is set up, and it must fail whatever was typed, a
    // blank password included.
    return !tag.empty() && tag == PasswordHash(pw);
}

// Copies the configuration and the "no login" marks under one lock, so that a later Boot restores
// a matching pair.
void Simulator::Impl::Save()
{
    std::lock_guard<std::mutex> g(mu);
    startup = running.Lines();
    hasStartup = true;
    savedVtyNoLogin = vtyNoLogin;
    modified = false;
    ++saves;
}

// Removes just the saved side. The running configuration goes on unchanged, and the next Boot
// starts from FactoryConfig.
void Simulator::Impl::Erase()
{
    std::lock_guard<std::mutex> g(mu);
    startup.clear();
    hasStartup = false;
    savedVtyNoLogin.clear();
    ++erases;
}

bool Simulator::Impl::Reloading() const
{
    std::lock_guard<std::mutex> g(mu);
    return reloading;
}

// Hands out the lowest free terminal line, or -1 when all are busy. Search and marking share one
// lock, so two sessions can't get the same line. Each line taken has to go back through FreeVty.
int Simulator::Impl::TakeVty()
{
    std::lock_guard<std::mutex> g(mu);
    for (size_t i = 0; i < vtyBusy.size(); ++i)
        if (!vtyBusy[i]) {
            vtyBusy[i] = true;
            return static_cast<int>(i);
        }
    return -1;
}

void Simulator::Impl::FreeVty(int vty)
{
    std::lock_guard<std::mutex> g(mu);
    // The range test lets a caller pass on the -1 of a failed TakeVty without effect.
    if (vty >= 0 && vty < static_cast<int>(vtyBusy.size())) vtyBusy[vty] = false;
}

// ---- show outputs (callers hold no lock; each takes mu) ----

namespace {

std::string MaskBits(const std::string& mask)
{
    unsigned a, b, c, d;
    if (std::sscanf(mask.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4) return "24";
    return std::to_string(MaskLength((a << 24) | (b << 16) | (c << 8) | d));
}

// An interface as the show commands present it: hardware and counters from the profile in info,
// the other members worked out by View. It is a copy, so ShowInterfaces can alter it for each
// channel.
struct IfView {
    InterfaceInfo info;
    std::string status, protocol, address, mask, description, encapsulation;
};

// Combines the profile with the configuration. "shutdown" in the configuration overrides the
// profile's state. An interface that the profile has administratively down but whose block no
// longer says "shutdown" has been enabled, and it shows as up.
IfView View(const Config& c, const InterfaceInfo& i)
{
    IfView v;
    v.info = i;
    std::string h = "interface " + i.name;
    bool shut = c.Has(h, "shutdown");
    v.status = shut ? "administratively down" : (i.status == "administratively down" ? "up" : i.status);
    v.protocol = shut ? "down" : (i.status == "administratively down" ? "up" : i.protocol);
    std::vector<std::string> a = Split(c.Value(h, "ip address"));
    // Address and mask must both be there, otherwise both stay empty. The profile's own address is
    // not used here; it counts just as far as it entered the configuration.
    if (a.size() >= 2) {
        v.address = a[0];
        v.mask = a[1];
    }
    v.description = c.Value(h, "description");
    v.encapsulation = c.Value(h, "encapsulation");
    return v;
}

// Gives the letters before the first digit, "BRI" for "BRI0:1". From here on the plain name means
// this function and hides the struct used by kKinds.
std::string Kind(const std::string& name)
{
    size_t cut = name.find_first_of("0123456789");
    return name.substr(0, cut);
}

} // namespace

// One entry per profile interface in the same order, empty where no address is set. It reads
// running without taking mu itself.
std::vector<std::string> Simulator::Impl::InterfaceAddresses() const
{
    std::vector<std::string> addresses;
    for (const auto& i : profile.interfaces)
        addresses.push_back(View(running, i).address);
    return addresses;
}

// Expects the full spelling in any case: "e0" is not recognised, so abbreviations must go through
// NormalizeInterface first.
bool Simulator::Impl::InterfaceExists(const std::string& name) const
{
    // Cuts a subinterface number and trailing words: "Serial0.1 point-to-point" is looked up as
    // "Serial0".
    std::string base = name.substr(0, name.find_first_of(". "));
    std::string lb = Lower(base);
    std::lock_guard<std::mutex> g(mu);
    for (const auto& i : profile.interfaces) {
        std::string li = Lower(i.name);
        if (li == lb) return true;
        // Accepts a channel such as "BRI0:1". The colon must follow directly, so "Serial01" is not
        // taken for "Serial0".
        if (lb.size() > li.size() && lb.compare(0, li.size(), li) == 0 && lb[li.size()] == ':') return true;
    }
    return false;
}

namespace {

// "1 week, 2 days, 3 hours, 4 minutes"
std::string UptimeText(long minutes)
{
    // Units run from large to small, each taking what it can from the rest. 1505 minutes give 1
    // day with 65 left, then 1 hour with 5 left: "1 day, 1 hour, 5 minutes". A year is counted as
    // 52 weeks.
    static const struct {
        long minutes;
        const char* unit;
    } units[] = {{52 * 10080, "year"}, {10080, "week"}, {1440, "day"}, {60, "hour"}, {1, "minute"}};
    std::string t;
    for (const auto& u : units) {
        const long n = minutes / u.minutes;
        minutes %= u.minutes;
        if (n > 0) t += (t.empty() ? "" : ", ") + std::to_string(n) + " " + u.unit + (n == 1 ? "" : "s");
    }
    // Zero units are skipped above, so an uptime of 0 would otherwise give no text.
    return t.empty() ? "0 minutes" : t;
}

} // namespace

std::string Simulator::Impl::ShowVersion() const
{
    std::lock_guard<std::mutex> g(mu);
    return VersionText();
}

// The version text without locking, for callers that already hold mu; ShowVersion wraps it with
// the lock. Each call also advances the uptime, so it is not a pure read.
std::string Simulator::Impl::VersionText() const
{
    std::map<std::string, int> count;
    int lowSerial = 0;
    for (const auto& i : profile.interfaces) {
        std::string k = Kind(i.name);
        // Serial ports whose hardware text says "sync/async" are counted apart and get their own
        // line further down.
        if (k == "Serial" && i.hardware.find("sync/async") != std::string::npos) ++lowSerial;
        else ++count[k];
    }
    std::string t;
    t += "Kolvex Internetwork Operating System Software \n";
    t += "Qorv (tm) " + profile.model + " Software (" + profile.image + "), Version " + profile.version +
         ", RELEASE SOFTWARE (fc1)\n";
    t += "Copyright (c) 1986-1999 by Kolvex Systems, Inc.\n";
    t += "Compiled Wed 03-Mar-99 10:12 by builder\n";
    t += "Image text-base: 0x02005000, data-base: 0x02005000\n\n";
    t += "ROM: System Bootstrap, Version 11.1(12)XA, EARLY DEPLOYMENT RELEASE SOFTWARE (fc1)\n";
    t += "ROM: " + profile.model + " Software (" + profile.image + "), Version 11.1(12)XA, RELEASE SOFTWARE (fc1)\n\n";
    // the router's clock runs on between two readings
    t += Hostname() + " uptime is " + UptimeText(uptime) + "\n";
    // Advanced after printing: with a step of 3, a reading at 10 minutes leaves 13 for the next.
    uptime += profile.uptimeStepMinutes;
    t += "System returned to ROM by " + returnedBy + "\n";
    t += "System image file is \"flash:" + Lower(profile.image) + ".bin\"\n\n";
    for (const auto& line : profile.versionNotice) t += line + "\n";
    // The separating blank line is written just when there was a notice.
    if (!profile.versionNotice.empty()) t += "\n";
    t += "Kolvex " + profile.model + " (68360) processor (revision C) with 7680K/1024K bytes of memory.\n";
    t += "Processor board ID " + profile.boardId + ", with hardware revision 00000000\n";
    t += "Bridging software.\n";
    t += "X.25 software, Version 3.0.0.\n";
    if (count["Ethernet"]) t += std::to_string(count["Ethernet"]) + " Ethernet/IEEE 802.3 interface(s)\n";
    if (count["FastEthernet"]) t += std::to_string(count["FastEthernet"]) + " FastEthernet/IEEE 802.3 interface(s)\n";
    if (count["cable-modem"]) t += std::to_string(count["cable-modem"]) + " Cable Modem network interface(s)\n";
    if (count["BRI"]) t += std::to_string(count["BRI"]) + " ISDN Basic Rate interface(s)\n";
    if (count["Serial"]) t += std::to_string(count["Serial"]) + " Serial network interface(s)\n";
    if (lowSerial) t += std::to_string(lowSerial) + " Low-speed serial(sync/async) network interface(s)\n";
    for (const auto& i : profile.interfaces)
        if (Kind(i.name) == "Serial" && !i.hardware.empty() && i.hardware.find("sync/async") == std::string::npos)
            t += i.hardware + " on " + i.name + "\n";
    t += "System/IO memory with parity disabled\n";
    t += "8192K bytes of DRAM onboard \n";
    t += "System running from RAM\n";
    t += "7K bytes of non-volatile configuration memory.\n";
    t += "4096K bytes of processor board PCMCIA flash (Read/Write)\n\n";
    t += "Configuration register is 0x2102\n";
    return t;
}

std::string Simulator::Impl::ShowRunning() const
{
    std::lock_guard<std::mutex> g(mu);
    // The text is built first because its length goes into the line above it; the count covers the
    // configuration alone.
    std::string body = running.Text();
    return "Building configuration...\n\nCurrent configuration : " + std::to_string(body.size()) + " bytes\n" + body;
}

// An empty which lists all interfaces; otherwise one block is returned, with channels addressed by
// names such as "bri0:1".
std::string Simulator::Impl::ShowInterfaces(const std::string& which) const
{
    bool dummy = false;
    std::string want = which.empty() ? std::string() : NormalizeInterface(which, &dummy);
    // An unrecognised name is kept as typed. Left empty, it would mean "list everything" instead
    // of leading to the error text.
    if (!which.empty() && want.empty()) want = which;
    std::lock_guard<std::mutex> g(mu);
    std::string t;
    bool found = false;
    for (const auto& i : profile.interfaces) {
        // One profile interface may yield several blocks: a BRI gives itself and two channels.
        std::vector<std::pair<std::string, IfView>> blocks;
        IfView v = View(running, i);
        blocks.push_back({i.name, v});
        if (Kind(i.name) == "BRI") {
            for (int ch = 1; ch <= 2; ++ch) {
                std::string cn = i.name + ":" + std::to_string(ch);
                // The channel starts as a copy of its BRI, so description and encapsulation carry
                // over; state and counters are then replaced.
                IfView cv = v;
                auto it = channels.find(cn);
                std::string st = it == channels.end() ? "idle" : it->second;
                bool up = st.find("data link layer up") != std::string::npos || st.find("multilink") != std::string::npos ||
                          st == "connected";
                // The channel's own state counts just while the BRI is up. Otherwise it keeps the
                // copied one, such as "administratively down".
                if (v.status == "up") {
                    cv.status = up ? "up" : "down";
                    cv.protocol = up ? "up" : "down";
                }
                auto moved = channelTraffic.find(cn);
                const long packets = moved == channelTraffic.end() ? 0 : moved->second;
                cv.info.packetsIn = cv.info.packetsOut = packets;
                // Bytes are derived at 100 per packet, so 12 packets show as 1200 bytes in each
                // direction.
                cv.info.bytesIn = cv.info.bytesOut = packets * 100;
                blocks.push_back({cn, cv});
            }
        }
        for (auto& [name, b] : blocks) {
            // The full name has to match: "BRI0" shows the interface without its channels, whereas
            // ShowDialer takes it for both.
            if (!want.empty() && Lower(want) != Lower(name)) continue;
            found = true;
            // A bandwidth of 0 means not given, and the type supplies the figure; 1544 serves all
            // types not named here.
            int bw = b.info.bandwidth ? b.info.bandwidth
                     : Kind(name) == "Ethernet" ? 10000 : Kind(name) == "BRI" ? 64 : 1544;
            t += name + " is " + b.status + ", line protocol is " + b.protocol + "\n";
            t += "  Hardware is " + (b.info.hardware.empty() ? Kind(name) : b.info.hardware);
            if (Kind(name) == "Ethernet") t += ", address is 0010.7b3a.1c2d (bia 0010.7b3a.1c2d)";
            t += "\n";
            if (!b.description.empty()) t += "  Description: " + b.description + "\n";
            if (!b.address.empty()) t += "  Internet address is " + b.address + "/" + MaskBits(b.mask) + "\n";
            t += "  MTU 1500 bytes, BW " + std::to_string(bw) + " Kbit, DLY 1000 usec, rely 255/255, load 1/255\n";
            std::string enc = b.encapsulation.empty() ? (Kind(name) == "Ethernet" ? "ARPA" : "HDLC") : b.encapsulation;
            for (auto& c : enc) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            t += "  Encapsulation " + enc + ", loopback not set, keepalive set (10 sec)\n";
            // A rate in either direction marks live traffic and takes precedence over the counters
            // when the "Last input" line is chosen.
            const bool movingNow = b.info.inputRate || b.info.outputRate;
            t += movingNow ? "  Last input 00:00:00, output 00:00:00, output hang never\n"
                 : b.info.packetsIn ? "  Last input 00:00:01, output 00:00:02, output hang never\n"
                                    : "  Last input never, output never, output hang never\n";
            t += "  Last clearing of \"show interface\" counters never\n";
            t += "  Queueing strategy: fifo\n";
            // Without live rates, an interface that has received bytes shows a fixed 800 bits/sec.
            // A channel with 12 packets and no live rates thus shows 800 bits/sec and 1
            // packets/sec.
            const long inputRate = movingNow ? b.info.inputRate : b.info.bytesIn ? 800 : 0;
            t += "  5 minute input rate " + std::to_string(inputRate) + " bits/sec, " +
                 std::to_string((movingNow ? inputRate : b.info.packetsIn) ? 1 : 0) + " packets/sec\n";
            t += "  5 minute output rate " + std::to_string(b.info.outputRate) + " bits/sec, " +
                 std::to_string(b.info.outputRate ? 1 : 0) + " packets/sec\n";
            t += "     " + std::to_string(b.info.packetsIn) + " packets input, " + std::to_string(b.info.bytesIn) +
                 " bytes, 0 no buffer\n";
            t += "     Received 0 broadcasts, 0 runts, 0 giants, 0 throttles\n";
            t += "     " + std::to_string(b.info.packetsOut) + " packets output, " + std::to_string(b.info.bytesOut) +
                 " bytes, 0 underruns\n";
            t += "     0 output errors, 0 collisions, 0 interface resets\n";
        }
    }
    // The error is for a named interface that was not found; an empty profile without a name gives
    // an empty text.
    if (!found && !want.empty()) return "% Invalid input detected at '^' marker.\n";
    return t;
}

std::string Simulator::Impl::ShowProtocols() const
{
    std::lock_guard<std::mutex> g(mu);
    std::string t = "Global values:\n  Internet Protocol routing is enabled\n";
    for (const auto& i : profile.interfaces) {
        IfView v = View(running, i);
        t += i.name + " is " + v.status + ", line protocol is " + v.protocol + "\n";
        if (!v.address.empty()) t += "  Internet address is " + v.address + "/" + MaskBits(v.mask) + "\n";
        if (Kind(i.name) == "BRI") {
            for (int ch = 1; ch <= 2; ++ch) {
                std::string cn = i.name + ":" + std::to_string(ch);
                auto it = channels.find(cn);
                std::string st = it == channels.end() ? "idle" : it->second;
                // The same state words as in ShowInterfaces count as up; change both together, or
                // the two outputs contradict each other.
                bool up = v.status == "up" && (st.find("data link layer up") != std::string::npos ||
                                               st.find("multilink") != std::string::npos || st == "connected");
                // While the BRI is not up, its channels show its status: a shut BRI0 gives "BRI0:1
                // is administratively down, line protocol is down".
                std::string s = v.status == "up" ? (up ? "up" : "down") : v.status;
                t += cn + " is " + s + ", line protocol is " + (up ? "up" : "down") + "\n";
            }
        }
    }
    return t;
}

std::string Simulator::Impl::ShowIpArp() const
{
    std::lock_guard<std::mutex> g(mu);
    std::string t = "Protocol  Address          Age (min)  Hardware Addr   Type   Interface\n";
    bool routerListed = false;
    std::string firstEthernet;
    char buf[160];
    for (const auto& i : profile.interfaces) {
        IfView v = View(running, i);
        // Noted before the address test, so an Ethernet without an address can still carry the
        // extra entry below.
        if (Kind(i.name) == "Ethernet" && firstEthernet.empty()) firstEthernet = i.name;
        if (v.address.empty() || Kind(i.name) != "Ethernet") continue;
        std::snprintf(buf, sizeof buf, "Internet  %-16s %9s  %-14s  ARPA   %s\n", v.address.c_str(), "-",
                      "0010.7b3a.1c2d", i.name.c_str());
        t += buf;
        if (v.address == profile.routerAddress) routerListed = true;
    }
    // Adds the profile's router address when no Ethernet has it configured, provided the profile
    // places it on the LAN.
    if (!routerListed && !firstEthernet.empty() && profile.routerAddressOnLan) {
        std::snprintf(buf, sizeof buf, "Internet  %-16s %9s  %-14s  ARPA   %s\n", profile.routerAddress.c_str(), "-",
                      "0010.7b3a.1c2d", firstEthernet.c_str());
        t += buf;
    }
    return t;
}

std::string Simulator::Impl::ShowIsdn() const
{
    std::lock_guard<std::mutex> g(mu);
    std::string t;
    std::string global = running.Value("", "isdn switch-type");
    for (const auto& i : profile.interfaces) {
        if (Kind(i.name) != "BRI") continue;
        std::string h = "interface " + i.name;
        std::string sw = running.Value(h, "isdn switch-type");
        // The interface's own switch type comes first, then the global one, then "none".
        if (sw.empty()) sw = global.empty() ? "none" : global;
        // Written once, for the first BRI, since t is empty just then.
        if (t.empty()) t += "The current ISDN Switchtype = " + sw + "\n";
        t += "ISDN " + i.name + " interface\n";
        t += "        dsl 0, interface ISDN Switchtype = " + sw + "\n";
        t += "    Layer 1 Status:\n        " + std::string(profile.isdnActive ? "ACTIVE" : "DEACTIVATED") + "\n";
        t += "    Layer 2 Status:\n        ";
        t += profile.isdnActive ? "TEI = 64, Ces = 1, SAPI = 0, State = MULTIPLE_FRAME_ESTABLISHED\n"
                                : "Layer 2 NOT Activated\n";
        std::string s1 = running.Value(h, "isdn spid1"), s2 = running.Value(h, "isdn spid2");
        if (!s1.empty() || !s2.empty()) {
            t += "    Spid Status:\n";
            const char* state = profile.spidsValid ? "valid" : "NOT valid";
            // The second SPID needs both flags, so a profile can show the first as valid and the
            // second as not valid.
            const char* state2 = profile.spidsValid && profile.isdn.spid2Valid ? "valid" : "NOT valid";
            if (!s1.empty()) t += "        TEI 64, ces = 1, state = 5(init)\n            spid1 configured, no LDN, spid1 sent, spid1 " + std::string(state) + "\n";
            if (!s2.empty()) t += "        TEI 65, ces = 2, state = 5(init)\n            spid2 configured, no LDN, spid2 sent, spid2 " + std::string(state2) + "\n";
        }
        t += "    Layer 3 Status:\n        0 Active Layer 3 Call(s)\n";
    }
    // Without a BRI the command answers as if the router did not know it.
    if (t.empty()) return "% Invalid input detected at '^' marker.\n";
    t += "    Activated dsl 0 CCBs = 0\n    Total Allocated ISDN CCBs = 0\n";
    return t;
}

std::string Simulator::Impl::ShowDialer(const std::string& which) const
{
    bool dummy = false;
    std::string want = which.empty() ? std::string() : NormalizeInterface(which, &dummy);
    std::lock_guard<std::mutex> g(mu);
    std::string t;
    for (const auto& i : profile.interfaces) {
        if (Kind(i.name) != "BRI") continue;
        for (int ch = 1; ch <= 2; ++ch) {
            std::string cn = i.name + ":" + std::to_string(ch);
            // "BRI0" selects both channels, "BRI0:2" just the one.
            if (!want.empty() && Lower(want) != Lower(cn) && Lower(want) != Lower(i.name)) continue;
            auto it = channels.find(cn);
            std::string st = it == channels.end() ? "idle" : it->second;
            // "connected" is a short form in the channel table; the output uses the router's
            // wording for it.
            if (st == "connected") st = "data link layer up";
            t += "\n" + cn + " - dialer type = ISDN\n";
            t += "Idle timer (120 secs), Fast idle timer (20 secs)\n";
            t += "Wait for carrier (30 secs), Re-enable (15 secs)\n";
            t += "Dialer state is " + st + "\n";
        }
    }
    return t;
}

std::string Simulator::Impl::ShowLogging() const
{
    std::lock_guard<std::mutex> g(mu);
    std::string t = "Syslog logging: enabled (0 messages dropped, 0 flushes, 0 overruns)\n";
    // Console and buffer report the same count, as both are taken from the one log printed below.
    t += "    Console logging: level debugging, " + std::to_string(log.size()) + " messages logged\n";
    t += "    Monitor logging: level debugging, 0 messages logged\n";
    t += "    Buffer logging: level debugging, " + std::to_string(log.size()) + " messages logged\n";
    t += "    Trap logging: level informational, 0 message lines logged\n\n";
    t += "Log Buffer (8192 bytes):\n";
    for (const auto& l : log) t += l + "\n";
    return t;
}

std::string Simulator::Impl::ShowCpu() const
{
    std::lock_guard<std::mutex> g(mu);
    char buf[200];
    // A doubled percent sign prints a single one.
    std::snprintf(buf, sizeof buf, "CPU utilization for five seconds: %d%%/0%%; one minute: %d%%; five minutes: %d%%\n",
                  profile.cpu5s, profile.cpu1m, profile.cpu5m);
    return std::string(buf) +
           " PID  Runtime(ms)  Invoked  uSecs    5Sec   1Min   5Min TTY Process\n"
           "   1         1088      3543    307   0.00%  0.00%  0.00%   0 Load Meter\n";
}

std::string Simulator::Impl::ShowMem() const
{
    std::lock_guard<std::mutex> g(mu);
    // Free memory is derived, so the three figures shown add up.
    long freeMem = profile.memTotal - profile.memUsed;
    return "Total: " + std::to_string(profile.memTotal) + ", Used: " + std::to_string(profile.memUsed) +
           ", Free: " + std::to_string(freeMem) + "\n" +
           " PID TTY  Allocated      Freed    Holding    Getbufs    Retbufs Process\n"
           "   0   0     123456       1234     987654          0          0 *Init*\n";
}

std::string Simulator::Impl::ShowNeighbors() const
{
    std::lock_guard<std::mutex> g(mu);
    std::string t;
    // The entries come from the profile alone; with none the output is empty.
    for (const auto& n : profile.neighbors) {
        t += "-------------------------\n";
        t += "Device ID: " + n.name + "\n";
        t += "Entry address(es): \n";
        t += "  IP address: " + n.address + "\n";
        t += "Platform: " + n.platform + "\n";
        t += "Interface: Ethernet0,  Port ID (outgoing port): Ethernet0\n";
        t += "Holdtime : 150 sec\n\n";
    }
    return t;
}

std::string Simulator::Impl::ShowIpRoute() const
{
    std::lock_guard<std::mutex> g(mu);
    std::string t = "Codes: C - connected, S - static, R - RIP, * - candidate default\n\n";
    t += "Gateway of last resort is not set\n\n";
    for (const auto& i : profile.interfaces) {
        IfView v = View(running, i);
        // A connected route needs an address and an interface that is up, so a shutdown makes it
        // disappear from the table.
        if (v.address.empty() || v.status != "up") continue;
        t += "C    " + v.address + "/" + MaskBits(v.mask) + " is directly connected, " + i.name + "\n";
    }
    for (const auto& x : running.sections[0].lines) {
        std::vector<std::string> w = Split(x);
        if (w.size() >= 5 && Lower(w[0]) == "ip" && Lower(w[1]) == "route")
            t += "S    " + w[2] + " [1/0] via " + Join(w, 4) + "\n";
    }
    return t;
}

std::string Simulator::Impl::ShowIpInterfaceBrief() const
{
    std::lock_guard<std::mutex> g(mu);
    std::string t = "Interface              IP-Address      OK? Method Status                Protocol\n";
    char buf[200];
    for (const auto& i : profile.interfaces) {
        IfView v = View(running, i);
        // Fixed widths keep the columns under the heading; snprintf cuts an overlong line instead
        // of writing past buf.
        std::snprintf(buf, sizeof buf, "%-22s %-15s YES NVRAM  %-21s %s\n", i.name.c_str(),
                      v.address.empty() ? "unassigned" : v.address.c_str(), v.status.c_str(), v.protocol.c_str());
        t += buf;
    }
    return t;
}

// The locking form of OverrideHeld, for callers that don't hold mu.
bool Simulator::Impl::Override(const std::string& line, std::string* out) const
{
    std::lock_guard<std::mutex> g(mu);
    return OverrideHeld(line, out);
}

// Looks for an output that the profile supplies for this command, allowing each word to be
// abbreviated: "sh ver" finds "show version". The first fitting entry wins. out is written just on
// a match and must not be null. The caller holds mu.
bool Simulator::Impl::OverrideHeld(const std::string& line, std::string* out) const
{
    std::vector<std::string> typed = Split(line);
    for (const auto& [key, text] : profile.showOutputs) {
        std::vector<std::string> k = Split(key);
        // Abbreviation works within words, not by leaving words out.
        if (k.size() != typed.size()) continue;
        bool ok = true;
        for (size_t i = 0; i < k.size() && ok; ++i) {
            std::string a = Lower(typed[i]), b = Lower(k[i]);
            // A word that starts with a digit must match in full, so "1" does not stand for "10".
            // Split yields no empty words, which makes reading a[0] valid.
            ok = a == b || (b.compare(0, a.size(), a) == 0 && !std::isdigit(static_cast<unsigned char>(a[0])));
        }
        if (ok) {
            *out = text.empty() || text.back() == '\n' ? text : text + "\n";
            return true;
        }
    }
    return false;
}

} // namespace routersim
