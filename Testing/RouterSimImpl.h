// Internals of the router simulator, shared by its .cpp files.
#pragma once

#include "Testing/RouterSim.h"

#include <atomic>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace routersim {

// Where a command is taken: a mode, and for Mode::ConfigOther the sub-mode's prompt name
// ("config-subif"); an empty sub takes every ConfigOther sub-mode.
struct Place {
    Mode mode;
    std::string sub;
};

struct Command {
    std::vector<Place> places;
    std::vector<std::string> words;   // pattern tokens (see RouterSimParser.cpp)
    Handler handler;
};

// What a typed line is in one mode's table.
struct Resolution {
    enum Kind { Ok, Incomplete, Invalid, Ambiguous } kind = Invalid;
    Command command;                  // Ok: the command to run
    std::vector<std::string> words;   // Ok: the typed words, keywords spelled out in full
    size_t bad = 0;                   // Invalid: the first word that fits no command
};

// What inline help offers after some typed words.
struct HelpList {
    bool known = false;               // the typed words fit a command
    std::vector<std::string> keywords; // next keywords that fit the partial word, sorted
    bool argument = false;            // an argument may come next
    bool complete = false;            // the command may end here
};

struct Section {
    std::string header;               // "" for the global lines
    std::vector<std::string> lines;   // block lines without their leading blank
};

// Running or stored configuration: global lines first, then the blocks in order.
struct Config {
    std::vector<Section> sections;    // sections[0] is the global one
    Config() { sections.push_back({}); }
    Section* Find(const std::string& header);
    Section& Get(const std::string& header);          // creates it at the end
    void Apply(const std::string& header, const std::string& line);
    void Remove(const std::string& header);
    std::string Value(const std::string& header, const std::string& prefix) const; // rest after prefix
    bool Has(const std::string& header, const std::string& line) const;
    std::string Text() const;                          // body as the router lists it
    std::vector<std::string> Lines() const;            // stored form, one line each
    static Config Parse(const std::vector<std::string>& lines);
};

// helpers
std::string Lower(std::string s);
std::string Trim(const std::string& s);
std::vector<std::string> Split(const std::string& s);
std::string Join(const std::vector<std::string>& w, size_t from = 0);
bool StartsWithWords(const std::vector<std::string>& words, const std::vector<std::string>& prefix);
std::string PasswordHash(const std::string& s);      // one-way tag shown in the configuration
std::string NormalizeInterface(const std::string& typeAndNumber, bool* physical);
bool IsSectionStart(const std::string& line);        // "interface ...", "line ...", ...
bool WordMatches(const std::string& typed, const std::string& keyword);   // typed starts keyword
// A configuration line as the router lists it once it took it in the block header ("" for a
// global line; also a "no" form): an access list's ports by name, its addresses as the router
// writes them, a classful routing process's network as its major network (RouterSimListedForm.cpp).
std::string ListedLine(const std::string& header, const std::string& line);
// A dotted quad as a number, into value when one is given; false for anything else. Each part is
// read as sscanf reads a number (a sign too).
bool Quad(const std::string& text, uint32_t* value = nullptr);
std::string QuadText(uint32_t value);                 // a number as a dotted quad
int MaskLength(uint32_t mask);                        // the mask's leading one bits

// Where a DHCP pool's lines are taken.
inline const std::vector<Place> kDhcpPool = {{Mode::ConfigOther, "dhcp-config"}};

class Session;

struct Simulator::Impl {
    explicit Impl(Simulator& s, Profile p);
    ~Impl();
    Simulator& sim;

    mutable std::mutex mu;
    Profile profile;
    Config running;
    std::vector<std::string> startup;  // stored lines; empty with hasStartup false: erased
    bool hasStartup = false;
    bool fresh = false;                 // booted without a stored configuration
    bool modified = false;
    mutable long uptime = 0;            // minutes, as the next show version tells them
    std::string returnedBy;             // why the router last started
    std::vector<bool> vtyNoLogin, savedVtyNoLogin;
    std::vector<bool> vtyBusy;
    std::vector<std::string> log;
    std::vector<std::string> raised;    // log messages not yet given to the sessions
    // Keeps a log message in the log and raises it for the sessions that show them. Caller holds mu.
    void Log(const std::string& message);
    // Gives the raised log messages to the sessions that show them; the others than origin (null:
    // all) print them at once. Caller holds neither lock.
    void DeliverLogs(Session* origin);
    // Whether the session's line shows log messages: the console unless "no logging console", a
    // vty under "terminal monitor" unless "no logging monitor". Caller holds mu.
    bool LogsShownOn(const Session& session) const;
    // Whether the line block of the console (vty < 0) or of the vty has "logging synchronous".
    // Caller holds mu.
    bool LoggingSynchronous(int vty) const;
    // The test hooks LogWhileTyping and LogInOutput, under mu.
    std::string logTypedAt, logTyped;
    std::string logOutputAt, logOutput;
    size_t logOutputChars = 0;
    std::map<std::string, std::string> channels;
    std::vector<std::string> received;
    std::string dropAt;   // a session receiving a line that starts with it is closed unanswered (once)
    // True (and the drop is spent) when line starts with dropAt.
    bool TakeDropAt(const std::string& line);
    // lines to refuse with the router's words (prefix, words), each once
    std::vector<std::pair<std::string, std::string>> refuseAt;
    // True (and that refusal is spent) when line starts with a prefix of refuseAt; its words.
    bool TakeRefuseAt(const std::string& line, std::string* words);
    // the index in received of the line that gets faultKind (-1: none armed)
    long faultLine = -1;
    Simulator::LineFault faultKind = Simulator::LineFault::Drop;
    std::string holdAt;   // a session receiving a line that starts with it waits for the release (once)
    bool holding = false;
    // Waits while a line starting with holdAt is held (on cv, until released or stopping).
    void WaitIfHeld(const std::string& line);
    bool dropHeld = false;  // the line held now closes its session unanswered when let go (once)
    // True (and the drop is spent) when the line just let go is to be dropped.
    bool TakeHeldDrop();
    bool dnsHold = false;   // the next discovery answer waits (once)
    std::string httpHoldAt; // the next HTTP request whose path starts with it waits (once)
    bool httpHold = false;
    bool connectionHold = false; // the next telnet connection taken waits (once)
    // Holds here until released or stopping; caller holds mu in l.
    void HoldNow(std::unique_lock<std::mutex>& l);
    std::vector<std::string> httpRequests;
    int dnsQueries = 0, saves = 0, erases = 0, reloads = 0, connections = 0;

    std::atomic<bool> silent{false}, refuse{false};
    std::atomic<int> silentLines{0};  // lines still to be taken without an answer
    // Whether the line just ended is one of the silent ones (counted down).
    bool TakeSilentLine()
    {
        int n = silentLines.load();
        while (n > 0 && !silentLines.compare_exchange_weak(n, n - 1)) {
        }
        return n > 0;
    }
    std::atomic<int> dnsFault{0};
    std::atomic<bool> dnsGenuineToo{false};
    std::string httpRefusePrefix;       // under mu
    int httpRefuseStatus = 0;
    std::atomic<int> delayMs{0};
    std::atomic<int> writeDelayMs{0};   // before each piece written (Print)
    std::atomic<int> loginDelayMs{0};   // answers to lines typed at a login prompt (-1: silence)
    std::atomic<uint64_t> bytesOut{0}, bytesIn{0}; // on every session's line, telnet options included

    std::vector<Command> added, builtin;

    // ISDN calls and switch detection (RouterSimIsdnCommands.cpp), under mu
    struct IsdnCall {
        std::string channel, outcome;
        double start = 0, end = -1;      // seconds since boot; -1: still up
    };
    std::vector<IsdnCall> isdnCalls;
    std::map<std::string, int> detecting;         // interface block -> listings left
    int detectRefusals = 0;
    std::map<std::string, long> channelTraffic;   // "BRI0:1" -> packets each way
    std::chrono::steady_clock::time_point bootTime = std::chrono::steady_clock::now();

    // threads
    int stopFd = -1;                    // eventfd, readable once Stop began
    std::atomic<bool> stopping{false};
    bool reloading = false;
    std::condition_variable cv;
    std::thread reloadThread;
    std::vector<std::thread> listeners;
    std::vector<int> listenFds;         // closed by Stop
    // Telnet listeners by the address they took; a retired one no longer takes connections (the
    // router gave its address up) and its thread has ended or is ending.
    struct TelnetListener {
        int fd;
        std::string address;
        uint16_t port;
        bool retired;
    };
    std::vector<TelnetListener> telnetListeners;   // under sessMu
    std::mutex sessMu;
    std::vector<std::shared_ptr<Session>> sessions;
    std::shared_ptr<Session> console;
    int consoleSlave = -1;

    // state (each takes mu)
    void Boot();                        // running from stored or factory configuration
    Config FactoryConfig() const;
    std::string Hostname() const;
    bool EnableSet() const;
    bool EnableOk(const std::string& pw) const;
    bool LoginOk(const std::string& user, const std::string& pw) const;
    // The password of the line block that holds vty (plain "login" with "password" there);
    // empty when the line logs in otherwise. Caller holds mu.
    std::string VtyLinePassword(int vty) const;
    bool VtyLinePasswordOk(int vty, const std::string& pw) const;
    // Whether the line block that holds vty has "login local" (the configuration's local users
    // log in). Caller holds mu.
    bool VtyLoginLocal(int vty) const;
    // A local user of the running configuration ("username NAME password ...") and its password.
    bool LocalUserOk(const std::string& user, const std::string& pw) const;
    // "login" / "no login" typed in a vty block: every line of its range asks again / not.
    void TrackVtyLogin(const std::string& header, const std::vector<std::string>& words);
    // Adds a received line; true with its fault when it is the armed one (the fault is spent,
    // and a silence begins at once).
    bool Record(const std::string& line, Simulator::LineFault* fault = nullptr);
    void ApplyConfig(const std::string& header, const std::string& line);
    void Save();
    void Erase();
    void StartReload();
    // Every session dropped, then a boot from the stored configuration at once; reason: why.
    void Restart(const std::string& reason);
    // A boot from the stored configuration, reason: why; the router is reached at the addresses it
    // holds after it. Caller holds neither lock.
    void BootAgain(const std::string& reason);
    bool Reloading() const;
    int TakeVty();                      // -1: all busy
    void FreeVty(int vty);

    // outputs
    std::string ShowVersion() const;
    std::string VersionText() const;    // ShowVersion's; caller holds mu
    std::string ShowRunning() const;
    std::string ShowInterfaces(const std::string& which) const;
    std::string ShowProtocols() const;
    std::string ShowIpArp() const;
    std::string ShowIsdn() const;
    std::string ShowDialer(const std::string& which) const;
    std::string ShowLogging() const;
    std::string ShowCpu() const;
    std::string ShowMem() const;
    std::string ShowNeighbors() const;
    std::string ShowIpRoute() const;
    std::string ShowIpInterfaceBrief() const;
    bool InterfaceExists(const std::string& name) const;
    // The running address of each of the profile's interfaces, in its order ("" for none). Caller
    // holds mu.
    std::vector<std::string> InterfaceAddresses() const;
    bool Override(const std::string& line, std::string* text) const;   // profile reply
    bool OverrideHeld(const std::string& line, std::string* text) const;   // the same; caller holds mu

    // commands (RouterSimParser.cpp); sub: the ConfigOther sub-mode's prompt name
    void BuildCommands();             // RouterSimCommands.cpp
    void BuildConfigCommands();       // RouterSimConfigCommands.cpp
    void BuildServiceCommands();      // RouterSimServiceCommands.cpp
    void BuildIsdnCommands();         // RouterSimIsdnCommands.cpp
    // A ping that a dialer carries: places or uses an ISDN call and prints the answer. False
    // when no dialer would carry it (the ping answers as any other).
    bool IsdnPing(Context& c, const std::string& address);
    std::string LogTime() const;      // "*Mar  1 00:12:01.123: " from the time since boot
    void BuildInterfaceCommands();    // RouterSimInterfaceCommands.cpp
    void Add(std::vector<Place> places, const std::string& pattern, Handler h);
    // Resolves a typed line; a "no" line in a configuration mode may stop after any word of a
    // command there (the rest of what it takes back is left out).
    Resolution Resolve(Mode m, const std::string& sub, const std::vector<std::string>& words) const;
    HelpList Help(Mode m, const std::string& sub, const std::vector<std::string>& done,
                  const std::string& partial) const;
    // A command the profile marks unsupported; at gets the word the router does not know.
    bool Unsupported(const std::vector<std::string>& words, size_t* at = nullptr) const;

    // network
    // Takes telnet connections on the listening socket fd (bound to address:port) on a thread of
    // its own; after Stop began the socket is closed instead.
    void ListenTelnet(int fd, const std::string& address, uint16_t port);
    bool Retired(int fd);
    // An interface's address changed from `from` to `to` (empty: none): telnet moves with it, and
    // the sessions reached at the old address are cut off (stranded). Caller holds neither lock.
    void MoveAddress(const std::string& from, const std::string& to);
    void Serve(std::shared_ptr<Session> s);
    void ReapSessions();
    void DropAll(bool console);
    void HttpConnection(int fd);
    std::string HttpApply(const std::string& path, int* status);
    void DnsAnswer(int fd);
};

std::string Prompt(const std::string& host, Mode m, const std::string& sub);
bool IsConfigMode(Mode m);

} // namespace routersim
