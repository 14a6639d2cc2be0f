// The router simulator's show commands of the services: the access lists and the address
// translations as the router lists them, from its running configuration; and the lines of the
// services a router refuses in its own words.
#include "Testing/RouterSimImpl.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace routersim {

namespace {

const std::vector<Place> kExec = {{Mode::User, {}}, {Mode::Privileged, {}}};

std::string ListKind(int number)
{
    if (number >= 1 && number <= 99)
        return "Standard IP access list ";
    if (number >= 100 && number <= 199)
        return "Extended IP access list ";
    if (number >= 900 && number <= 999)
        return "IPX extended access list ";
    return "Access list ";
}

// "access-list N ..." lines grouped by list, in the order the lists first appear.
std::string ShowAccessLists(const Config& running)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> lists;
    for (const std::string& line : running.sections[0].lines) {
        const std::vector<std::string> w = Split(line);
        if (w.size() < 2 || Lower(w[0]) != "access-list")
            continue;
        auto at = std::find_if(lists.begin(), lists.end(), [&](const auto& l) { return l.first == w[1]; });
        if (at == lists.end()) {
            lists.push_back({w[1], {}});
            at = lists.end() - 1;
        }
        at->second.push_back(Join(w, 2));
    }
    std::string text;
    for (const auto& [number, entries] : lists) {
        text += ListKind(std::atoi(number.c_str())) + number + "\n";
        for (const std::string& e : entries)
            text += "    " + e + "\n";
    }
    return text;
}

// The static translations ("ip nat inside source static [tcp] LOCAL [PORT] GLOBAL [PORT]").
std::string ShowNatTranslations(const Config& running)
{
    std::string text = "Pro Inside global      Inside local       Outside local      Outside global\n";
    for (const std::string& line : running.sections[0].lines) {
        std::vector<std::string> w = Split(line);
        if (w.size() < 6 || !StartsWithWords(w, {"ip", "nat", "inside", "source", "static"}))
            continue;
        w.erase(w.begin(), w.begin() + 5);
        const bool tcp = !w.empty() && Lower(w[0]) == "tcp";
        if (tcp)
            w.erase(w.begin());
        std::string local, global;
        if (tcp && w.size() >= 4) {
            local = w[0] + ":" + w[1];
            global = w[2] + ":" + w[3];
        } else if (w.size() >= 2) {
            local = w[0];
            global = w[1];
        } else {
            continue;
        }
        char row[160];
        std::snprintf(row, sizeof row, "%-3s %-18s %-18s %-18s %s\n", tcp ? "tcp" : "---", global.c_str(),
                      local.c_str(), "---", "---");
        text += row;
    }
    return text;
}

// Whether a dynamic translation rule ("ip nat inside|outside source ... pool NAME ...") uses the
// pool.
bool PoolInUse(const Config& running, const std::string& pool)
{
    for (const std::string& line : running.sections[0].lines) {
        const std::vector<std::string> w = Split(line);
        if (w.size() < 4 || Lower(w[0]) != "ip" || Lower(w[1]) != "nat" || Lower(w[3]) != "source")
            continue;
        for (size_t i = 4; i + 1 < w.size(); ++i)
            if (Lower(w[i]) == "pool" && w[i + 1] == pool)
                return true;
    }
    return false;
}

bool PoolDefined(const Config& running, const std::string& pool)
{
    for (const std::string& line : running.sections[0].lines) {
        const std::vector<std::string> w = Split(line);
        if (w.size() >= 4 && StartsWithWords(w, {"ip", "nat", "pool"}) && w[3] == pool)
            return true;
    }
    return false;
}

const std::vector<Place> kGlobal = {{Mode::Config, {}}};

// A static translation's inside end ("tcp 192.168.1.20 80", "192.168.1.20") and its outside end,
// from the words after "static"; false for a line of another form.
bool StaticEnds(std::vector<std::string> w, std::string* inside, std::string* outside)
{
    std::string protocol;
    if (!w.empty() && (Lower(w[0]) == "tcp" || Lower(w[0]) == "udp")) {
        protocol = Lower(w[0]) + " ";
        w.erase(w.begin());
    }
    if (!protocol.empty() && w.size() >= 4) {
        *inside = protocol + w[0] + " " + w[1];
        *outside = w[2] + " " + w[3];
        return true;
    }
    if (protocol.empty() && w.size() >= 2) {
        *inside = w[0];
        *outside = w[1];
        return true;
    }
    return false;
}

// A pool's network from "network ADDRESS MASK" or "network ADDRESS /BITS" (the words after
// "network"): the address masked and the mask.
bool PoolNetwork(const std::vector<std::string>& w, uint32_t* network, uint32_t* mask)
{
    uint32_t address = 0;
    if (w.size() < 2 || !Quad(w[0], &address))
        return false;
    if (w[1].size() > 1 && w[1][0] == '/') {
        const int bits = std::atoi(w[1].c_str() + 1);
        if (bits < 1 || bits > 32)
            return false;
        *mask = bits == 32 ? 0xffffffffu : ~(0xffffffffu >> bits);
    } else if (!Quad(w[1], mask)) {
        return false;
    }
    *network = address & *mask;
    return true;
}

} // namespace

void Simulator::Impl::BuildServiceCommands()
{
    // A pool's network that overlaps another pool's is refused, as a router refuses it: the other
    // pool's network has to go first.
    Add(kDhcpPool, "network TEXT", [this](Context& c, const std::vector<std::string>& w) {
        uint32_t network = 0, mask = 0;
        std::string other;
        if (PoolNetwork({w.begin() + 1, w.end()}, &network, &mask)) {
            std::lock_guard<std::mutex> g(mu);
            for (const Section& section : running.sections) {
                if (Lower(section.header).rfind("ip dhcp pool ", 0) != 0 || Lower(section.header) == Lower(c.Section()))
                    continue;
                for (const std::string& line : section.lines) {
                    const std::vector<std::string> x = Split(line);
                    uint32_t theirs = 0, theirMask = 0;
                    if (x.size() >= 3 && Lower(x[0]) == "network" &&
                        PoolNetwork({x.begin() + 1, x.end()}, &theirs, &theirMask) &&
                        (network & mask & theirMask) == (theirs & mask & theirMask))
                        other = Split(section.header).back();
                }
            }
        }
        if (!other.empty()) {
            c.Print("%" + QuadText(network) + "/" + std::to_string(MaskLength(mask)) + " overlaps with pool " + other +
                    "\n");
            return;
        }
        c.Sim().ConfigLine(c.Section(), Join(w));
    });

    // An address pool that a translation rule uses is neither redefined nor removed, as a router
    // keeps it: the rule has to go first.
    Add(kGlobal, "ip nat pool WORD TEXT", [this](Context& c, const std::vector<std::string>& w) {
        bool inUse = false;
        {
            std::lock_guard<std::mutex> g(mu);
            inUse = PoolDefined(running, w[3]) && PoolInUse(running, w[3]);
            if (!inUse)
                running.Apply("", "no ip nat pool " + w[3]);
        }
        if (inUse) {
            c.Print("%Pool " + w[3] + " in use, cannot redefine\n");
            return;
        }
        c.Sim().ConfigLine(c.Section(), Join(w));
    });
    Add(kGlobal, "no ip nat pool WORD LINE", [this](Context& c, const std::vector<std::string>& w) {
        bool inUse = false;
        {
            std::lock_guard<std::mutex> g(mu);
            inUse = PoolInUse(running, w[4]);
        }
        if (inUse) {
            c.Print("%Pool " + w[4] + " in use, cannot destroy\n");
            return;
        }
        {
            // a pool of several ranges is a block of its own
            std::lock_guard<std::mutex> g(mu);
            std::vector<std::string> blocks;
            for (const Section& section : running.sections) {
                const std::vector<std::string> h = Split(section.header);
                if (h.size() >= 4 && StartsWithWords(h, {"ip", "nat", "pool"}) && h[3] == w[4])
                    blocks.push_back(section.header);
            }
            for (const std::string& header : blocks)
                running.Remove(header);
        }
        c.Sim().ConfigLine(c.Section(), "no ip nat pool " + w[4]);
    });

    // A second static translation of the same inside address (and port) is refused, as a router
    // refuses it: the first one has to go first.
    Add(kGlobal, "ip nat inside source static TEXT", [this](Context& c, const std::vector<std::string>& w) {
        std::string inside, outside, similar;
        if (StaticEnds({w.begin() + 5, w.end()}, &inside, &outside)) {
            std::lock_guard<std::mutex> g(mu);
            for (const std::string& line : running.sections[0].lines) {
                const std::vector<std::string> x = Split(line);
                std::string in, out;
                if (x.size() > 5 && StartsWithWords(x, {"ip", "nat", "inside", "source", "static"}) &&
                    StaticEnds({x.begin() + 5, x.end()}, &in, &out) && Lower(in) == Lower(inside) &&
                    Lower(line) != Lower(Join(w)))
                    similar = "(" + in + " -> " + out + ")";
            }
        }
        if (!similar.empty()) {
            c.Print("% similar static entry " + similar + " already exists\n");
            return;
        }
        c.Sim().ConfigLine(c.Section(), Join(w));
    });

    using Show = std::string (*)(const Config&);
    auto show = [this](const std::string& pattern, Show f) {
        Add(kExec, pattern, [this, f](Context& c, const std::vector<std::string>&) {
            std::string text;
            {
                std::lock_guard<std::mutex> g(mu);
                text = f(running);
            }
            c.Print(text);
        });
    };
    show("show access-lists LINE", ShowAccessLists);
    show("show ip nat translations LINE", ShowNatTranslations);
}

} // namespace routersim
