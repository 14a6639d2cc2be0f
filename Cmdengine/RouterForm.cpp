/*
 * Rewrites a configuration line into the words the router would list for it, so that a written
 * line and a listed one can be compared as text. RouterForm cuts a form at its bar and hands
 * section and words to RouterWords, which picks one of two rewrites: access list entries go
 * through ListedEntry, network lines of a classful process through MajorNetwork. Lines that fit
 * neither pass through unchanged. The helpers share no state, and an entry that cannot be read to
 * its end is given back whole, not half rewritten.
 */
#include "Cmdengine/RouterForm.h"

#include "Cmdengine/FormText.h"
#include "Localsys/IPAddress.h"

#include <cstdint>
#include <iterator>

namespace cmdengine {

namespace {

using formtext::IsDigits;
using formtext::Quad;
using formtext::Words;

struct PortName {
    int port;
    const char* name;
};

// The ports the router names in an access list; it shows every other port as its number.
constexpr PortName kTcpNames[] = {
    {179, "bgp"},      {19, "chargen"},     {514, "cmd"},     {13, "daytime"}, {9, "discard"},   {53, "domain"},
    {7, "echo"},       {512, "exec"},       {79, "finger"},   {21, "ftp"},     {20, "ftp-data"}, {70, "gopher"},
    {101, "hostname"}, {113, "ident"},      {194, "irc"},     {543, "klogin"}, {544, "kshell"},  {513, "login"},
    {515, "lpd"},      {119, "nntp"},       {496, "pim-auto-rp"}, {109, "pop2"}, {110, "pop3"},  {25, "smtp"},
    {111, "sunrpc"},   {49, "tacacs"},      {517, "talk"},    {23, "telnet"},  {37, "time"},     {540, "uucp"},
    {43, "whois"},     {80, "www"},
};
// The same number can have another name here than over tcp: 514 is "syslog" in this table and
// "cmd" in the other.
constexpr PortName kUdpNames[] = {
    {512, "biff"},        {68, "bootpc"},      {67, "bootps"},      {9, "discard"},     {195, "dnsix"},
    {53, "domain"},       {7, "echo"},         {500, "isakmp"},     {434, "mobile-ip"}, {42, "nameserver"},
    {138, "netbios-dgm"}, {137, "netbios-ns"}, {139, "netbios-ss"}, {123, "ntp"},       {496, "pim-auto-rp"},
    {520, "rip"},         {161, "snmp"},       {162, "snmptrap"},   {111, "sunrpc"},    {514, "syslog"},
    {49, "tacacs"},       {517, "talk"},       {69, "tftp"},        {37, "time"},       {513, "who"},
    {177, "xdmcp"},
};

// A port of protocol as the router names it: by its name where its table has one.
std::string ListedPort(const std::string& protocol, const std::string& word)
{
    const bool tcp = protocol == "tcp";
    const PortName* begin = tcp ? std::begin(kTcpNames) : std::begin(kUdpNames);
    const PortName* end = tcp ? std::end(kTcpNames) : std::end(kUdpNames);
    // No table entry has port -1, so a word that is not a number can match by its name only.
    const int number = IsDigits(word, 5) ? std::stoi(word) : -1;
    for (const PortName* p = begin; p != end; ++p)
        if (p->port == number || word == p->name)
            return p->name;
    // A number without a name comes back as plain decimal, and a word that is neither number nor
    // known name comes back as typed.
    return number >= 0 ? std::to_string(number) : word;
}

std::string QuadText(uint32_t v)
{
    // The shift binds tighter than the mask, so each term is one byte, highest first: 0xC0A80105
    // gives 192.168.1.5.
    return std::to_string(v >> 24) + "." + std::to_string(v >> 16 & 255) + "." + std::to_string(v >> 8 & 255) + "." +
           std::to_string(v & 255);
}

// One address of an entry from w[at] on, as the router lists it; at moves past it. False when
// none stands there.
bool ListedAddress(const std::vector<std::string>& w, size_t& at, bool standard, std::vector<std::string>& out)
{
    if (at >= w.size())
        return false;
    if (w[at] == "any") {
        out.push_back("any");
        ++at;
        return true;
    }
    uint32_t address = 0, wildcard = 0;
    if (w[at] == "host" && at + 1 < w.size() && Quad(w[at + 1], &address)) {
        if (!standard)
            out.push_back("host");
        out.push_back(QuadText(address));
        at += 2;
        return true;
    }
    if (!Quad(w[at], &address))
        return false;
    // A second address right behind the first is read as its wildcard, where a set bit means that
    // the address bit does not count.
    if (at + 1 < w.size() && Quad(w[at + 1], &wildcard)) {
        at += 2;
        if (wildcard == 0xFFFFFFFFu) {
            out.push_back("any");
        } else if (wildcard == 0) {
            if (!standard)
                out.push_back("host");
            out.push_back(QuadText(address));
        } else {
            out.push_back(QuadText(address & ~wildcard));
            out.push_back(QuadText(wildcard));
        }
        return true;
    }
    // only a standard list names an address alone
    ++at;
    out.push_back(QuadText(address));
    // In an extended list this fails after at and out have changed, so a caller must drop both on
    // false, as ListedEntry does by returning w.
    return standard;
}

// An entry's words from "permit" or "deny" on; those of another shape as they are.
std::vector<std::string> ListedEntry(const std::vector<std::string>& w, bool standard)
{
    if (w.empty() || (w[0] != "permit" && w[0] != "deny"))
        return w;
    std::vector<std::string> out{w[0]};
    size_t at = 1;
    if (standard) {
        if (!ListedAddress(w, at, true, out))
            return w;
    } else {
        if (at >= w.size())
            return w;
        const std::string protocol = w[at++];
        out.push_back(protocol);
        const bool ports = protocol == "tcp" || protocol == "udp";
        for (int end = 0; end < 2; ++end) {
            if (!ListedAddress(w, at, false, out))
                return w;
            if (!ports || at >= w.size())
                continue;
            const std::string& op = w[at];
            const size_t count = op == "range" ? 2 : (op == "eq" || op == "neq" || op == "lt" || op == "gt") ? 1 : 0;
            if (count == 0)
                continue;
            // The last operand stands at at + count and must exist; an entry that breaks off after
            // "eq", or after the first port of a "range", stays as it was.
            if (at + count >= w.size())
                return w;
            out.push_back(op);
            for (size_t i = 1; i <= count; ++i)
                out.push_back(ListedPort(protocol, w[at + i]));
            at += count + 1;
        }
    }
    // Words behind the addresses and ports, such as "log", are kept untouched.
    out.insert(out.end(), w.begin() + static_cast<long>(at), w.end());
    return out;
}

// Whether a numbered list is of IP addresses, standard (1-99, 1300-1999) or extended (100-199,
// 2000-2699).
bool IpList(const std::string& number, bool* standard)
{
    // On this way out *standard is not written, so the caller sets it beforehand.
    if (!IsDigits(number, 4))
        return false;
    const int n = std::stoi(number);
    *standard = (n >= 1 && n <= 99) || (n >= 1300 && n <= 1999);
    return *standard || (n >= 100 && n <= 199) || (n >= 2000 && n <= 2699);
}

// A network's major network: class A, B or C by its first bits.
std::string MajorNetwork(const std::string& text)
{
    uint32_t a = 0;
    if (!Quad(text, &a) || a >= 0xE0000000u)
        return text;
    return QuadText(a & CIPAddress(text.c_str()).GetClassMask().GetAsDWORD());
}

// A form's words, parted by blanks alone (a record's form is one blank apart).
std::vector<std::string> Split(std::string_view text) { return Words(text, " "); }

}  // namespace

std::vector<std::string> RouterWords(std::string_view section, std::vector<std::string> words)
{
    bool standard = false;
    if (section.empty() && words.size() >= 3 && words[0] == "access-list" && IpList(words[1], &standard)) {
        std::vector<std::string> entry = ListedEntry({words.begin() + 2, words.end()}, standard);
        // The entry was copied out above, so the words can be cut back to "access-list" and the
        // number before its new words are added.
        words.resize(2);
        words.insert(words.end(), entry.begin(), entry.end());
        return words;
    }
    const std::vector<std::string> process = Split(section);
    // Exactly two words are asked for, so an EIGRP network with a wildcard, which has three, keeps
    // its address.
    if (process.size() >= 2 && process[0] == "router" &&
        (process[1] == "rip" || process[1] == "igrp" || process[1] == "eigrp") && words.size() == 2 &&
        words[0] == "network")
        words[1] = MajorNetwork(words[1]);
    return words;
}

std::string RouterForm(std::string_view form)
{
    const size_t bar = form.find('|');
    // Text without a bar has no section to judge it by and is returned as it is.
    if (bar == std::string_view::npos)
        return std::string(form);
    const std::string_view section = form.substr(0, bar);
    std::string out(section);
    out += '|';
    bool first = true;
    for (const std::string& word : RouterWords(section, Split(form.substr(bar + 1)))) {
        out += (first ? "" : " ") + word;
        first = false;
    }
    return out;
}

}  // namespace cmdengine
