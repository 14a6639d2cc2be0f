// Router simulator: a small line-based router console for tests and by-hand trials.
// Telnet on loopback, console on a pseudo-terminal, and for a factory-fresh router the DNS
// answer and the HTTP configuration server. Standard library and POSIX only.
//
// Commands are tables of patterns per mode (RouterSimCommands.cpp: exec; RouterSimConfigCommands.cpp:
// configuration), read as a router reads them (RouterSimParser.cpp: keywords by unique prefix,
// "% Invalid input" under the word that fits nothing, "% Incomplete command.", inline help).
// To add a command, add one line to the table of its mode, for example:
//     store(kGlobal, {"ip domain-list WORD"});      // kept in the running configuration
//     store(kInterface, {"ip ospf cost WORD"});     // kept in the block of the interface
//     block("route-map WORD", "config-route-map");  // opens a block and its sub-mode; its first
//                                                   // words go into IsSectionStart too
//     add(kPriv, "show flash", [](Context& c, const std::vector<std::string>&) { c.Print("...\n"); });
// A new sub-mode gets a Place list of its own ({Mode::ConfigOther, "<prompt name>"}). "no" with
// any configuration command of the mode needs no line of its own; a command that only the global
// table knows also runs from a sub-mode and leaves it. Tests add their own with AddCommand.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace routersim {

struct InterfaceInfo {
    std::string name;                 // "Ethernet0", "Serial0", "BRI0"
    std::string hardware;             // text after "Hardware is" in show interfaces
    std::string status = "up";        // "up", "down" or "administratively down"
    std::string protocol = "up";      // line protocol: "up" or "down"
    std::string address;              // "10.0.0.1", empty: none
    std::string mask;                 // "255.255.255.0"
    int bandwidth = 0;                // Kbit; 0: by kind
    long packetsIn = 0, bytesIn = 0, packetsOut = 0, bytesOut = 0;
    long inputRate = 0, outputRate = 0;  // bits/sec of the 5 minute rates; either set: traffic now
};

struct NeighborInfo {
    std::string name, address, platform;
};

// How the ISDN line behaves (RouterSimIsdnCommands.cpp).
struct IsdnScript {
    // What becomes of each call the router places (a ping over a dialer), in turn; the last one
    // repeats; empty: every call connects. "connect", "busy", "rejected", "unassigned",
    // "no-answer", "out-of-order", "non-isdn", "host-disconnect", "ppp-down", "lcp-timeout",
    // "silent" (never connects, nothing logged).
    std::vector<std::string> calls;
    bool spid2Valid = true;                  // with spidsValid: "spid2 valid" or "spid2 NOT valid"
    std::string detectSwitch = "basic-ni";   // switch type "isdn autodetect" finds ("": none)
    std::string detectSpid1 = "01234567890101", detectSpid2; // SPIDs it finds ("": none)
    int detectNotActive = 0;                 // "isdn autodetect" refused this often (-1: always)
    int detectPolls = 1;                     // running-config listings that still show it running
};

struct Profile {
    std::string hostname = "Router";
    std::string model = "1600";                 // the model in show version's processor line
    std::string version = "12.0(3)";            // router OS version text
    std::string image = "C1600-Y-L";            // image name in show version
    std::string boardId = "12345678";           // show version's "Processor board ID" (serial number)
    // show version's "<hostname> uptime is ..." at the first reading, in minutes: every reading is
    // uptimeStepMinutes later (0: the clock stands); a restart starts it again from 0
    long uptimeMinutes = 7 * 1440 + 2 * 1440 + 3 * 60 + 4;
    long uptimeStepMinutes = 1;
    std::string restartReason = "power-on";     // "System returned to ROM by ..." until a restart
    std::vector<std::string> versionNotice;     // lines show version prints before the processor
                                                // line (a notice of the OS); may make it long
    std::string loginUser = "admin";            // empty: only a "Password:" prompt
    std::string loginPassword = "admin";        // empty with empty user: no login at all
    std::string enablePassword = "enable";      // empty: "enable" lets the session in at once
    bool factoryFresh = false;                  // vty lines need the HTTP set-up before telnet works
    std::vector<InterfaceInfo> interfaces;      // defaults: Ethernet0, Serial0, BRI0 (see Profile())
    std::set<std::string> unsupported;          // command prefixes answered "% Unrecognized command"
    std::string discoveryHost = "router.setup"; // name the DNS server answers
    std::string routerAddress = "127.0.0.1";    // address given in the DNS answer
    bool routerAddressOnLan = true;             // "show ip arp" lists it on the first Ethernet port;
                                                // false: an address of no port (a person's
                                                // loopback), which the LAN port's address leaves
                                                // alone: the router stays reached there
    int firstVtyLine = 2;                       // absolute line number of vty 0 (HTTP page)
    double reloadSeconds = 60.0;                // the router's reload time (below 0: never back) ...
    double addressMoveSeconds = 0;              // ... the time telnet takes to follow a changed
                                                // interface address ...
    double timeScale = 0.01;                    // ... both scaled by this for the simulator
    std::vector<std::string> log;               // lines of "show logging" after its header
    std::map<std::string, std::string> channels;    // "BRI0:1" -> "idle", "connected", ...
    std::map<std::string, std::string> showOutputs; // exec command -> reply text (overrides;
                                                    // the key may be abbreviated like a command)
    std::vector<std::string> startupConfig;     // stored configuration lines (empty: none)
    std::vector<NeighborInfo> neighbors;        // "show nbx neighbor"
    bool consoleLogin = false;                  // console asks for the login too
    bool isdnActive = true;                     // "show isdn status": layer 1 ACTIVE, layer 2 up
    bool spidsValid = true;                     // "spidN valid" or "spidN NOT valid"
    bool pingSucceeds = true;
    unsigned baud = 0;                          // output paced at this line speed; 0: at once
    int cpu5s = 3, cpu1m = 2, cpu5m = 1;        // "show process cpu"
    long memTotal = 3741048, memUsed = 1733960; // "show process mem"
    int trafficPerShow = 0;                     // packets every interface that is up (and every
                                                // connected B channel) gains per "show interfaces"
    IsdnScript isdn;
    // Log messages ("%LINK-3-UPDOWN: ..."): the router prints them as things happen on its console
    // (unless "no logging console") and on a vty where "terminal monitor" was typed, after the
    // prompt that answers the line that raised them. It ends the line the cursor is on, prints
    // them each on a line and does not print the prompt again, unless "logging synchronous" is set
    // on the line. It raises them for interface state changes ("no shutdown", "shutdown", a
    // dialer's or basic-rate interface's "interface" line), on leaving configuration mode
    // ("%SYS-5-CONFIG_I") and for ISDN calls.
    bool logToMonitor = false;                  // vty sessions start as if "terminal monitor" was typed
    std::vector<std::pair<std::string, std::string>> logAfter; // a line typed that starts with the
                                                // first (in any case) raises the second as well
    size_t promptNameLength = 0;                // the prompt shows the host name cut to this many
                                                // characters; 0: whole. The router takes a host
                                                // name of at most 63 characters.

    Profile();
};

// key=value lines; '#' starts a comment. Keys: hostname model version image board_id uptime_minutes
// uptime_step_minutes restart_reason version_notice (repeatable) user password
// enable factory_fresh unsupported (repeatable) discovery_host router_address router_address_on_lan
// first_vty_line reload_seconds address_move_seconds time_scale log (repeatable) channel=NAME|STATE interface=NAME|HW|STATUS|PROTO|ADDR|MASK
// (repeatable; the first one replaces the defaults) neighbor=NAME|ADDRESS|PLATFORM
// show=COMMAND|TEXT (TEXT with "\n" escapes) startup (repeatable) console_login isdn_active
// spids_valid ping_succeeds (booleans: 1/0, yes/no, true/false) baud (bits per second, 0: unpaced)
// traffic_per_show isdn_call (repeatable) spid2_valid detect_switch detect_spid1 detect_spid2
// detect_not_active detect_polls log_monitor (boolean) log_after=PREFIX|MESSAGE (repeatable)
// prompt_name_length.
// Throws std::runtime_error with the file name and line number on a bad line or missing file.
Profile LoadProfile(const std::string& file);

enum class Mode {
    Username,        // "Username: "
    Password,        // "Password: "
    User,            // "Router>"
    EnablePassword,  // "Password: " after "enable"
    Privileged,      // "Router#"
    Config,          // "Router(config)#"
    ConfigIf,        // "Router(config-if)#"
    ConfigRouter,    // "Router(config-router)#"
    ConfigLine,      // "Router(config-line)#"
    ConfigOther,     // "Router(config-<sub>)#"
};

class Simulator;

// What a command handler sees: the session it runs in and the simulator.
class Context {
public:
    virtual ~Context() = default;
    virtual Simulator& Sim() = 0;
    virtual Mode GetMode() const = 0;
    virtual bool IsConsole() const = 0;
    // sub is the prompt text for ConfigOther ("config-map-class"); section is the running
    // configuration block that lines typed in this mode belong to ("interface Ethernet0").
    virtual void SetMode(Mode m, const std::string& sub = {}, const std::string& section = {}) = 0;
    virtual std::string Section() const = 0;
    virtual void Print(const std::string& text) = 0;   // "\n" becomes CR LF
    // Prints the router's marker under the word-th word of the line being run:
    // "   ^", "% Invalid input detected at '^' marker."
    virtual void Invalid(size_t word) = 0;
    // What is printed so far goes out, then the output stops for ms (a router working out an
    // answer).
    virtual void Pause(int ms) = 0;
    // Prints question (no line end); the next input line goes to answer (type-ahead works).
    virtual void Ask(const std::string& question, std::function<void(Context&, const std::string&)> answer) = 0;
    virtual void Drop() = 0;                           // close this session after the output
    virtual void Reload() = 0;                         // text done: silence, drop all, come back
    // "terminal monitor": a vty session shows the router's log messages (the console always does).
    virtual void SetMonitor(bool) {}
};

// words: the input split at blanks, the keywords spelled out in full ("sh ver" gives "show",
// "version"). Pattern tokens: keyword (typed as any unique prefix), "a|b" (either keyword),
// "WORD" (any one word), "LINE" (the rest, may be empty), "TEXT" (the rest, one word or more).
using Handler = std::function<void(Context&, const std::vector<std::string>& words)>;

class Simulator {
public:
    explicit Simulator(Profile p = {});
    ~Simulator();                     // stops everything
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    uint16_t StartTelnet(const std::string& address = "127.0.0.1", uint16_t port = 0); // 0: any free
    std::string StartConsole();       // pty master answered here; returns the slave path
    uint16_t StartHttp(const std::string& address = "127.0.0.1", uint16_t port = 0);
    uint16_t StartDns(const std::string& address = "127.0.0.1", uint16_t port = 0);
    void Stop();

    // faults on demand
    void SetSilent(bool on);          // read input, answer nothing
    void SetSilentLines(int count);   // the next count lines are echoed, not answered
    void DropLinks();                 // close every open session now
    // The next line received that starts with prefix closes its session unanswered (a link lost
    // in the middle of a command); once.
    void DropAtCommand(const std::string& prefix);
    // The next line received that starts with prefix is answered with the router's words (a
    // message of its own, "%..."), and not run; once. Each call arms one more such line.
    void RefuseAtCommand(const std::string& prefix, const std::string& words);
    // The next line received that starts with prefix waits, unanswered, until ReleaseHeld (a router
    // slow to work out an answer, for as long as a test needs); once.
    void HoldAtCommand(const std::string& prefix);
    // The next discovery query this router answers waits, unanswered, until ReleaseHeld; once.
    void HoldDnsAnswer();
    // The next HTTP set-up request whose path (without its leading "/") begins with pathPrefix
    // waits, neither carried out nor answered, until ReleaseHeld; once. HttpRequests lists it once
    // it is carried out.
    void HoldAtHttp(const std::string& pathPrefix);
    // The next telnet connection taken waits, not yet answered, until ReleaseHeld; once.
    void HoldNextConnection();
    bool Holding() const;             // a line, a discovery answer, an HTTP request or a connection is waiting now
    void ReleaseHeld();               // whatever waits goes on
    // The line held now (HoldAtCommand) is let go as if the link went down under it: its session
    // is closed unanswered.
    void DropHeld();
    // The router is switched off and on: every session is dropped (the line it works on carried
    // out first) and it boots from its stored configuration at once (one that saved nothing is
    // factory-fresh again). Nothing may be held.
    void SwitchOffAndOn();
    // The router starts again by itself, as after SwitchOffAndOn; show version then tells the
    // reason ("System returned to ROM by processor memory parity error at PC 0x..., address 0x...").
    void RestartBy(const std::string& reason);
    // One fault at the count-th line received from now on (1: the next one; counted as
    // ReceivedLines lists them): its session is closed unanswered (Drop), the line is answered as
    // one the router does not know and not run (Refuse), or the router answers nothing more, on
    // any session, from that line on (Silence); once.
    enum class LineFault { Drop, Refuse, Silence };
    void FaultAtLine(int count, LineFault fault);
    void SetRefusePassword(bool on);  // every login and enable password is refused
    void SetAnswerDelayMs(int ms);    // wait before each answer
    void SetWriteDelayMs(int ms);     // wait before each piece the router writes (echo aside)
    // The answers to lines typed at a login prompt (user name, password, enable password) wait ms;
    // below 0 the router answers nothing more, on any session, from the first such line on.
    void SetLoginAnswerDelayMs(int ms);
    // The discovery answer goes wrong: another identifier, an address that is not the
    // sender's, or sent from another loopback address (127.0.0.2, same port); with genuineToo
    // the right answer follows it.
    enum class DnsFault { None, WrongId, ForeignAddress, OtherSender };
    void SetDnsFault(DnsFault fault, bool genuineToo = false);
    // HTTP requests whose path (without its leading "/") begins with pathPrefix are refused with
    // status (403, 500, ...) and change nothing; status 0 ends the refusal.
    void SetHttpRefusal(const std::string& pathPrefix, int status);

    // commands: added ones are tried before the built-in table
    void AddCommand(const std::vector<Mode>& modes, const std::string& pattern, Handler h);
    // for one sub-mode of Mode::ConfigOther, by its prompt name ("config-subif")
    void AddCommand(const std::string& subMode, const std::string& pattern, Handler h);

    // inspection and state
    std::vector<std::string> ReceivedLines() const;   // every line received, in order
    std::string RunningConfig() const;                // as "show running-config" prints it body
    std::string StartupConfig() const;
    int SaveCount() const;
    int EraseCount() const;
    int ReloadCount() const;
    int ConnectionCount() const;      // sessions accepted so far (telnet and console)
    int OpenSessions() const;         // telnet sessions open now (what they received is carried out)
    uint64_t BytesSent() const;       // bytes written to and read from every session's line
    uint64_t BytesReceived() const;
    bool Reloading() const;
    std::vector<std::string> HttpRequests() const;    // request paths, in order
    int DnsQueries() const;
    bool VtyLoginRequired(int vty) const;             // factory-fresh: until freed over HTTP;
                                                      // "login" on the line asks again
    bool EnablePasswordSet() const;
    bool CheckEnablePassword(const std::string& password) const;
    bool CheckUserPassword(const std::string& user, const std::string& password) const;  // "username"
    bool FactoryFresh() const;                        // no stored configuration at boot
    std::string Hostname() const;
    Profile GetProfile() const;

    // running configuration, for handlers: global lines and blocks
    void ConfigLine(const std::string& section, const std::string& line);  // "no ..." removes
    void SaveRunningConfig();         // saved as "copy running-config startup-config" saves it
    void SetChannelState(const std::string& channel, const std::string& state);
    std::string ChannelState(const std::string& channel) const;   // "idle" when never set
    int CallCount() const;                            // ISDN calls placed so far
    void AddLog(const std::string& line);           // into the log only, printed nowhere
    // A log message raised now: kept in the log and printed by every session that shows them.
    void RaiseLog(const std::string& message);
    // A log message raised while the next line that starts with typed is typed, once its echo
    // has reached typed (it falls inside the echo); once.
    void LogWhileTyping(const std::string& typed, const std::string& message);
    // A log message raised in the answer to the next line that starts with prefix, after chars
    // characters of its output (it falls in the middle of a listing); once.
    void LogInOutput(const std::string& prefix, size_t chars, const std::string& message);
    // A link's state changed during a run: status "up", "down" or "administratively down", and
    // its line protocol. False when the router has no such interface.
    bool SetInterfaceState(const std::string& name, const std::string& status, const std::string& protocol);
    // The traffic an interface moves now, in bits per second each way (its 5 minute rates).
    bool SetInterfaceRates(const std::string& name, long inputBits, long outputBits);
    // The ISDN line's layer 1 comes up or goes away during a run ("show isdn status").
    void SetIsdnActive(bool active);

    struct Impl;
private:
    std::unique_ptr<Impl> impl_;
};

} // namespace routersim
