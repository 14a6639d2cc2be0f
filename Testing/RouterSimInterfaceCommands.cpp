// The router simulator's commands of interfaces, their connections and lines, as the whole-router
// configuration sends them, with the checks a router makes of their values (addresses, masks,
// DLCIs, keywords, time-outs), and the show outputs that tests and refreshes read: a single
// interface's protocol lines, Frame Relay circuits, a dialer's negotiated address, the cable
// modem's DHCP lease and MAC state.
//
// A cable-modem interface of the profile is online when its status is "up": the lease gives the
// profile's address and mask; a modem that is down never leaves wait_for_link_up_state. An
// interface with "ip address negotiated" shows the profile's address of that interface as the
// address the far end gave it (a dialer: the first basic-rate interface's).
#include "Testing/RouterSimImpl.h"

#include <cctype>

namespace routersim {

namespace {

// Naming the sub-mode keeps these commands to interfaces and subinterfaces. An empty sub with
// ConfigOther would also offer them in blocks such as a DHCP pool.
const std::vector<Place> kInterfaceModes = {{Mode::ConfigIf, {}}, {Mode::ConfigOther, "config-subif"}};
const std::vector<Place> kLineModes = {{Mode::ConfigLine, {}}};
const std::vector<Place> kRouterModes = {{Mode::ConfigRouter, {}}};
const std::vector<Place> kExecModes = {{Mode::User, {}}, {Mode::Privileged, {}}};

// Accepts plain digits within an inclusive range; a sign, a blank or an empty word is refused. The
// length limit counts leading zeros and is tested before the sum is built, so v stays at or below
// 9999999999.
bool Number(const std::string& s, long low, long high, long* value = nullptr)
{
    if (s.empty() || s.size() > 10) return false;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // Stored before the range test, so a caller also gets a number that is out of range; after a
    // bad character or length, value is left untouched.
    if (value) *value = v;
    return v >= low && v <= high;
}

// A dotted quad of digits and dots alone (no sign).
bool PlainQuad(const std::string& s, uint32_t* bits = nullptr)
{
    // Quad alone would take a part with a sign, such as "+10", so other characters are sorted out
    // first. An empty string passes this loop and is left to Quad.
    for (char ch : s)
        if (ch != '.' && (ch < '0' || ch > '9')) return false;
    return Quad(s, bits);
}

bool Mask(const std::string& s)
{
    uint32_t m = 0;
    if (!PlainQuad(s, &m)) return false;
    const uint32_t host = ~m;
    return (host & (host + 1)) == 0;
}

// "  Internet address is A/P" of an address and its mask.
std::string AddressLine(const std::string& address, const std::string& mask)
{
    uint32_t m = 0;
    PlainQuad(mask, &m);
    return "  Internet address is " + address + "/" + std::to_string(MaskLength(m)) + "\n";
}

bool Hex(const std::string& s, size_t most)
{
    // There is no room for a "0x" prefix, since x is not a hex digit.
    if (s.empty() || s.size() > most) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The last step of the configuration handlers below, reached once their checks have passed. It
// joins the words as handed over, so an abbreviation accepted by WordMatches is not spelled out
// here.
void Store(Context& c, const std::vector<std::string>& w) { c.Sim().ConfigLine(c.Section(), Join(w)); }

// The parent interface's name of a section "interface Serial0.1 point-to-point".
std::string ParentOf(const std::string& header)
{
    const std::vector<std::string> h = Split(header);
    if (h.size() < 2) return {};
    // Without a dot, find returns npos and the whole name is kept, so "Serial0.1" and "Serial0"
    // both give "Serial0". The global section's empty header has already returned an empty name.
    return h[1].substr(0, h[1].find('.'));
}

} // namespace

void Simulator::Impl::BuildInterfaceCommands()
{
    // The handlers run after this function has returned, so they capture this pointer by value; a
    // reference to the local would dangle.
    Impl* self = this;

    // ---- values a router checks ----
    Add(kInterfaceModes, "ip address WORD WORD LINE", [](Context& c, const std::vector<std::string>& w) {
        // Invalid takes the index of the refused word, counted from 0 at the command's first word.
        // Checks go from left to right so that the first wrong word is reported, and each returns
        // before Store, which keeps a refused line out of the configuration.
        if (!PlainQuad(w[2])) return c.Invalid(2);
        if (!Mask(w[3])) return c.Invalid(3);
        if (w.size() > 4 && !WordMatches(w[4], "secondary")) return c.Invalid(4);
        Store(c, w);
    });
    Add(kInterfaceModes, "ip helper-address WORD", [](Context& c, const std::vector<std::string>& w) {
        if (!PlainQuad(w[2])) return c.Invalid(2);
        Store(c, w);
    });
    Add(kInterfaceModes, "peer default ip address TEXT", [](Context& c, const std::vector<std::string>& w) {
        // Two shapes pass: five words ending in an address or "dhcp", or six with "pool" and a
        // name. "pool" without a name has five words and is refused.
        const bool ok = (w.size() == 5 && (PlainQuad(w[4]) || WordMatches(w[4], "dhcp"))) ||
                        (w.size() == 6 && WordMatches(w[4], "pool"));
        if (!ok) return c.Invalid(4);
        Store(c, w);
    });
    Add(kInterfaceModes, "encapsulation TEXT", [](Context& c, const std::vector<std::string>& w) {
        static const char* kinds[] = {"ppp", "hdlc", "frame-relay", "arpa", "x25", "slip", "lapb"};
        // The kind must be written in full, in either case. Words after it are not checked and are
        // stored with the line.
        for (const char* k : kinds)
            if (Lower(w[1]) == k) return Store(c, w);
        c.Invalid(1);
    });
    Add(kInterfaceModes, "frame-relay interface-dlci WORD LINE", [](Context& c, const std::vector<std::string>& w) {
        if (!Number(w[2], 16, 1007)) return c.Invalid(2);
        Store(c, w);
    });
    Add(kInterfaceModes, "clock source TEXT", [](Context& c, const std::vector<std::string>& w) {
        // The remaining words are compared as one string, so "line primary" must match as a whole;
        // a wrong second word is still reported at word 2.
        const std::string how = Lower(Join(w, 2));
        if (how != "internal" && how != "line" && how != "line primary" && how != "line secondary") return c.Invalid(2);
        Store(c, w);
    });
    Add(kInterfaceModes, "ppp authentication TEXT", [](Context& c, const std::vector<std::string>& w) {
        for (size_t i = 2; i < w.size(); ++i) {
            const std::string k = Lower(w[i]);
            // "chap" and "pap" may come in either order, but "callin" passes only as the last
            // word: "chap pap callin" is taken, "callin chap" is refused at "callin".
            if (k != "chap" && k != "pap" && !(i + 1 == w.size() && k == "callin")) return c.Invalid(i);
        }
        Store(c, w);
    });
    Add(kInterfaceModes, "ipx network WORD LINE", [](Context& c, const std::vector<std::string>& w) {
        if (!Hex(w[2], 8)) return c.Invalid(2);
        if (w.size() > 3) {
            static const char* kinds[] = {"arpa", "hdlc", "novell-ether", "novell-fddi", "sap", "snap"};
            bool known = false;
            for (const char* k : kinds) known = known || Lower(w.back()) == k;
            // Anything after the network number must be exactly "encapsulation" and a known kind.
            // The size test makes w.back() the word after the keyword, and every mismatch is
            // reported at word 3.
            if (w.size() != 5 || !WordMatches(w[3], "encapsulation") || !known) return c.Invalid(3);
        }
        Store(c, w);
    });
    Add(kLineModes, "exec-timeout TEXT", [](Context& c, const std::vector<std::string>& w) {
        // The first value is required and the second optional; a third is refused, but only after
        // the first two have been checked.
        if (!Number(w[1], 0, 35791)) return c.Invalid(1);
        if (w.size() > 2 && !Number(w[2], 0, 2147483)) return c.Invalid(2);
        if (w.size() > 3) return c.Invalid(3);
        Store(c, w);
    });
    Add(kRouterModes, "network WORD LINE", [](Context& c, const std::vector<std::string>& w) {
        if (!PlainQuad(w[1])) return c.Invalid(1);
        Store(c, w);
    });

    // ---- one interface's protocol lines ----
    Add(kExecModes, "show protocols TEXT", [self](Context& c, const std::vector<std::string>& w) {
        const std::string name = NormalizeInterface(Join(w, 2), nullptr);
        // Called before mu is taken below; keep it outside the guard, because one thread cannot
        // lock a std::mutex twice.
        const std::string all = self->ShowInterfaces(Join(w, 2));
        if (name.empty() || all.rfind("% Invalid", 0) == 0) return c.Invalid(2);
        // Keeps the status line with its newline. If there is no newline, npos + 1 wraps to 0 and
        // t starts empty.
        std::string t = all.substr(0, all.find('\n') + 1);
        std::lock_guard<std::mutex> g(self->mu);
        const std::string header = "interface " + name;
        const std::vector<std::string> a = Split(self->running.Value(header, "ip address"));
        // Value gives what follows "ip address": the single word "negotiated" calls for the
        // profile's address, two or more words are address and mask. With neither, only the status
        // line is printed.
        if (a.size() == 1 && Lower(a[0]) == "negotiated") {
            for (const auto& i : self->profile.interfaces)
                if (Lower(i.name) == Lower(name) && !i.address.empty())
                    t += AddressLine(i.address, i.mask);
        } else if (a.size() >= 2) {
            t += AddressLine(a[0], a[1]);
        }
        c.Print(t);
    });

    // ---- a dialer's negotiated address ----
    Add(kExecModes, "show ip interface dialer WORD", [self](Context& c, const std::vector<std::string>& w) {
        std::lock_guard<std::mutex> g(self->mu);
        const std::string header = "interface Dialer" + w[4];
        // The number is taken as typed, so the dialer exists only if the running configuration has
        // a block with that very header.
        if (!self->running.Find(header)) {
            c.Print("% Invalid input detected at '^' marker.\n");
            return;
        }
        std::string t = "Dialer" + w[4] + " is up (spoofing), line protocol is up (spoofing)\n";
        const std::vector<std::string> a = Split(self->running.Value(header, "ip address"));
        if (a.size() == 1 && Lower(a[0]) == "negotiated") {
            // Basic-rate interfaces without an address are passed over, and the break keeps a
            // second one from adding another address line. If none has an address, the status line
            // stands alone.
            for (const auto& i : self->profile.interfaces)
                if (Lower(i.name).rfind("bri", 0) == 0 && !i.address.empty()) {
                    t += AddressLine(i.address, i.mask);
                    break;
                }
        } else if (a.size() >= 2) {
            t += AddressLine(a[0], a[1]);
        } else {
            t += "  Internet protocol processing disabled\n";
        }
        c.Print(t);
    });

    // ---- Frame Relay circuits ----
    Add(kExecModes, "show frame-relay pvc WORD", [self](Context& c, const std::vector<std::string>& w) {
        // Declared outside the block so that the names outlive the guard, which must be released
        // before ShowInterfaces is called.
        std::string subinterface, parent;
        {
            std::lock_guard<std::mutex> g(self->mu);
            for (const auto& s : self->running.sections)
                for (const auto& l : s.lines) {
                    const std::vector<std::string> lw = Split(l);
                    // The DLCI is compared as text, so "016" does not find "16". The search does
                    // not stop at a match; if two sections carry the same DLCI, the later one is
                    // shown.
                    if (lw.size() >= 3 && Lower(lw[0]) == "frame-relay" && Lower(lw[1]) == "interface-dlci" && lw[2] == w[3]) {
                        subinterface = Split(s.header).size() > 1 ? Split(s.header)[1] : std::string();
                        parent = ParentOf(s.header);
                    }
                }
        }
        if (parent.empty()) return;  // an unknown DLCI lists nothing
        const std::string status = self->ShowInterfaces(parent);
        const std::string first = status.substr(0, status.find('\n'));
        // The circuit follows its parent interface: both the interface and its line protocol must
        // be up in the first line, otherwise the status is INACTIVE.
        const bool active = first.find(" is up, line protocol is up") != std::string::npos;
        c.Print("\nPVC Statistics for interface " + parent + " (Frame Relay DTE)\n\n"
                "DLCI = " + w[3] + ", DLCI USAGE = LOCAL, PVC STATUS = " + (active ? "ACTIVE" : "INACTIVE") +
                ", INTERFACE = " + subinterface + "\n\n"
                "  input pkts 0             output pkts 0            in bytes 0\n"
                "  out bytes 0              dropped pkts 0           in FECN pkts 0\n"
                "  pvc create time 00:12:01, last time pvc status changed 00:11:40\n");
    });

    // ---- the cable modem ----
    // The profile's cable-modem interface; false when the router has none.
    auto cable = [self](InterfaceInfo* info) {
        // The interface is copied out under mu, so the handlers can print from their copy after
        // the lock is gone.
        std::lock_guard<std::mutex> g(self->mu);
        for (const auto& i : self->profile.interfaces)
            if (Lower(i.name).rfind("cable-modem", 0) == 0) {
                *info = i;
                return true;
            }
        return false;
    };
    // The lambda is captured by copy because it is a local of this function, while the handler is
    // called later.
    Add(kExecModes, "show dhcp lease", [cable](Context& c, const std::vector<std::string>&) {
        InterfaceInfo i;
        // A missing modem, one that is not up and one without an address all print nothing, not an
        // error.
        if (!cable(&i) || i.status != "up" || i.address.empty()) return;
        c.Print("Temp IP addr: " + i.address + "  for peer on Interface: " + i.name + "\n"
                "Temp  sub net mask: " + i.mask + "\n"
                "   DHCP Lease server: 24.128.0.1, state: 3 Bound\n"
                "   DHCP transaction id: 1A2B\n"
                "   Lease: 86400 secs,  Renewal: 43200 secs,  Rebind: 75600 secs\n"
                "Temp default-gateway addr: 24.128.0.1\n"
                "   Next timer fires after: 11:59:52\n"
                "   Retry count: 0   Client-ID: kolvex-0010.7b3a.1c2d-" + i.name + "\n");
    });
    Add(kExecModes, "show controllers cable-modem WORD LINE", [cable](Context& c, const std::vector<std::string>& w) {
        InterfaceInfo i;
        if (!cable(&i)) return;  // no modem: nothing to list
        // Only the profile's name is lowered; the typed unit is appended as it stands, so unit 0
        // matches an interface named "cable-modem0" in any case.
        if (Lower(i.name) != "cable-modem" + w[3]) return c.Invalid(3);
        const bool online = i.status == "up";
        if (w.size() > 4) {
            // The size test comes before w[5] is read. "mac" and "reset" may be abbreviated, and a
            // fault in either is reported at word 4.
            if (!WordMatches(w[4], "mac") || w.size() < 6 || !WordMatches(w[5], "reset")) return c.Invalid(4);
            c.Print("MAC reset history:\n");
            // An online modem prints the heading alone, so an empty history tells a reader that it
            // is up.
            if (!online)
                c.Print("*Mar  1 00:00:31.227: wait_for_link_up_state: ALL_FREQUENCIES_SEARCHED\n"
                        "*Mar  1 00:01:02.513: wait_for_link_up_state: LOSS_OF_SYNC\n");
            return;
        }
        c.Print("Cable Modem MAC controller\n"
                "  MAC State: " + std::string(online ? "maintenance_state" : "wait_for_link_up_state") + "\n"
                "  Downstream frequency 573000000 Hz, upstream channel 1\n");
    });
}

} // namespace routersim
