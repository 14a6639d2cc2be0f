// The configuration command tables of the router simulator: one block per mode, one line per
// command. Store keeps the line (keywords spelled out) in the running configuration, in the
// block of the mode it was typed in; the block commands open a sub-mode. A command typed in a
// sub-mode that only the global table knows runs there and leaves the sub-mode, as on a router.
#include "Testing/RouterSimImpl.h"

namespace routersim {

namespace {

// Registers the configuration commands by pairing text patterns with handlers and the modes that
// accept them. BuildConfigCommands makes each pair through Add; a handler later receives the
// session's Context and the words of the typed line. Most lines end in Store, which passes the
// joined text on with the Context's section. Block commands go through the open helper, which puts
// a header in the running configuration and then moves the session into that block, so a header
// must be opened before its lines can be filed. The handlers share the running configuration and
// the log, and take mu around their direct use of both.
const std::vector<Place> kGlobal = {{Mode::Config, {}}};
// Sub-interfaces have a mode of their own, so both places are listed here and one pattern list
// serves "interface Serial0" and "interface Serial0.1" alike.
const std::vector<Place> kInterface = {{Mode::ConfigIf, {}}, {Mode::ConfigOther, "config-subif"}};
const std::vector<Place> kLine = {{Mode::ConfigLine, {}}};
const std::vector<Place> kRouter = {{Mode::ConfigRouter, {}}};
const std::vector<Place> kIpxRouter = {{Mode::ConfigOther, "config-ipx-router"}};
const std::vector<Place> kMapClass = {{Mode::ConfigOther, "config-map-class"}};
const std::vector<Place> kTimeRange = {{Mode::ConfigOther, "config-time-range"}};
const std::vector<Place> kAccessList = {{Mode::ConfigOther, "config-std-nacl"}, {Mode::ConfigOther, "config-ext-nacl"}};
const std::vector<Place> kController = {{Mode::ConfigOther, "config-controller"}};
const std::vector<Place> kDialPeer = {{Mode::ConfigOther, "config-dial-peer"}};
const std::vector<Place> kVoicePort = {{Mode::ConfigOther, "config-voiceport"}};
const std::vector<Place> kKeyChain = {{Mode::ConfigOther, "config-keychain"}};
// Wider than kInterface: controllers, dial peers and voice ports can be shut down too, but they
// must not pick up the interface-only settings.
const std::vector<Place> kShutdown = {{Mode::ConfigIf, {}},
                                      {Mode::ConfigOther, "config-subif"},
                                      {Mode::ConfigOther, "config-controller"},
                                      {Mode::ConfigOther, "config-dial-peer"},
                                      {Mode::ConfigOther, "config-voiceport"}};
const std::vector<Place> kAllConfig = {{Mode::Config, {}}, {Mode::ConfigIf, {}}, {Mode::ConfigRouter, {}},
                                       {Mode::ConfigLine, {}}, {Mode::ConfigOther, {}}};

// Checks nothing itself: the pattern has already matched, and the words after the keywords are
// passed on as they came.
void Store(Context& c, const std::vector<std::string>& w) { c.Sim().ConfigLine(c.Section(), Join(w)); }

} // namespace

// Fills the table once with handlers that run long after this call returns. They therefore hold
// copies of the helpers and a plain pointer to this Impl, which must outlive the table.
void Simulator::Impl::BuildConfigCommands()
{
    Impl* self = this;
    auto store = [this](const std::vector<Place>& places, std::initializer_list<const char*> patterns) {
        for (const char* p : patterns) Add(places, p, Store);
    };
    // Opens the block header (created when new) in sub-mode m / sub.
    auto open = [self](Context& c, const std::string& header, Mode m, const std::string& sub) {
        {
            // mu is held only for the change to the configuration and is released before SetMode.
            // Callers must not hold it when they call open, because a std::mutex cannot be locked
            // twice by one thread.
            std::lock_guard<std::mutex> g(self->mu);
            self->running.Get(header);
            // Set even when the block already existed, so merely entering a block marks the
            // configuration as changed.
            self->modified = true;
        }
        c.SetMode(m, sub, header);
    };
    // For blocks whose header is the typed line itself. The sub string is the link to the block's
    // settings: a store call further down must name exactly the same string, or its commands will
    // not belong to this sub-mode.
    auto block = [this, open](const std::string& pattern, const std::string& sub) {
        // open and sub are captured by value, since both are gone by the time the handler runs.
        Add(kGlobal, pattern, [open, sub](Context& c, const std::vector<std::string>& w) {
            open(c, Join(w), Mode::ConfigOther, sub);
        });
    };

    // ---- every configuration mode ----
    Add(kAllConfig, "exit", [](Context& c, const std::vector<std::string>&) {
        // Leaves one level only: from an interface or any other block to global configuration, and
        // from there to privileged mode. "end" goes to privileged mode from every level.
        c.SetMode(c.GetMode() == Mode::Config ? Mode::Privileged : Mode::Config);
    });
    Add(kAllConfig, "end", [](Context& c, const std::vector<std::string>&) { c.SetMode(Mode::Privileged); });

    // ---- global: blocks ----
    Add(kGlobal, "interface TEXT", [self, open](Context& c, const std::vector<std::string>& w) {
        bool physical = false;
        const std::string name = NormalizeInterface(Join(w, 1), &physical);
        const std::vector<std::string> nw = Split(name);
        // Only the first word names the interface; the rest is kept in name. "Serial0.1
        // point-to-point" gives the base "Serial0.1".
        const std::string base = nw.empty() ? std::string() : nw[0];
        // Only names reported as physical must already exist. Others, such as a new dialer, may be
        // created by this command.
        if (base.empty() || (physical && !self->InterfaceExists(base))) {
            c.Invalid(1);
            return;
        }
        // The header to use if no block for this interface is found below.
        std::string header = "interface " + name;
        {
            std::lock_guard<std::mutex> g(self->mu);
            for (const auto& s : self->running.sections) {
                std::vector<std::string> hw = Split(s.header);
                // Compares the interface word alone, ignoring case, and takes over the existing
                // header. After "interface Serial0.1 point-to-point", typing just "interface
                // Serial0.1" returns to that block instead of starting a second one.
                if (hw.size() >= 2 && Lower(hw[0]) == "interface" && Lower(hw[1]) == Lower(base)) header = s.header;
            }
        }
        const bool subif = base.find('.') != std::string::npos;
        bool made = false;
        {
            std::lock_guard<std::mutex> g(self->mu);
            // Must be asked before open, which creates the header; afterwards every block would
            // look old.
            made = !self->running.Find(header);
        }
        open(c, header, subif ? Mode::ConfigOther : Mode::ConfigIf, subif ? "config-subif" : "");
        // a new dialer comes up at once; a basic-rate line tells its layer 2
        std::lock_guard<std::mutex> g(self->mu);
        // rfind with position 0 is a prefix test. Only a newly made dialer is logged, so entering
        // it again stays silent.
        if (made && Lower(base).rfind("dialer", 0) == 0)
            self->Log("%LINEPROTO-5-UPDOWN: Line protocol on Interface " + base + ", changed state to up");
        else if (!subif && Lower(base).rfind("bri", 0) == 0)
            self->Log("%ISDN-6-LAYER2UP: Layer 2 for Interface BR" + base.substr(3) + ", TEI 64 changed to up");
    });
    Add(kGlobal, "no interface TEXT", [self](Context& c, const std::vector<std::string>& w) {
        // No physical flag is requested, so this handler refuses only an empty name and leaves the
        // rest to ApplyConfig. The words start at 2 because "no" and "interface" come first.
        const std::string name = NormalizeInterface(Join(w, 2), nullptr);
        if (name.empty()) {
            c.Invalid(2);
            return;
        }
        self->ApplyConfig("", "no interface " + name);
    });
    Add(kGlobal, "line console|vty|aux|tty TEXT", [open](Context& c, const std::vector<std::string>& w) {
        std::vector<std::string> x = w;
        for (auto& s : x) s = Lower(s);
        // Brings the header to its short form, so "line console 0" opens the block "line con 0".
        if (x[1] == "console") x[1] = "con";
        open(c, Join(x), Mode::ConfigLine, "");
    });
    Add(kGlobal, "router rip|igrp|eigrp|ospf LINE", [open](Context& c, const std::vector<std::string>& w) {
        // Lower case throughout, so "router ospf 1" gives the same header however it was typed.
        open(c, Lower(Join(w)), Mode::ConfigRouter, "");
    });
    block("ipx router rip|eigrp LINE", "config-ipx-router");
    block("map-class dialer|frame-relay WORD", "config-map-class");
    block("time-range WORD", "config-time-range");
    block("ip dhcp pool WORD", "dhcp-config");
    block("ip access-list standard WORD", "config-std-nacl");
    block("ip access-list extended WORD", "config-ext-nacl");
    block("controller TEXT", "config-controller");
    block("dial-peer voice TEXT", "config-dial-peer");
    block("voice-port TEXT", "config-voiceport");
    block("key chain WORD", "config-keychain");
    block("route-map WORD LINE", "config-route-map");
    block("crypto isakmp policy WORD", "config-isakmp");
    block("crypto ipsec transform-set WORD TEXT", "cfg-crypto-trans");
    block("crypto map WORD WORD LINE", "config-crypto-map");
    // a pool of several address ranges: "ip nat pool NAME netmask MASK", then " address FIRST LAST"
    block("ip nat pool WORD netmask|prefix-length WORD", "config-ipnat-pool");
    store({{Mode::ConfigOther, "config-ipnat-pool"}}, {"address WORD WORD"});

    // ---- global: settings ----
    // the longest host name the router takes
    Add(kGlobal, "hostname WORD", [](Context& c, const std::vector<std::string>& w) {
        // 63 characters are accepted and 64 are refused, with the error placed on the name;
        // nothing is stored then.
        if (w[1].size() > 63) return c.Invalid(1);
        Store(c, w);
    });
    // Plain settings with no effect here beyond being stored. A command that needs a check or a
    // block has its own entry above.
    store(kGlobal, {
        "enable secret|password TEXT",
        "username WORD TEXT",
        "ip routing|subnet-zero|classless|source-route|domain-lookup|cef",
        "ip route WORD WORD TEXT",
        "ip host TEXT",
        "ip name-server TEXT",
        "ip domain-name WORD",
        "ip http server|secure-server",
        "ip http port WORD",
        "ip http authentication TEXT",
        "ip nat inside|outside source TEXT",
        "ip nat translation TEXT",
        "ip dhcp excluded-address TEXT",
        "ip dhcp-server TEXT",
        "ip inspect name TEXT",
        "ip inspect tcp|udp TEXT",
        "ip inspect dns-timeout WORD",
        "ip inspect max-incomplete|one-minute TEXT",
        "ip inspect audit-trail",
        "ip local pool TEXT",
        "ipx routing LINE",
        "ipx route TEXT",
        "ipx sap TEXT",
        "isdn switch-type WORD",
        "isdn leased-line TEXT",
        "access-list WORD TEXT",
        "dialer-list WORD TEXT",
        "logging TEXT",
        "service TEXT",
        "snmp-server TEXT",
        "bridge irb",
        "bridge WORD TEXT",
        "netbios TEXT",
        "appletalk TEXT",
        "pots TEXT",
        "clock timezone|summer-time TEXT",
        "ntp TEXT",
        "aaa TEXT",
        "tacacs-server TEXT",
        "radius-server TEXT",
        "frame-relay switching",
        "chat-script TEXT",
    });

    // ---- interface and sub-interface ----
    Add(kShutdown, "shutdown", [self](Context& c, const std::vector<std::string>&) {
        // Applied before mu is taken; the lock below covers only the two log messages, which
        // belong together.
        self->ApplyConfig(c.Section(), "shutdown");
        // "interface " is 10 characters long, so a longer header has a name to report. "interface
        // Serial0.1 point-to-point" yields "Serial0.1", without the trailing words.
        std::string name = c.Section().size() > 10 ? Split(c.Section())[1] : std::string();
        if (!name.empty()) {
            std::lock_guard<std::mutex> g(self->mu);
            self->Log("%LINK-5-CHANGED: Interface " + name + ", changed state to administratively down");
            self->Log("%LINEPROTO-5-UPDOWN: Line protocol on Interface " + name + ", changed state to down");
        }
    });
    Add(kShutdown, "no shutdown", [self](Context& c, const std::vector<std::string>&) {
        self->ApplyConfig(c.Section(), "no shutdown");
        std::string name = c.Section().size() > 10 ? Split(c.Section())[1] : std::string();
        if (!name.empty()) {
            std::lock_guard<std::mutex> g(self->mu);
            self->Log("%LINK-3-UPDOWN: Interface " + name + ", changed state to up");
            self->Log("%LINEPROTO-5-UPDOWN: Line protocol on Interface " + name + ", changed state to up");
        }
    });
    // Some of these begin like global commands, for example "netbios" and "appletalk". They need
    // entries here, or the global ones would run instead and take the session out of the
    // interface.
    store(kInterface, {
        "ip address WORD WORD LINE",
        "ip address negotiated|dhcp",
        "ip unnumbered TEXT",
        "ip nat inside|outside",
        "ip access-group WORD in|out",
        "ip helper-address WORD",
        "ip inspect WORD in|out",
        "ip proxy-arp|directed-broadcast|route-cache|split-horizon|redirects|unreachables|mroute-cache",
        "ip rip send|receive version TEXT",
        "ip mtu WORD",
        "ipx network WORD LINE",
        "ipx sap-interval|output-sap-filter|input-sap-filter|update-time WORD",
        "ipx spx-spoof|route-cache",
        "ipx watchdog LINE",
        "description TEXT",
        "encapsulation TEXT",
        "bandwidth|delay|mtu|load-interval WORD",
        "keepalive LINE",
        "clock rate|source TEXT",
        "backup interface|delay|load TEXT",
        "dialer TEXT",
        "dialer-group WORD",
        "ppp TEXT",
        "isdn TEXT",
        "frame-relay TEXT",
        "cable-modem TEXT",
        "peer default ip address TEXT",
        "bridge-group TEXT",
        "hold-queue TEXT",
        "cdp enable",
        "duplex|speed WORD",
        "async TEXT",
        "group-range TEXT",
        "service-module TEXT",
        "netbios TEXT",
        "appletalk TEXT",
        "pulse-time WORD",
    });

    // ---- lines ----
    store(kLine, {
        "login LINE",
        "password TEXT",
        "exec-timeout TEXT",
        "exec",
        "transport TEXT",
        "speed|stopbits|length|width WORD",
        "flowcontrol|modem|autoselect|privilege|access-class|history|session-timeout TEXT",
        "logging synchronous",
    });

    // ---- routing protocols ----
    store(kRouter, {
        "network TEXT",
        "version WORD",
        "passive-interface TEXT",
        "redistribute TEXT",
        "default-information TEXT",
        "auto-summary",
        "timers|neighbor|distance|default-metric|offset-list|distribute-list|area TEXT",
        "maximum-paths WORD",
    });
    // A list apart from kRouter, because "ipx router" opens its own sub-mode and takes only these
    // two commands.
    store(kIpxRouter, {"network TEXT", "redistribute TEXT"});

    // ---- other blocks ----
    store(kMapClass, {"dialer TEXT", "frame-relay TEXT"});
    store(kTimeRange, {"periodic TEXT", "absolute TEXT"});
    // the pool's network: RouterSimServiceCommands.cpp
    store(kDhcpPool, {
        "default-router|dns-server|netbios-name-server|lease|import|host|client-identifier TEXT",
        "netbios-node-type|domain-name WORD",
    });
    // Standard and extended lists share these patterns; the entry's text is not checked here
    // against the kind of list.
    store(kAccessList, {"permit|deny|remark TEXT"});
    store(kController, {"framing|linecode WORD", "clock source TEXT", "channel-group|pri-group|cablelength TEXT"});
    store(kDialPeer, {
        "destination-pattern|answer-address WORD",
        "port TEXT",
        "incoming called-number WORD",
        "direct-inward-dial",
        "forward-digits TEXT",
    });
    store(kVoicePort, {"cptone WORD", "description|timeouts|ring TEXT"});
    // A key is stored as a line of the chain and opens no deeper mode.
    store(kKeyChain, {"key WORD"});
    store({{Mode::ConfigOther, "config-route-map"}}, {"match|set TEXT", "description TEXT"});
    store({{Mode::ConfigOther, "config-isakmp"}}, {"encryption|hash|authentication|group|lifetime TEXT"});
    // The sub-mode name starts with "cfg-", unlike its neighbours, and has to match the one given
    // to block above.
    store({{Mode::ConfigOther, "cfg-crypto-trans"}}, {"mode tunnel|transport"});
    store({{Mode::ConfigOther, "config-crypto-map"}}, {"set peer|transform-set|pfs|security-association TEXT",
                                                       "match address WORD", "description TEXT"});
}

} // namespace routersim
