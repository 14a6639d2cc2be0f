// Listeners of the router simulator: telnet, console pty, HTTP set-up server, DNS answer.
#include "Testing/RouterSimSession.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace routersim {

namespace {

// Whether every network interface here is a loopback one (a private network of a test, as in a
// network namespace of its own): any address of it is then out of reach from outside.
bool OnlyLoopbackInterfaces()
{
    ifaddrs* list = nullptr;
    // When the interfaces cannot be listed, the answer is the strict one: LoopbackAddress then
    // accepts loopback addresses alone.
    if (getifaddrs(&list) != 0)
        return false;
    bool only = true;
    for (const ifaddrs* i = list; i; i = i->ifa_next)
        if (!(i->ifa_flags & IFF_LOOPBACK))
            only = false;
    freeifaddrs(list);
    return only;
}

// Every socket that OpenSocket makes gets its address here, so this check covers the telnet, HTTP
// and DNS listeners alike. It throws invalid_argument for an address it refuses.
sockaddr_in LoopbackAddress(const std::string& address, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    // inet_pton takes dotted numbers and no host names, so "localhost" is refused too.
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1)
        throw std::invalid_argument("routersim: not an IPv4 address: " + address);
    // only loopback: the simulator is never reachable from outside
    if ((ntohl(a.sin_addr.s_addr) >> 24) != 127 && !OnlyLoopbackInterfaces())
        throw std::invalid_argument("routersim: not a loopback address: " + address);
    return a;
}

// Returns a socket the caller owns and must close. With port 0 the system picks a free port, and
// *bound receives the one in use. On failure it throws and leaves no socket open.
int OpenSocket(int type, const std::string& address, uint16_t port, uint16_t* bound)
{
    sockaddr_in a = LoopbackAddress(address, port);
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error(std::string("routersim: socket: ") + std::strerror(errno));
    int one = 1;
    // Lets a listener bind a port again at once although old connections on it are still in
    // TIME_WAIT, as happens when simulators are started one after another.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // A datagram socket is bound but does not listen.
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || (type == SOCK_STREAM && listen(fd, 16) != 0)) {
        // Saved first because close may change errno before the message is built.
        int e = errno;
        close(fd);
        throw std::runtime_error("routersim: cannot listen on " + address + ":" + std::to_string(port) + ": " +
                                 std::strerror(e));
    }
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *bound = ntohs(a.sin_port);
    return fd;
}

// Waits for fd to be readable; false on stop or time-out.
bool WaitReadable(int fd, int stopFd, int timeoutMs)
{
    pollfd p[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    while (true) {
        int r = poll(p, 2, timeoutMs);
        // A signal is no time-out: the wait starts over, with the full time again.
        if (r < 0 && errno == EINTR) continue;
        // Stop wins over waiting data. An error or hang-up on fd also counts as readable, and the
        // read that follows reports it. A time-out of -1 waits without limit.
        return r > 0 && !p[1].revents && p[0].revents;
    }
}

// Decodes "%41" to "A". A "%" without two hex digits after it stays as it is, and "+" is not
// turned into a space. The digits are checked before stoi, so it cannot throw here.
std::string UrlDecode(const std::string& s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            r += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            r += s[i];
        }
    }
    return r;
}

// Text as a page shows it: "<", ">", "&" and '"' as character references.
std::string HtmlEscape(const std::string& s)
{
    std::string r;
    for (char c : s) {
        if (c == '<') r += "&lt;";
        else if (c == '>') r += "&gt;";
        else if (c == '&') r += "&amp;";
        else if (c == '"') r += "&quot;";
        else r += c;
    }
    return r;
}

} // namespace

// ---- Impl ----

Simulator::Impl::Impl(Simulator& s, Profile p) : sim(s), profile(std::move(p))
{
    // Stop writes to this once and the threads here poll it without reading it, so it stays
    // readable and wakes every waiter, including one that starts to wait later.
    stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    vtyBusy.assign(5, false);
    log = profile.log;
    channels = profile.channels;
    for (const auto& i : profile.interfaces) {
        if (i.name.rfind("BRI", 0) != 0) continue;
        // Gives both channels of a BRI interface a state, keeping the one the profile sets.
        for (const char* ch : {":1", ":2"})
            if (!channels.count(i.name + ch)) channels[i.name + ch] = "idle";
    }
    // A factory-fresh router starts with no stored configuration. Otherwise startup must be filled
    // before Boot runs.
    if (!profile.factoryFresh) {
        if (!profile.startupConfig.empty()) {
            startup = profile.startupConfig;
        } else {
            // Without a configuration in the profile, one is built from the factory one: the HTTP
            // server off, the host name set, and the passwords stored in the form PasswordHash
            // gives.
            Config c = FactoryConfig();
            c.Apply("", "no ip http server");
            c.Apply("", "hostname " + profile.hostname);
            if (!profile.enablePassword.empty()) c.Apply("", "enable secret 5 " + PasswordHash(profile.enablePassword));
            if (!profile.loginUser.empty())
                c.Apply("", "username " + profile.loginUser + " password 7 " + PasswordHash(profile.loginPassword));
            startup = c.Lines();
        }
        hasStartup = true;
        // The five vty lines need no login when the profile has neither a user nor a login
        // password.
        savedVtyNoLogin.assign(5, profile.loginUser.empty() && profile.loginPassword.empty());
    }
    Boot();
    // Set after Boot so that the profile's uptime and restart reason stand for this first start;
    // BootAgain puts in its own reason the same way.
    uptime = profile.uptimeMinutes;
    returnedBy = profile.restartReason;
    BuildCommands();
}

// By now Simulator's destructor has run Stop, which joins the threads that poll this descriptor.
Simulator::Impl::~Impl()
{
    if (stopFd >= 0) close(stopFd);
}

// Starts a reload on a thread of its own and returns without waiting for it. While one is running,
// a further call does nothing and is not counted.
void Simulator::Impl::StartReload()
{
    std::thread old;
    {
        std::lock_guard<std::mutex> g(mu);
        if (reloading || stopping) return;
        reloading = true;
        ++reloads;
        // An earlier reload's thread may still be joinable, and assigning over a joinable
        // std::thread ends the program. It is moved out here and joined below, after mu is
        // released, because a thread that needs mu could otherwise not finish.
        old = std::move(reloadThread);
        reloadThread = std::thread([this] {
            auto wait = std::chrono::duration<double>(profile.reloadSeconds * profile.timeScale);
            std::unique_lock<std::mutex> l(mu);
            if (profile.reloadSeconds < 0)   // a router that never comes back
                cv.wait(l, [this] { return stopping.load(); });
            else
                cv.wait_for(l, wait, [this] { return stopping.load(); });
            // The wait ended because the simulator stops: no boot follows, and reloading stays
            // set.
            if (stopping) return;
            // DropAll takes sessMu and BootAgain takes mu, so the lock must be given up before
            // them.
            l.unlock();
            // Telnet sessions are cut; the console keeps its session and is signalled after the
            // boot.
            DropAll(false);
            BootAgain("reload");
            l.lock();
            reloading = false;
            l.unlock();
            std::lock_guard<std::mutex> s(sessMu);
            if (console) console->Signal(2);
        });
    }
    if (old.joinable()) old.join();
}

// Just signals the sessions; their threads end by themselves and are joined later by ReapSessions,
// Restart or Stop.
void Simulator::Impl::DropAll(bool withConsole)
{
    std::lock_guard<std::mutex> g(sessMu);
    for (auto& s : sessions)
        if (!s->done) s->Signal(1);
    if (withConsole && console) console->Signal(1);
}

// Takes finished sessions off the list under sessMu but joins them after releasing it, so that a
// thread slow to end does not block others that need the list.
void Simulator::Impl::ReapSessions()
{
    std::vector<std::shared_ptr<Session>> finished;
    {
        std::lock_guard<std::mutex> g(sessMu);
        for (auto it = sessions.begin(); it != sessions.end();) {
            if ((*it)->done) {
                finished.push_back(*it);
                it = sessions.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& s : finished)
        if (s->thread.joinable()) s->thread.join();
}

// ---- HTTP ----

std::string Simulator::Impl::HttpApply(const std::string& rawPath, int* status)
{
    // The caller holds mu throughout, since the pages read and change the running configuration
    // directly.
    std::string path = rawPath;
    while (!path.empty() && path[0] == '/') path.erase(0, 1);
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t e = path.find('/', start);
        // The path is split before it is decoded, so a "%2F" stays inside its word.
        // "exec/-/show/version/CR" gives five parts, and a trailing slash gives an empty last one.
        parts.push_back(UrlDecode(path.substr(start, e == std::string::npos ? std::string::npos : e - start)));
        if (e == std::string::npos) break;
        start = e + 1;
    }
    // A missing part reads as empty, so the tests below need no bounds checks of their own.
    auto lower = [&](size_t i) { return i < parts.size() ? Lower(parts[i]) : std::string(); };
    *status = 200;
    std::string host = Hostname();
    std::string head = "<HTML><HEAD><TITLE>" + host + " /" + path + "</TITLE></HEAD><BODY><H1>" + host +
                       "</H1><PRE><HR>\n";
    std::string tail = "<HR>\ncommand completed.\n</PRE></BODY></HTML>\n";
    // exec/-/show/version/CR: an exec command's output on a page of its own, as the console
    // prints it (the profile's reply first)
    if (parts.size() >= 4 && lower(0) == "exec" && lower(1) == "-" && lower(parts.size() - 1) == "cr") {
        // Drops "exec", "-" and the closing "CR". At least four parts were checked, so at least
        // one word is left.
        const std::vector<std::string> words(parts.begin() + 2, parts.end() - 1);
        std::string text;
        // A reply set in the profile serves whatever command it matches. Without one, "show
        // version" is the single command answered, abbreviations that WordMatches takes included.
        if (!OverrideHeld(Join(words), &text)) {
            if (words.size() != 2 || !WordMatches(words[0], "show") || !WordMatches(words[1], "version")) {
                *status = 404;
                return "<HTML><BODY>Not found</BODY></HTML>\n";
            }
            text = VersionText();
        }
        return head + "Command base-URL was: /exec/-\nComplete URL was: /" + HtmlEscape(path) + "\n" +
               "Command was: " + HtmlEscape(Join(words)) + "\n<HR>\n" + HtmlEscape(text) + tail;
    }
    // configure/-/line/vty/0/CR: the page that names the vty's absolute line
    if (parts.size() == 6 && lower(0) == "configure" && lower(1) == "-" && lower(2) == "line" && lower(3) == "vty" &&
        lower(5) == "cr") {
        int n = profile.firstVtyLine;
        try {
            n += std::stoi(parts[4]);
        } catch (const std::exception&) {
            *status = 400;
            return "<HTML><BODY>Bad line number</BODY></HTML>\n";
        }
        std::string num = std::to_string(n);
        return head + "Command base-URL was: /configure/-/line/vty/" + parts[4] + "\n" + "<A HREF=/line/" + num +
               "/-/>line " + num + "</A>\n" + tail;
    }
    // line/N/-/no/login/CR
    if (parts.size() == 6 && lower(0) == "line" && lower(2) == "-" && lower(3) == "no" && lower(4) == "login" &&
        lower(5) == "cr") {
        int n;
        try {
            n = std::stoi(parts[1]) - profile.firstVtyLine;
        } catch (const std::exception&) {
            n = -1;
        }
        if (n < 0 || n >= static_cast<int>(vtyNoLogin.size())) {
            *status = 404;
            return "<HTML><BODY>No such line</BODY></HTML>\n";
        }
        vtyNoLogin[n] = true;
        running.Apply("line vty 0 4", "no login");
        modified = true;
        return head + tail;
    }
    // configure/-/enable/secret/S/CR
    if (parts.size() == 6 && lower(0) == "configure" && lower(1) == "-" && lower(2) == "enable" &&
        lower(3) == "secret" && lower(5) == "cr" && !parts[4].empty()) {
        // The plain enable password is removed so that the new secret is the one left in the
        // configuration.
        running.Apply("", "no enable password");
        running.Apply("", "enable secret 5 " + PasswordHash(parts[4]));
        modified = true;
        return head + tail;
    }
    *status = 404;
    return "<HTML><BODY>Not found</BODY></HTML>\n";
}

// Serves one request and leaves closing the socket to the caller. Every early return simply ends
// the connection with no answer.
void Simulator::Impl::HttpConnection(int fd)
{
    std::string req;
    char buf[2048];
    // read up to the end of the headers (lines may end in "\r\r\n")
    while (req.size() < 16384) {
        size_t end = std::string::npos;
        // Looks for a line end, then any number of "\r", then another "\n". So "\n\n", "\r\n\r\n"
        // and "\r\r\n\r\r\n" all end the headers. The search restarts from the beginning after
        // each read, since an end may be split across two.
        for (size_t i = 0; i + 1 < req.size() && end == std::string::npos; ++i) {
            if (req[i] != '\n') continue;
            size_t j = i + 1;
            while (j < req.size() && req[j] == '\r') ++j;
            if (j < req.size() && req[j] == '\n') end = j;
        }
        if (end != std::string::npos) break;
        // Three seconds without data, or a stop, ends the connection.
        if (!WaitReadable(fd, stopFd, 3000)) return;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        req.append(buf, static_cast<size_t>(n));
    }
    std::vector<std::string> first = Split(req.substr(0, req.find('\n')));
    int status = 400;
    std::string body = "<HTML><BODY>Bad request</BODY></HTML>\n";
    bool serve;
    {
        std::lock_guard<std::mutex> g(mu);
        serve = !reloading && running.Has("", "ip http server");
    }
    if (!serve) return;   // server off: the connection just closes
    // A first line with fewer than two words keeps the 400 set above; a method other than GET gets
    // 501.
    if (first.size() >= 2 && first[0] == "GET") {
        std::unique_lock<std::mutex> g(mu);
        // Leading slashes are removed before comparing, so the prefixes for holding and refusing
        // are given without one.
        std::string path = first[1];
        while (!path.empty() && path[0] == '/') path.erase(0, 1);
        if (httpHold && path.rfind(httpHoldAt, 0) == 0) {
            httpHold = false;
            // Waits for ReleaseHeld or Stop. mu is free meanwhile and held again afterwards, so
            // the lock still covers the code below.
            HoldNow(g);
            if (stopping) return;
        }
        // Recorded after a hold but before the refusal test, so a refused request is listed while
        // one still held is not. The path is kept as it was sent.
        httpRequests.push_back(first[1]);
        // A refusal skips HttpApply, so the configuration does not change. Status 0 means no
        // refusal is set.
        if (httpRefuseStatus != 0 && path.rfind(httpRefusePrefix, 0) == 0) {
            status = httpRefuseStatus;
            body = "<HTML><BODY>Refused</BODY></HTML>\n";
        } else {
            body = HttpApply(first[1], &status);
        }
    } else if (first.size() >= 2) {
        status = 501;
        body = "<HTML><BODY>Not implemented</BODY></HTML>\n";
    }
    const char* reason = status == 200   ? "OK"
                         : status == 404 ? "Not Found"
                         : status == 403 ? "Forbidden"
                         : status == 500 ? "Internal Server Error"
                         : status == 501 ? "Not Implemented"
                                         : "Bad Request";
    std::string resp = "HTTP/1.0 " + std::to_string(status) + " " + reason +
                       "\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body;
    size_t done = 0;
    // send may take just part of the response, so the rest is sent in further rounds. MSG_NOSIGNAL
    // turns a client that has gone into an error return; without it SIGPIPE could end the process.
    while (done < resp.size()) {
        ssize_t n = send(fd, resp.data() + done, resp.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// ---- DNS ----

void Simulator::Impl::DnsAnswer(int fd)
{
    unsigned char q[512];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(fd, q, sizeof q, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 12) return;   // too short for a header: ignored
    if (q[2] & 0x80) return;   // a response, not a query
    int qd = (q[4] << 8) | q[5];
    if (qd < 1) return;
    std::string name;
    size_t p = 12;
    // The name is a row of labels, each a length byte and its text, up to a zero byte: 3 "foo" 3
    // "bar" 0 becomes "foo.bar".
    while (p < static_cast<size_t>(n) && q[p] != 0) {
        size_t l = q[p];
        if (l >= 64 || p + 1 + l > static_cast<size_t>(n)) return;   // malformed or compressed: ignored
        if (!name.empty()) name += '.';
        name.append(reinterpret_cast<const char*>(q + p + 1), l);
        p += 1 + l;
    }
    // After the name come its zero byte, two bytes of type and two of class: five in all. This
    // also catches a name that ran to the end of the packet without a zero byte.
    if (p + 5 > static_cast<size_t>(n)) return;
    size_t qend = p + 5;
    int qtype = (q[p + 1] << 8) | q[p + 2];
    bool answer;
    std::string addr;
    {
        std::unique_lock<std::mutex> g(mu);
        // Counted before the next test, so queries that get no answer are counted too.
        ++dnsQueries;
        if (reloading || !fresh) return;   // only a factory-fresh router answers
        // Another name, or a query for something other than an IPv4 address, gets a name error and
        // not silence.
        answer = Lower(name) == Lower(profile.discoveryHost) && qtype == 1;
        // Copied under the lock and before a hold, so an address change during the hold does not
        // affect this answer.
        addr = profile.routerAddress;
        if (answer && dnsHold) {
            dnsHold = false;
            HoldNow(g);
            if (stopping) return;
        }
    }
    // the answer to the query, naming the given address
    auto reply = [&](const std::string& named, bool sameId) {
        // Copies the header and the first question and cuts off whatever followed. The counts
        // below are set to match, with one question whatever the query said.
        std::string r(reinterpret_cast<const char*>(q), qend);
        // Flipping some bits of the low byte makes the ID differ from the query's whatever it was.
        if (!sameId) r[1] = static_cast<char>(r[1] ^ 0x55);
        r[2] = static_cast<char>(0x84 | (q[2] & 0x01));   // response, authoritative, RD copied
        r[3] = static_cast<char>(answer ? 0x00 : 0x03);     // no error / name error
        r[4] = 0;
        r[5] = 1;
        r[6] = 0;
        r[7] = answer ? 1 : 0;
        for (int i = 8; i < 12; ++i) r[i] = 0;
        if (answer) {
            in_addr a{};
            inet_pton(AF_INET, named.c_str(), &a);
            const unsigned char rr[] = {0xc0, 0x0c, 0, 1, 0, 1, 0, 0, 0x0e, 0x10, 0, 4};
            r.append(reinterpret_cast<const char*>(rr), sizeof rr);
            // The address is already in network byte order, so its four bytes go in unchanged.
            r.append(reinterpret_cast<const char*>(&a.s_addr), 4);
        }
        return r;
    };
    // Read once, so a change made while this query is answered cannot mix two faults.
    const auto fault = static_cast<Simulator::DnsFault>(dnsFault.load());
    if (fault == Simulator::DnsFault::WrongId || fault == Simulator::DnsFault::ForeignAddress) {
        // The two faults are opposites: ForeignAddress keeps the right ID with a wrong address,
        // WrongId keeps the right address with a wrong ID.
        const std::string r = reply(fault == Simulator::DnsFault::ForeignAddress ? "127.0.0.9" : addr,
                                    fault != Simulator::DnsFault::WrongId);
        sendto(fd, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    } else if (fault == Simulator::DnsFault::OtherSender) {
        // the same answer from another host's address, on the same port
        sockaddr_in mine{};
        socklen_t mineLen = sizeof mine;
        // The port is read from the socket itself, because the listener may have been given
        // whichever port was free.
        getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &mineLen);
        const int other = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = mine.sin_port;
        inet_pton(AF_INET, "127.0.0.2", &at.sin_addr);
        // If that address cannot be bound, the false answer is left out and the rest goes on.
        if (other >= 0 && bind(other, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
            const std::string r = reply(addr, true);
            sendto(other, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
        if (other >= 0) close(other);
    }
    // With dnsGenuineToo the correct answer follows the false one, so the client sees the false
    // one sent first.
    if (fault == Simulator::DnsFault::None || dnsGenuineToo) {
        const std::string r = reply(addr, true);
        sendto(fd, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
}

// ---- Simulator ----

Simulator::Simulator(Profile p) : impl_(std::make_unique<Impl>(*this, std::move(p))) {}

// Stop joins the threads while Impl still exists; they use it until they end.
Simulator::~Simulator() { Stop(); }

// Returns the port in use, which matters when port is 0. The exceptions of OpenSocket pass through
// to the caller.
uint16_t Simulator::StartTelnet(const std::string& address, uint16_t port)
{
    uint16_t bound = 0;
    int fd = OpenSocket(SOCK_STREAM, address, port, &bound);
    impl_->ListenTelnet(fd, address, bound);
    return bound;
}

// Takes sessMu itself, so the caller must not hold it. A descriptor not in the list counts as not
// retired.
bool Simulator::Impl::Retired(int fd)
{
    std::lock_guard<std::mutex> g(sessMu);
    for (const auto& l : telnetListeners)
        if (l.fd == fd)
            return l.retired;
    return false;
}

// Moves the telnet listeners from one address to another, keeping their ports. An empty new
// address just closes the old one. It blocks for the move time and takes sessMu and mu in turn, so
// it must be called with neither held.
void Simulator::Impl::MoveAddress(const std::string& from, const std::string& to)
{
    std::vector<uint16_t> ports;
    {
        std::lock_guard<std::mutex> g(sessMu);
        for (auto& l : telnetListeners)
            if (!l.retired && l.address == from) {
                l.retired = true;
                ports.push_back(l.port);
                // The descriptor is not closed here: the listener's thread may still be polling
                // it, and a closed number could be given to another file. That thread closes it
                // once it finds its entry retired.
                shutdown(l.fd, SHUT_RDWR);   // no more connections there; its listener ends
            }
        // a session reached at the address the router gave up is cut off: nothing of it gets
        // through any more, either way, until the far end gives up
        for (auto& s : sessions)
            if (!s->done && s->local == from)
                s->stranded = true;
    }
    // With no telnet listener at the old address there is nothing to move, and the profile's
    // address stays as it is.
    if (ports.empty())
        return;
    double wait = 0;
    {
        std::lock_guard<std::mutex> g(mu);
        // From here on DnsAnswer names the new address.
        if (profile.routerAddress == from && !to.empty())
            profile.routerAddress = to;
        wait = profile.addressMoveSeconds * profile.timeScale;
    }
    if (to.empty())
        return;
    // a router takes its time to answer at the new address (the wait ends when the simulator stops)
    if (wait > 0) {
        // Polling the stop descriptor serves as a sleep that a stop cuts short.
        pollfd stop{stopFd, POLLIN, 0};
        if (poll(&stop, 1, static_cast<int>(wait * 1000)) > 0)
            return;
    }
    for (uint16_t port : ports) {
        try {
            uint16_t bound = 0;
            const int fd = OpenSocket(SOCK_STREAM, to, port, &bound);
            ListenTelnet(fd, to, bound);
        } catch (const std::exception&) {
            // an address this host cannot take: the router is out of reach there, as it would be
        }
    }
}

// Takes over fd: it is closed here when the simulator is stopping, and otherwise by the listener's
// thread or by Stop.
void Simulator::Impl::ListenTelnet(int fd, const std::string& address, uint16_t port)
{
    Impl* im = this;
    std::lock_guard<std::mutex> g(sessMu);
    // Tested under sessMu because Stop sets stopping before it empties the lists under the same
    // lock. A listener is thus either added in time for Stop to join it or not started.
    if (stopping) {
        close(fd);
        return;
    }
    listenFds.push_back(fd);
    telnetListeners.push_back({fd, address, port, false});
    listeners.emplace_back([im, fd] {
        while (true) {
            pollfd p[2] = {{fd, POLLIN, 0}, {im->stopFd, POLLIN, 0}};
            // Wakes at least every 200 ms, so a retired address is noticed even when the shutdown
            // wakes nobody.
            const int r = poll(p, 2, 200);
            if (r < 0 && errno != EINTR)
                break;
            if (p[1].revents)
                break;
            if (im->Retired(fd)) {
                // the address is given up: the socket goes now (unless Stop has taken it already)
                std::lock_guard<std::mutex> g(im->sessMu);
                auto at = std::find(im->listenFds.begin(), im->listenFds.end(), fd);
                // Whoever takes the descriptor out of listenFds closes it. If Stop has swapped the
                // list away, this thread leaves it alone, so it is not closed twice.
                if (at != im->listenFds.end()) {
                    im->listenFds.erase(at);
                    auto& all = im->telnetListeners;
                    all.erase(std::remove_if(all.begin(), all.end(), [fd](const auto& l) { return l.fd == fd; }),
                              all.end());
                    close(fd);
                }
                break;
            }
            if (r <= 0 || !p[0].revents)
                continue;
            sockaddr_in local{};
            socklen_t localLen = sizeof local;
            int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) {
                if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED)
                    WaitReadable(im->stopFd, im->stopFd, 50);   // out of descriptors: no busy loop
                continue;
            }
            char text[INET_ADDRSTRLEN] = "";
            // Records the address the client reached, which MoveAddress compares to find the
            // sessions to strand.
            if (getsockname(c, reinterpret_cast<sockaddr*>(&local), &localLen) == 0)
                inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
            im->ReapSessions();
            // A negative line number means refusal: the connection is accepted and closed at once.
            // Such connections do not count in connections.
            int vty = im->Reloading() || im->stopping ? -1 : im->TakeVty();
            if (vty < 0) {   // rebooting or every line busy: refused
                close(c);
                continue;
            }
            int one = 1;
            // Sends small pieces, such as echoed characters, at once without gathering them into
            // larger packets.
            setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            {
                std::unique_lock<std::mutex> l(im->mu);
                ++im->connections;
                if (im->connectionHold) {
                    im->connectionHold = false;
                    // Blocks this listener's thread, so further connections to the same listener
                    // wait as well until the hold is released.
                    im->HoldNow(l);
                }
            }
            auto s = std::make_shared<Session>(*im, c, true, vty);
            s->local = text;
            {
                // Stop takes the sessions it ends under sessMu once stopping is set: one added
                // after that would outlive it, so a connection taken meanwhile is not served
                std::lock_guard<std::mutex> l(im->sessMu);
                if (!im->stopping) {
                    s->thread = std::thread(&Session::Run, s.get());
                    im->sessions.push_back(std::move(s));
                    continue;
                }
            }
            // Reached when the simulator began to stop meanwhile: the session was not started, so
            // its socket and its line are given back here.
            close(c);
            im->FreeVty(vty);
        }
    });
}

// Opens a pseudo-terminal and returns the name of its slave side for a client to open. There is
// one console per simulator; a second call throws.
std::string Simulator::StartConsole()
{
    Impl* im = impl_.get();
    std::lock_guard<std::mutex> g(im->sessMu);
    if (im->console) throw std::runtime_error("routersim: the console is already open");
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        if (master >= 0) close(master);
        throw std::runtime_error(std::string("routersim: no pseudo-terminal: ") + std::strerror(errno));
    }
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) {
        close(master);
        throw std::runtime_error("routersim: ptsname failed");
    }
    // our own slave handle keeps the master from seeing a hang-up between clients
    int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        close(master);
        throw std::runtime_error(std::string("routersim: cannot open ") + name);
    }
    termios t{};
    if (tcgetattr(slave, &t) == 0) {
        // Raw mode keeps the terminal itself from echoing or changing line ends; what the client
        // sees is what the session writes.
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    im->consoleSlave = slave;
    {
        // mu is taken inside sessMu here. Code that holds mu must therefore not wait for sessMu,
        // or the two could block each other.
        std::lock_guard<std::mutex> l(im->mu);
        ++im->connections;
    }
    // A vty of -1 marks the console, as LoggingSynchronous expects.
    im->console = std::make_shared<Session>(*im, master, false, -1);
    im->console->thread = std::thread(&Session::Run, im->console.get());
    // Listed with the listeners' sockets so that Stop closes it, after the console's thread has
    // ended.
    im->listenFds.push_back(master);
    return name;
}

// Requests are served one after another on the listener's thread, so one that is held or slow
// delays the next. The returned port is the one in use.
uint16_t Simulator::StartHttp(const std::string& address, uint16_t port)
{
    uint16_t bound = 0;
    int fd = OpenSocket(SOCK_STREAM, address, port, &bound);
    Impl* im = impl_.get();
    std::lock_guard<std::mutex> g(im->sessMu);
    im->listenFds.push_back(fd);
    im->listeners.emplace_back([im, fd] {
        while (WaitReadable(fd, im->stopFd, -1)) {
            int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) {
                if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) WaitReadable(im->stopFd, im->stopFd, 50);
                continue;
            }
            im->HttpConnection(c);
            shutdown(c, SHUT_RDWR);
            close(c);
        }
    });
    return bound;
}

uint16_t Simulator::StartDns(const std::string& address, uint16_t port)
{
    uint16_t bound = 0;
    int fd = OpenSocket(SOCK_DGRAM, address, port, &bound);
    Impl* im = impl_.get();
    std::lock_guard<std::mutex> g(im->sessMu);
    im->listenFds.push_back(fd);
    im->listeners.emplace_back([im, fd] {
        while (WaitReadable(fd, im->stopFd, -1)) im->DnsAnswer(fd);
    });
    return bound;
}

// Ends everything in a fixed order: set the flag, wake the waiters, join the reload, then the
// listeners, then the sessions, and close the descriptors last. It may be called again, as the
// destructor does: the lists are empty by then.
void Simulator::Stop()
{
    Impl* im = impl_.get();
    if (!im) return;
    {
        std::lock_guard<std::mutex> g(im->mu);
        // Set under mu so that a thread about to wait on cv either sees it or is already waiting
        // when notify_all comes.
        im->stopping = true;
    }
    uint64_t one = 1;
    if (write(im->stopFd, &one, sizeof one) < 0) { /* already signalled */ }
    im->cv.notify_all();
    std::thread reload;
    {
        std::lock_guard<std::mutex> g(im->mu);
        reload = std::move(im->reloadThread);
    }
    // The reload goes first because its boot may move an address and add a listener; the lists
    // below are taken once that can no longer happen.
    if (reload.joinable()) reload.join();
    std::vector<std::thread> listeners;
    std::vector<std::shared_ptr<Session>> sessions;
    std::shared_ptr<Session> console;
    std::vector<int> fds;
    {
        std::lock_guard<std::mutex> g(im->sessMu);
        listeners.swap(im->listeners);
        sessions.swap(im->sessions);
        console = std::move(im->console);
        fds.swap(im->listenFds);
    }
    for (auto& t : listeners) t.join();
    for (auto& s : sessions)
        if (s->thread.joinable()) s->thread.join();
    if (console && console->thread.joinable()) console->thread.join();
    // Closed after the joins, since until then a thread may still be polling them.
    for (int fd : fds) close(fd);
    if (im->consoleSlave >= 0) {
        close(im->consoleSlave);
        im->consoleSlave = -1;
    }
}

void Simulator::SetSilent(bool on) { impl_->silent = on; }
void Simulator::SetSilentLines(int count) { impl_->silentLines = count; }
// Unlike a reload, this signals the console as well.
void Simulator::DropLinks() { impl_->DropAll(true); }
void Simulator::SetRefusePassword(bool on) { impl_->refuse = on; }
void Simulator::SetAnswerDelayMs(int ms) { impl_->delayMs = ms < 0 ? 0 : ms; }
void Simulator::SetWriteDelayMs(int ms) { impl_->writeDelayMs = ms < 0 ? 0 : ms; }
// A negative value is kept as -1, apart from 0, which is a delay of no length; the two setters
// above turn negatives into 0.
void Simulator::SetLoginAnswerDelayMs(int ms) { impl_->loginDelayMs = ms < 0 ? -1 : ms; }
uint64_t Simulator::BytesSent() const { return impl_->bytesOut; }
uint64_t Simulator::BytesReceived() const { return impl_->bytesIn; }

void Simulator::SetDnsFault(DnsFault fault, bool genuineToo)
{
    impl_->dnsGenuineToo = genuineToo;
    impl_->dnsFault = static_cast<int>(fault);
}

// Refuses paths that start with the prefix, written without its leading slash. An empty prefix
// matches every path, and status 0 ends the refusals.
void Simulator::SetHttpRefusal(const std::string& pathPrefix, int status)
{
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->httpRefusePrefix = pathPrefix;
    impl_->httpRefuseStatus = status;
}

// Each getter returns a copy made under mu, so the caller can use it while the router's threads go
// on. The expression runs with mu held, so a function named there must not lock it.
#define ROUTERSIM_GET(type, name, expr)            \
    type Simulator::name() const                   \
    {                                              \
        std::lock_guard<std::mutex> g(impl_->mu);  \
        return impl_->expr;                        \
    }

ROUTERSIM_GET(std::vector<std::string>, ReceivedLines, received)
ROUTERSIM_GET(int, SaveCount, saves)
ROUTERSIM_GET(int, EraseCount, erases)
ROUTERSIM_GET(int, ReloadCount, reloads)
ROUTERSIM_GET(int, ConnectionCount, connections)
ROUTERSIM_GET(bool, Reloading, reloading)
ROUTERSIM_GET(std::vector<std::string>, HttpRequests, httpRequests)
ROUTERSIM_GET(int, DnsQueries, dnsQueries)
ROUTERSIM_GET(bool, EnablePasswordSet, EnableSet())
ROUTERSIM_GET(bool, FactoryFresh, fresh)
ROUTERSIM_GET(std::string, Hostname, Hostname())
ROUTERSIM_GET(Profile, GetProfile, profile)
ROUTERSIM_GET(std::string, RunningConfig, running.Text())

#undef ROUTERSIM_GET

std::string Simulator::StartupConfig() const
{
    std::lock_guard<std::mutex> g(impl_->mu);
    std::string t;
    for (const auto& l : impl_->startup) t += l + "\n";
    return t;
}

bool Simulator::VtyLoginRequired(int vty) const
{
    std::lock_guard<std::mutex> g(impl_->mu);
    // A line that does not exist is reported as needing a login.
    if (vty < 0 || vty >= static_cast<int>(impl_->vtyNoLogin.size())) return true;
    return !impl_->vtyNoLogin[vty];
}

bool Simulator::CheckEnablePassword(const std::string& password) const
{
    std::lock_guard<std::mutex> g(impl_->mu);
    return impl_->EnableOk(password);
}

bool Simulator::CheckUserPassword(const std::string& user, const std::string& password) const
{
    return impl_->LocalUserOk(user, password);
}

void Simulator::ConfigLine(const std::string& section, const std::string& line) { impl_->ApplyConfig(section, line); }

void Simulator::SaveRunningConfig() { impl_->Save(); }

// Adds the channel if it is unknown. A state that Connected accepts makes IsdnPing use the channel
// without placing a call.
void Simulator::SetChannelState(const std::string& channel, const std::string& state)
{
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->channels[channel] = state;
}

// Goes into the stored log alone; RaiseLog is the call that also prints the message on the
// sessions.
void Simulator::AddLog(const std::string& line)
{
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->log.push_back(line);
}

// Holds one prefix at a time: a new call replaces it, an empty one clears it, and the first
// matching line uses it up.
void Simulator::DropAtCommand(const std::string& prefix)
{
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->dropAt = prefix;
}

// Refusals add up, unlike the single prefix above: two with the same prefix refuse two matching
// lines.
void Simulator::RefuseAtCommand(const std::string& prefix, const std::string& words)
{
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->refuseAt.emplace_back(prefix, words);
}

void Simulator::HoldAtCommand(const std::string& prefix)
{
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->holdAt = prefix;
}

void Simulator::HoldDnsAnswer()
{
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->dnsHold = true;
}

void Simulator::HoldAtHttp(const std::string& pathPrefix)
{
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->httpHoldAt = pathPrefix;
    impl_->httpHold = true;
}

void Simulator::HoldNextConnection()
{
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->connectionHold = true;
}

bool Simulator::Holding() const
{
    std::lock_guard<std::mutex> g(impl_->mu);
    return impl_->holding;
}

// Also clears holds that are armed but not yet reached, so nothing stops later because of them.
// The waiters are woken after mu is free.
void Simulator::ReleaseHeld()
{
    {
        std::lock_guard<std::mutex> g(impl_->mu);
        impl_->holdAt.clear();
        impl_->dnsHold = false;
        impl_->httpHold = false;
        impl_->connectionHold = false;
        impl_->holding = false;
    }
    impl_->cv.notify_all();
}

// The caller passes its lock on mu already taken. The wait releases it, so the rest of the router
// goes on, and takes it again before returning. A stop ends the wait too, so callers test stopping
// afterwards.
void Simulator::Impl::HoldNow(std::unique_lock<std::mutex>& l)
{
    holding = true;
    cv.wait(l, [this] { return !holding || stopping.load(); });
}

void Simulator::SwitchOffAndOn() { impl_->Restart("power-on"); }

void Simulator::RestartBy(const std::string& reason) { impl_->Restart(reason); }

// Unlike StartReload this runs on the caller's thread and returns when the router is back. It
// joins the telnet sessions, so it must not be called from one of their threads.
void Simulator::Impl::Restart(const std::string& reason)
{
    // every telnet session ends, the line it works on carried out, before the boot
    std::vector<std::shared_ptr<Session>> ending;
    {
        std::lock_guard<std::mutex> g(sessMu);
        // Taken off the list under the lock and joined without it, so that a session that needs
        // sessMu while ending can still get it.
        ending.swap(sessions);
    }
    for (auto& s : ending)
        if (!s->done) s->Signal(1);
    for (auto& s : ending)
        if (s->thread.joinable()) s->thread.join();
    BootAgain(reason);
    std::lock_guard<std::mutex> s(sessMu);
    if (console) console->Signal(2);
}

// Boots and then moves the listeners of each interface whose address changed. The two lists are
// compared position by position. An interface that comes back without an address has its listeners
// closed. mu is free again by then, as MoveAddress needs.
void Simulator::Impl::BootAgain(const std::string& reason)
{
    std::vector<std::string> before, after;
    {
        std::lock_guard<std::mutex> g(mu);
        before = InterfaceAddresses();
        Boot();
        returnedBy = reason;
        after = InterfaceAddresses();
    }
    // back with its stored configuration: reached at the addresses it holds now
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (!before[i].empty() && before[i] != after[i])
            MoveAddress(before[i], after[i]);
}

void Simulator::FaultAtLine(int count, LineFault fault)
{
    std::lock_guard<std::mutex> g(impl_->mu);
    // Stored as an index into the lines received: after 7 lines, a count of 1 gives 7, the next
    // one to arrive. A count below 1 gives -1 and switches the fault off.
    impl_->faultLine = count < 1 ? -1 : static_cast<long>(impl_->received.size()) + count - 1;
    impl_->faultKind = fault;
}

void Simulator::Impl::WaitIfHeld(const std::string& line)
{
    std::unique_lock<std::mutex> l(mu);
    if (holdAt.empty() || line.compare(0, holdAt.size(), holdAt) != 0)
        return;
    // Cleared before waiting, so one line is held and those after it pass.
    holdAt.clear();
    holding = true;
    cv.wait(l, [this] { return !holding || stopping.load(); });
}

// The earliest armed entry whose prefix fits is used and removed. Letter case counts in the
// comparison.
bool Simulator::Impl::TakeRefuseAt(const std::string& line, std::string* words)
{
    std::lock_guard<std::mutex> g(mu);
    for (auto at = refuseAt.begin(); at != refuseAt.end(); ++at) {
        if (line.compare(0, at->first.size(), at->first) != 0)
            continue;
        *words = at->second;
        refuseAt.erase(at);
        return true;
    }
    return false;
}

bool Simulator::Impl::TakeDropAt(const std::string& line)
{
    std::lock_guard<std::mutex> g(mu);
    if (dropAt.empty() || line.compare(0, dropAt.size(), dropAt) != 0)
        return false;
    dropAt.clear();
    return true;
}

// The name must match the profile's exactly; false means no interface has it. A status other than
// "up" also stops the moving counters of "show interfaces".
bool Simulator::SetInterfaceState(const std::string& name, const std::string& status, const std::string& protocol)
{
    std::lock_guard<std::mutex> g(impl_->mu);
    for (auto& i : impl_->profile.interfaces) {
        if (i.name == name) {
            i.status = status;
            i.protocol = protocol;
            return true;
        }
    }
    return false;
}

bool Simulator::SetInterfaceRates(const std::string& name, long inputBits, long outputBits)
{
    std::lock_guard<std::mutex> g(impl_->mu);
    for (auto& i : impl_->profile.interfaces) {
        if (i.name == name) {
            i.inputRate = inputBits;
            i.outputRate = outputBits;
            return true;
        }
    }
    return false;
}

// IsdnPing reads this as layer 1 being up; without it only a basic-net3 line places calls.
void Simulator::SetIsdnActive(bool active)
{
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->profile.isdnActive = active;
}

// Counts telnet sessions; the console is kept apart and not included. A session that is done but
// not yet reaped is left out.
int Simulator::OpenSessions() const
{
    std::lock_guard<std::mutex> g(impl_->sessMu);
    return static_cast<int>(std::count_if(impl_->sessions.begin(), impl_->sessions.end(),
                                          [](const std::shared_ptr<Session>& s) { return !s->done; }));
}

} // namespace routersim
