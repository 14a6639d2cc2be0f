// How the router lists a line it took: an access list's ports by their names (tcp and udp each
// with their own table), a single address as the router writes it ("host", a bare address in a
// standard list, "any"), a standard list's address without the bits its wildcard leaves out, and
// a classful routing process's network as its major network.
#include "Testing/RouterSimImpl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace routersim {

namespace {

struct PortName {
    int port;
    const char* name;
};

// The ports the router shows by name; every other port it shows as its number.
const PortName kTcpNames[] = {
    {179, "bgp"},      {19, "chargen"}, {514, "cmd"},    {13, "daytime"}, {9, "discard"},   {53, "domain"},
    {7, "echo"},       {512, "exec"},   {79, "finger"},  {21, "ftp"},     {20, "ftp-data"}, {70, "gopher"},
    {101, "hostname"}, {113, "ident"},  {194, "irc"},    {543, "klogin"}, {544, "kshell"},  {513, "login"},
    {515, "lpd"},      {119, "nntp"},   {496, "pim-auto-rp"}, {109, "pop2"}, {110, "pop3"}, {25, "smtp"},
    {111, "sunrpc"},   {49, "tacacs"},  {517, "talk"},   {23, "telnet"},  {37, "time"},     {540, "uucp"},
    {43, "whois"},     {80, "www"},
};
const PortName kUdpNames[] = {
    {512, "biff"},        {68, "bootpc"},       {67, "bootps"},      {9, "discard"},      {195, "dnsix"},
    {53, "domain"},       {7, "echo"},          {500, "isakmp"},     {434, "mobile-ip"},  {42, "nameserver"},
    {138, "netbios-dgm"}, {137, "netbios-ns"},  {139, "netbios-ss"}, {123, "ntp"},        {496, "pim-auto-rp"},
    {520, "rip"},         {161, "snmp"},        {162, "snmptrap"},   {111, "sunrpc"},     {514, "syslog"},
    {49, "tacacs"},       {517, "talk"},        {69, "tftp"},        {37, "time"},        {513, "who"},
    {177, "xdmcp"},
};

// A port as the router lists it for protocol ("tcp" or "udp"): typed by number or by name.
std::string ListedPort(const std::string& protocol, const std::string& typed)
{
    const bool tcp = protocol == "tcp";
    const PortName* begin = tcp ? std::begin(kTcpNames) : std::begin(kUdpNames);
    const PortName* end = tcp ? std::end(kTcpNames) : std::end(kUdpNames);
    const std::string word = Lower(typed);
    int number = -1;
    if (!word.empty() && word.size() <= 5 && word.find_first_not_of("0123456789") == std::string::npos)
        number = std::stoi(word);
    for (const PortName* p = begin; p != end; ++p)
        if (p->port == number || word == p->name)
            return p->name;
    return number >= 0 ? std::to_string(number) : typed;
}

// One address of an entry from w[at] on, as the router lists it; at moves past it. False when
// none stands there.
bool ListedAddress(const std::vector<std::string>& w, size_t& at, bool standard, std::vector<std::string>& out)
{
    if (at >= w.size())
        return false;
    const std::string first = Lower(w[at]);
    if (first == "any") {
        out.push_back("any");
        ++at;
        return true;
    }
    uint32_t address = 0, wildcard = 0;
    if (first == "host" && at + 1 < w.size() && Quad(w[at + 1], &address)) {
        if (!standard)
            out.push_back("host");
        out.push_back(QuadText(address));
        at += 2;
        return true;
    }
    if (!Quad(w[at], &address))
        return false;
    if (at + 1 < w.size() && Quad(w[at + 1], &wildcard)) {
        at += 2;
        if (wildcard == 0xFFFFFFFFu) {
            out.push_back("any");
        } else if (wildcard == 0) {
            if (!standard)
                out.push_back("host");
            out.push_back(QuadText(address));
        } else {
            out.push_back(QuadText(standard ? address & ~wildcard : address));
            out.push_back(QuadText(wildcard));
        }
        return true;
    }
    // a standard list's single address
    ++at;
    out.push_back(QuadText(address));
    return standard;
}

// An entry's words from permit or deny on, as the router lists them.
std::vector<std::string> ListedEntry(const std::vector<std::string>& w, bool standard)
{
    if (w.empty() || (Lower(w[0]) != "permit" && Lower(w[0]) != "deny"))
        return w;
    std::vector<std::string> out{Lower(w[0])};
    size_t at = 1;
    if (standard) {
        if (!ListedAddress(w, at, true, out))
            return w;
    } else {
        if (at >= w.size())
            return w;
        const std::string protocol = Lower(w[at++]);
        out.push_back(protocol);
        const bool ports = protocol == "tcp" || protocol == "udp";
        for (int end = 0; end < 2; ++end) {
            if (!ListedAddress(w, at, false, out))
                return w;
            if (!ports || at >= w.size())
                continue;
            const std::string op = Lower(w[at]);
            const size_t count = op == "range" ? 2 : (op == "eq" || op == "neq" || op == "lt" || op == "gt") ? 1 : 0;
            if (count == 0)
                continue;
            if (at + count >= w.size())
                return w;
            out.push_back(op);
            for (size_t i = 1; i <= count; ++i)
                out.push_back(ListedPort(protocol, w[at + i]));
            at += count + 1;
        }
    }
    for (; at < w.size(); ++at)
        out.push_back(w[at]);
    return out;
}

// Whether a numbered list is standard (1-99, 1300-1999) or extended (100-199, 2000-2699); false
// for another kind of list.
bool IpListKind(const std::string& number, bool* standard)
{
    if (number.empty() || number.size() > 4 || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int n = std::stoi(number);
    *standard = (n >= 1 && n <= 99) || (n >= 1300 && n <= 1999);
    return *standard || (n >= 100 && n <= 199) || (n >= 2000 && n <= 2699);
}

// A classful network's major network: class A, B or C by the first octet.
std::string MajorNetwork(const std::string& text)
{
    uint32_t a = 0;
    if (!Quad(text, &a))
        return text;
    const uint32_t mask = a < 0x80000000u ? 0xFF000000u : a < 0xC0000000u ? 0xFFFF0000u : 0xFFFFFF00u;
    return QuadText(a & mask);
}

} // namespace

std::string ListedLine(const std::string& header, const std::string& line)
{
    std::vector<std::string> w = Split(line);
    const bool no = !w.empty() && Lower(w[0]) == "no";
    const size_t from = no ? 1 : 0;
    std::vector<std::string> rest(w.begin() + static_cast<long>(std::min(from, w.size())), w.end());
    const std::vector<std::string> h = Split(Lower(header));
    bool standard = false;
    if (header.empty() && rest.size() >= 3 && Lower(rest[0]) == "access-list" && IpListKind(rest[1], &standard)) {
        std::vector<std::string> entry(rest.begin() + 2, rest.end());
        entry = ListedEntry(entry, standard);
        rest.resize(2);
        rest.insert(rest.end(), entry.begin(), entry.end());
    } else if (h.size() >= 3 && h[0] == "ip" && h[1] == "access-list" && (h[2] == "standard" || h[2] == "extended")) {
        rest = ListedEntry(rest, h[2] == "standard");
    } else if (h.size() >= 2 && h[0] == "router" && (h[1] == "rip" || h[1] == "igrp" || h[1] == "eigrp") &&
               rest.size() == 2 && Lower(rest[0]) == "network") {
        rest[1] = MajorNetwork(rest[1]);
    } else {
        return line;
    }
    return (no ? "no " : "") + Join(rest);
}

} // namespace routersim
