// Profiles, show outputs for the parsers, and the DNS and HTTP of a factory-fresh router.
#include "Testing/RouterSim.h"
#include "SimClient.h"

#include <arpa/inet.h>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <thread>
#include <chrono>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

using routersim::Profile;
using routersim::Simulator;
using simtest::Client;

namespace {

// Checks the simulator through the same doors its clients use: profile files, telnet sessions, DNS
// datagrams, HTTP requests and the program's command line. Helpers each make one complete exchange
// (Ask a datagram, Get a page, Show a command in a session of its own), and the tests compare the
// replies with what the Simulator reports about its state. The order of exchanges matters, because
// they change the router: a version reading moves the uptime on, an HTTP request can open a vty
// line, and only a saved configuration outlasts a restart.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Holds a profile text in a file of its own under /tmp for as long as the object lives. The
// destructor removes the file, so the object has to stay in scope until LoadProfile has read the
// path.
class TempFile {
public:
    explicit TempFile(const std::string& text)
    {
        // mkstemp replaces the X's in place, so the name has to be a writable array, and it is
        // copied to path only after the call.
        char name[] = "/tmp/routersim-profile-XXXXXX";
        int fd = mkstemp(name);
        path = name;
        if (fd >= 0) {
            if (write(fd, text.data(), text.size()) < 0) path.clear();
            close(fd);
        }
    }
    ~TempFile() { unlink(path.c_str()); }
    std::string path;
};

// The discovery query: id 12, one question, labels, type 1, class 1.
std::string Query(const std::string& name, uint16_t id = 12)
{
    std::string q;
    // High byte first, as DNS wants it: id 12 becomes 00 0c.
    q += static_cast<char>(id >> 8);
    q += static_cast<char>(id & 0xff);
    // The length is given because the literal holds zero bytes; without it the string would end
    // before the first one. After the id come two bytes of flags, a question count of 1 and three
    // counts of 0, which completes the 12-byte header.
    q += std::string("\0\0\0\1\0\0\0\0\0\0", 10);
    size_t start = 0;
    // Cuts the name at its dots and puts each label's length in front of it. "new..router.test"
    // gives 3 new, 6 router, 4 test, which is 4 + 7 + 5 = 16 bytes; the empty piece between the
    // two dots is dropped, since a zero length would end the name early.
    while (start <= name.size()) {
        size_t dot = name.find('.', start);
        std::string label = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!label.empty()) {
            q += static_cast<char>(label.size());
            q += label;
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // The zero that ends the name, then type 1 and class 1 in two bytes each.
    q += std::string("\0\0\1\0\1", 5);
    return q;
}

// Sends one datagram and returns the answer, or "" when none came within the wait (by default a
// hang guard: an answer that comes ends it).
std::string Ask(uint16_t port, const std::string& datagram, int waitMs = Client::kGuardMs)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    std::string r;
    pollfd p{fd, POLLIN, 0};
    // poll returns 0 when the wait runs out, and r stays empty. Tests that expect silence pass a
    // short wait, because they sit through all of it.
    if (poll(&p, 1, waitMs) > 0) {
        char buf[512];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n > 0) r.assign(buf, static_cast<size_t>(n));
    }
    close(fd);
    return r;
}

// One GET with the set-up client's extra header; returns status line and body.
std::string Get(uint16_t port, const std::string& path)
{
    Client c = Client::Telnet(port);   // plain TCP: no telnet commands come from an HTTP server
    // The path goes out exactly as given, with or without a leading slash. The doubled carriage
    // return belongs to the header being imitated, and the server has to cope with it.
    c.Send("GET " + path + " HTTP/1.0\r\nAccept: text/*\r\r\n\r\n");
    // The server closes the connection after its reply, so the close marks the end of the page;
    // there is no need to look at a length.
    c.WaitClosed();
    return c.All();
}

// Runs one command at the privileged prompt in a new session. It needs a profile without passwords
// and with the host name Router, since it waits for just those prompts.
std::string Show(Simulator& sim, const std::string& command)
{
    Client c = Client::Telnet(sim.StartTelnet());
    c.ReadUntil("Router>");
    c.Send("enable\r\n" + command + "\r\n");
    // This prompt answers enable. The second read then starts at the echo of the command and ends
    // with the prompt after its output, so the result holds both.
    c.ReadUntil("Router#");
    return c.ReadUntil("Router#");
}

Profile NoLogin()
{
    Profile p;
    p.loginUser.clear();
    p.loginPassword.clear();
    p.enablePassword.clear();
    return p;
}

} // namespace

TEST(ProfileFile, ReadsKeysAndReportsBadLines)
{
    // The "\\n" in the show line reaches the file as a backslash and an n, which the loader turns
    // into a line break. In log_after only the "|" separates; the colons and the comma belong to
    // the message.
    TempFile f("# a branch router\n"
               "hostname = Branch\nmodel=WN-H 12\nversion=11.3(9)\nfactory_fresh=yes\n"
               "unsupported=pots\nunsupported=ip nat pool\n"
               "interface=Ethernet0|Lance|up|up|10.1.1.1|255.255.255.0\ninterface=BRI0\n"
               "channel=BRI0:1|data link layer up\nneighbor=Core|10.1.1.9|WN-T\n"
               "show=show ip redirect|line one\\nline two\nreload_seconds=90\ntime_scale=0.001\nbaud=9600\n"
               "log_monitor=yes\nlog_after=interface|%LINK-3-UPDOWN: Interface BRI0:1, changed state to up\n"
               "prompt_name_length=20\n"
               "uptime_minutes=61\nuptime_step_minutes=0\nrestart_reason=reload\nversion_notice=one\n"
               "version_notice=two\n");
    Profile p = routersim::LoadProfile(f.path);
    EXPECT_EQ(p.hostname, "Branch");
    EXPECT_EQ(p.model, "WN-H 12");
    EXPECT_EQ(p.version, "11.3(9)");
    EXPECT_TRUE(p.factoryFresh);
    // A repeated key adds to the set, so the later "unsupported" line does not displace the
    // earlier one.
    EXPECT_EQ(p.unsupported.count("ip nat pool"), 1u);
    ASSERT_EQ(p.interfaces.size(), 2u);   // the file's interfaces replace the defaults
    EXPECT_EQ(p.interfaces[0].address, "10.1.1.1");
    EXPECT_EQ(p.interfaces[1].name, "BRI0");
    EXPECT_EQ(p.channels["BRI0:1"], "data link layer up");
    ASSERT_EQ(p.neighbors.size(), 1u);
    EXPECT_EQ(p.showOutputs["show ip redirect"], "line one\nline two");
    EXPECT_DOUBLE_EQ(p.reloadSeconds, 90);
    EXPECT_EQ(p.baud, 9600u);
    EXPECT_TRUE(p.logToMonitor);
    ASSERT_EQ(p.logAfter.size(), 1u);
    EXPECT_EQ(p.logAfter[0].first, "interface");
    EXPECT_EQ(p.logAfter[0].second, "%LINK-3-UPDOWN: Interface BRI0:1, changed state to up");
    EXPECT_EQ(p.promptNameLength, 20u);
    EXPECT_EQ(p.uptimeMinutes, 61);
    EXPECT_EQ(p.uptimeStepMinutes, 0);
    EXPECT_EQ(p.restartReason, "reload");
    EXPECT_EQ(p.versionNotice, (std::vector<std::string>{"one", "two"}));

    struct Bad {
        std::string text, message;
    } bad[] = {{"hostname Router\n", ":1: expected key=value"},
               {"\n\ncolour=blue\n", ":3: unknown key colour"},
               {"reload_seconds=soon\n", "not a number"},
               {"factory_fresh=perhaps\n", "not a yes/no value"},
               {"neighbor=a|b\n", "neighbor="},
               {"baud=fast\n", "not a number"},
               {"baud=-300\n", "not a line speed"},
               {"log_after=interface\n", "log_after=PREFIX|MESSAGE"},
               {"prompt_name_length=2.5\n", "not a length"}};
    for (const auto& b : bad) {
        TempFile t(b.text);
        try {
            routersim::LoadProfile(t.path);
            // Reached only if the bad text was accepted; an exception of another type than
            // runtime_error would fail the test too.
            ADD_FAILURE() << b.text;
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(Has(e.what(), b.message)) << e.what();
        }
    }
    EXPECT_THROW(routersim::LoadProfile("/nonexistent/routersim.profile"), std::runtime_error);
}

TEST(ShowOutputs, HoldWhatTheParsersSearchFor)
{
    Profile p = NoLogin();
    p.model = "HN-C";
    // Added to the default interfaces, not in place of them: with Ethernet0 and BRI0 already
    // there, show version has to count 2 of each kind.
    p.interfaces.push_back({"Ethernet1", "Lance", "down", "down", "", ""});
    p.interfaces.push_back({"BRI1", "", "up", "up", "", ""});
    p.neighbors = {{"Core", "10.0.0.9", "WN-T"}, {"Edge", "bad", "WN-H"}};
    p.cpu5s = 12;
    p.cpu1m = 8;
    p.cpu5m = 5;
    p.log = {"%ISDN-6-DISCONNECT: Interface BRI0:1 disconnected, call lasted 5 seconds",
             "ISDN BR0: RX <- DISCONNECT pd = 8 callref = 0x81 Cause i = 0x8291 - User busy"};
    Simulator sim(p);
    // Only the second channel is raised, so the protocol listing has to show the two channels of
    // BRI0 in different states.
    sim.SetChannelState("BRI0:2", "data link layer up");

    std::string v = Show(sim, "show version");
    EXPECT_TRUE(Has(v, "Version 12.0(3),"));
    EXPECT_TRUE(Has(v, "Kolvex HN-C (68360) processor"));
    // The line break in front pins the number to the start of its line, so 12 would not pass for
    // 2.
    EXPECT_TRUE(Has(v, "\r\n2 Ethernet/IEEE 802.3 interface(s)\r\n"));
    EXPECT_TRUE(Has(v, "\r\n2 ISDN Basic Rate interface(s)\r\n"));

    // each BRI is listed with its two channels, in the order of the profile
    std::string prot = Show(sim, "show prot");
    size_t e0 = prot.find("Ethernet0 is up, line protocol is up"), s0 = prot.find("Serial0 is administratively down"),
           b0 = prot.find("BRI0 is up"), c1 = prot.find("BRI0:1 is down, line protocol is down"),
           c2 = prot.find("BRI0:2 is up, line protocol is up"), e1 = prot.find("Ethernet1 is down, line protocol is down"),
           b1 = prot.find("BRI1 is up");
    // The positions must rise from one line to the next. "BRI0 is up" cannot match a channel,
    // because there a colon follows BRI0.
    EXPECT_TRUE(e0 < s0 && s0 < b0 && b0 < c1 && c1 < c2 && c2 < e1 && e1 < b1) << prot;

    std::string arp = Show(sim, "show ip arp");
    EXPECT_TRUE(Has(arp, "127.0.0.1")) << arp;
    EXPECT_TRUE(Has(arp.substr(arp.find("127.0.0.1")), "Ethernet0"));

    EXPECT_TRUE(Has(Show(sim, "show process cpu"), "CPU utilization for five seconds: 12%/0%; one minute: 8%; five minutes: 5%"));
    EXPECT_TRUE(Has(Show(sim, "show process mem"), "Total: 3741048, Used: 1733960, Free: 2007088\r\n"));
    std::string nb = Show(sim, "show nbx neighbor");
    EXPECT_TRUE(Has(nb, "Device ID: Core\r\n"));
    EXPECT_TRUE(Has(nb, "IP address: 10.0.0.9\r\n"));
    EXPECT_TRUE(Has(nb, "Platform: WN-H\r\n"));
    std::string dialer = Show(sim, "show dialer interface bri 0:2");
    EXPECT_TRUE(Has(dialer, "Dialer state is data link layer up")) << dialer;
    EXPECT_FALSE(Has(dialer, "BRI0:1"));
    EXPECT_TRUE(Has(Show(sim, "show logging"), "User busy"));
    std::string iface = Show(sim, "show interface ethernet 0");
    EXPECT_TRUE(Has(iface, "1200 packets input, 96000 bytes")) << iface;
    EXPECT_TRUE(Has(iface, "800 packets output, 64000 bytes"));
    EXPECT_FALSE(Has(iface, "Ethernet1"));
}

// show version as the router prints it, in its order: the uptime a minute later at each reading,
// started again by a restart, which it tells; the OS's notice before the processor line.
TEST(ShowOutputs, VersionTellsTheUptimeTheLastRestartAndTheNoticeInTheRoutersOrder)
{
    Profile p = NoLogin();
    // 10080 + 2880 + 180 + 59 = 13199 minutes, one short of a full hour, so that the next reading
    // carries into the hours.
    p.uptimeMinutes = 7 * 1440 + 2 * 1440 + 3 * 60 + 59;
    p.restartReason = "processor memory parity error at PC 0x60312AB4, address 0x0";
    p.versionNotice = {"This product holds features of its own.", "Their use is governed by law."};
    Simulator sim(p);
    const std::string v = Show(sim, "show version");
    size_t at = 0;
    for (const char* part : {"Qorv (tm) 1600 Software (C1600-Y-L), Version 12.0(3), RELEASE SOFTWARE (fc1)\r\n",
                             "Copyright (c) 1986-1999 by Kolvex Systems, Inc.\r\n", "\r\nROM: System Bootstrap, ",
                             "\r\nRouter uptime is 1 week, 2 days, 3 hours, 59 minutes\r\n",
                             "\r\nSystem returned to ROM by processor memory parity error at PC 0x60312AB4, address 0x0\r\n",
                             "\r\nSystem image file is \"flash:c1600-y-l.bin\"\r\n",
                             "\r\nThis product holds features of its own.\r\nTheir use is governed by law.\r\n",
                             "\r\nKolvex 1600 (68360) processor (revision C) with 7680K/1024K bytes of memory.\r\n",
                             "\r\nProcessor board ID 12345678, with hardware revision 00000000\r\n",
                             "\r\n1 Ethernet/IEEE 802.3 interface(s)\r\n", "\r\n1 ISDN Basic Rate interface(s)\r\n",
                             "\r\n1 Serial network interface(s)\r\n", "\r\nConfiguration register is 0x2102\r\n"}) {
        const size_t found = v.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << " after " << at << " in\n" << v;
        // Moves on by one character and not by the length of the part, because neighbouring parts
        // overlap: the line break that ends one may be the same that begins the next.
        at = found + 1;
    }
    // At 13200 minutes the hours are full and the zero minutes are left out. show tech-support
    // contains the version text and counts as a reading as well, which makes 13201.
    EXPECT_TRUE(Has(Show(sim, "show version"), "\r\nRouter uptime is 1 week, 2 days, 4 hours\r\n"));
    EXPECT_TRUE(Has(Show(sim, "show tech-support"), "\r\nRouter uptime is 1 week, 2 days, 4 hours, 1 minute\r\n"));
    sim.SwitchOffAndOn();
    const std::string after = Show(sim, "show version");
    // With nothing larger to print, the zero is written out. The restart also replaces the reason
    // that came from the profile.
    EXPECT_TRUE(Has(after, "\r\nRouter uptime is 0 minutes\r\nSystem returned to ROM by power-on\r\n")) << after;
    sim.RestartBy("bus error at PC 0x3017E2C, address 0xD0D0D0D");
    EXPECT_TRUE(Has(Show(sim, "show version"), "\r\nSystem returned to ROM by bus error at PC 0x3017E2C, address 0xD0D0D0D\r\n"));
}

TEST(ShowOutputs, IsdnStatusFollowsProfileAndConfiguration)
{
    Profile p = NoLogin();
    p.spidsValid = false;
    Simulator sim(p);
    // Puts the line under the interface directly, without a session in configuration mode.
    sim.ConfigLine("interface BRI0", "isdn switch-type basic-ni");
    sim.ConfigLine("interface BRI0", "isdn spid2 0 5551234");
    std::string s = Show(sim, "show isdn status");
    EXPECT_TRUE(Has(s, "ACTIVE"));
    EXPECT_TRUE(Has(s, "MULTIPLE_FRAME_ESTABLISHED"));
    EXPECT_TRUE(Has(s, "spid2 NOT valid"));
    EXPECT_TRUE(Has(s, "basic-ni"));
    // The line loses its layer 1 during a run, then gets it back.
    sim.SetIsdnActive(false);
    s = Show(sim, "show isdn status");
    EXPECT_TRUE(Has(s, "DEACTIVATED")) << s;
    EXPECT_TRUE(Has(s, "Layer 2 NOT Activated"));
    sim.SetIsdnActive(true);
    EXPECT_TRUE(Has(Show(sim, "show isdn status"), "MULTIPLE_FRAME_ESTABLISHED"));
    std::string run = Show(sim, "show running-config");
    // Cuts out the block of BRI0 up to the next "!", so that a switch type printed elsewhere in
    // the configuration cannot satisfy the check.
    size_t bri = run.find("interface BRI0");
    ASSERT_NE(bri, std::string::npos);
    EXPECT_TRUE(Has(run.substr(bri, run.find('!', bri) - bri), " isdn switch-type basic-ni")) << run;
}

TEST(ShowOutputs, ProfileRepliesOverrideAndUnknownShowIsEmpty)
{
    Profile p = NoLogin();
    // The key is the command in full; the session below types "sh", so the lookup has to work on
    // the expanded command. The ping entry shows that keys need not begin with show.
    p.showOutputs["show frame-relay pvc 16"] = "DLCI = 16, DLCI USAGE = LOCAL, PVC STATUS = ACTIVE";
    p.showOutputs["ping 1.1.1.1"] = "% Unrecognized host or address, or protocol not running.";
    Simulator sim(p);
    EXPECT_TRUE(Has(Show(sim, "sh frame-relay pvc 16"), "PVC STATUS = ACTIVE"));
    EXPECT_TRUE(Has(Show(sim, "ping 1.1.1.1"), "not running"));
    // An exact comparison: the echo and the prompt, with no output and no error message between
    // them.
    EXPECT_EQ(Show(sim, "show controller cable 0"), "show controller cable 0\r\nRouter#");
}

TEST(Dns, FreshRouterAnswersTheDiscoveryName)
{
    Profile p;
    p.factoryFresh = true;
    p.discoveryHost = "new.router.test";
    p.routerAddress = "127.0.0.1";
    Simulator sim(p);
    uint16_t port = sim.StartDns();

    EXPECT_EQ(Ask(port, "\x01\x02", 300), "");   // too short: ignored, the server lives on
    std::string q = Query("new..router.test");   // the empty label is skipped
    // 16 bytes of labels, and 17 for the 12-byte header plus the 5 bytes that close the question.
    ASSERT_EQ(q.size(), 16u + 17u);
    std::string r = Ask(port, q);
    // The answer repeats the question and adds one record of 16 bytes: name pointer 2, type 2,
    // class 2, lifetime 4, data length 2 and address 4.
    ASSERT_EQ(r.size(), q.size() + 16) << r.size();
    EXPECT_EQ(r.substr(0, 2), q.substr(0, 2));
    EXPECT_TRUE(static_cast<unsigned char>(r[2]) & 0x80);          // a response
    EXPECT_EQ(static_cast<unsigned char>(r[3]) & 0x0f, 0);         // no error
    EXPECT_EQ(r[7], 1);                                            // one answer
    // c0 0c points back to offset 12, where the name in the question starts, right after the
    // header. The length 4 is needed because the literal contains a zero byte.
    EXPECT_EQ(r.substr(q.size(), 4), std::string("\xc0\x0c\x00\x01", 4));   // pointer name, type 1
    EXPECT_EQ(r.substr(r.size() - 4), std::string("\x7f\x00\x00\x01", 4));

    std::string other = Ask(port, Query("someone.else"));
    ASSERT_GE(other.size(), 12u);
    EXPECT_EQ(static_cast<unsigned char>(other[3]) & 0x0f, 3);   // name error
    EXPECT_EQ(other[7], 0);
    // The two-byte datagram is not counted; the name error is.
    EXPECT_EQ(sim.DnsQueries(), 2);
}

TEST(Dns, ConfiguredRouterDoesNotAnswer)
{
    Simulator sim;
    EXPECT_EQ(Ask(sim.StartDns(), Query("router.setup"), 300), "");
}

TEST(HttpSetup, FreshRouterIsOpenedForTelnetOverHttp)
{
    Profile p;
    p.factoryFresh = true;
    Simulator sim(p);
    uint16_t telnet = sim.StartTelnet();
    uint16_t http = sim.StartHttp();

    // before the set-up the vty lines have a login without a password
    Client refused = Client::Telnet(telnet);
    EXPECT_TRUE(refused.WaitClosed());
    EXPECT_TRUE(Has(refused.All(), "Password required, but none set"));

    std::string page = Get(http, "configure/-/line/vty/0/CR");
    EXPECT_EQ(page.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << page;
    size_t link = page.find("A HREF=/");
    ASSERT_NE(link, std::string::npos);
    size_t line = page.find("line/", link);
    ASSERT_NE(line, std::string::npos);
    int first = std::atoi(page.c_str() + line + 5);
    EXPECT_EQ(first, 2);
    for (int n : {first, first + 1})
        EXPECT_EQ(Get(http, "/line/" + std::to_string(n) + "/-/no/login/CR").rfind("HTTP/1.0 200", 0), 0u);
    // %21 is an encoded "!", and the server has to decode it before it stores the secret N3w!.
    EXPECT_EQ(Get(http, "/configure/-/enable/secret/N3w%21/CR").rfind("HTTP/1.0 200", 0), 0u);
    EXPECT_EQ(Get(http, "/line/99/-/no/login/CR").rfind("HTTP/1.0 404", 0), 0u);
    // Refused for its form: the exec pages have a "-" between exec and the command.
    EXPECT_EQ(Get(http, "/exec/show/version/CR").rfind("HTTP/1.0 404", 0), 0u);
    EXPECT_FALSE(sim.VtyLoginRequired(0));
    EXPECT_FALSE(sim.VtyLoginRequired(1));
    EXPECT_TRUE(sim.VtyLoginRequired(2));
    EXPECT_TRUE(sim.CheckEnablePassword("N3w!"));
    // The page, two lines, the secret and the two refused requests: a 404 is recorded as well.
    EXPECT_EQ(sim.HttpRequests().size(), 6u);

    Client c = Client::Telnet(telnet);
    c.ReadUntil("Router>");
    c.Send("enable\r\nN3w!\r\n");
    EXPECT_TRUE(Has(c.ReadUntil("Router#"), "Password: "));
    c.Send("copy running-config startup-config\r\n\r\n");
    c.ReadUntil("[OK]");
    c.Send("configure terminal\r\nno ip http server\r\nexit\r\n");
    // Two prompts are due: the one after the copy, still unread behind "[OK]", and the one after
    // exit. "Router(config)#" matches neither read. Stopping at the first would let the next
    // request arrive before the server is off.
    c.ReadUntil("Router#");
    c.ReadUntil("Router#");
    // the server is off now: the connection closes without an answer
    EXPECT_EQ(Get(http, "/configure/-/enable/secret/x/CR"), "");
    EXPECT_TRUE(sim.CheckEnablePassword("N3w!"));
}

// The configuration server runs an exec command given in the path: show version, as the console
// prints it (the characters of markup as references), a minute later at each reading; nothing
// changes.
TEST(HttpSetup, AnExecPageShowsTheVersionAndChangesNothing)
{
    Profile p;
    p.factoryFresh = true;
    p.versionNotice = {"Features <strong> & \"weak\""};
    Simulator sim(p);
    const uint16_t http = sim.StartHttp();
    // Taken before the first request, to be compared with the configuration after the last.
    const std::string before = sim.RunningConfig();

    const std::string page = Get(http, "/exec/-/show/version/CR");
    EXPECT_EQ(page.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << page;
    // The page ends its lines with a bare line feed, unlike the telnet output.
    EXPECT_TRUE(Has(page, "\nRouter uptime is 1 week, 2 days, 3 hours, 4 minutes\n")) << page;
    EXPECT_TRUE(Has(page, "\nFeatures &lt;strong&gt; &amp; &quot;weak&quot;\n")) << page;
    EXPECT_TRUE(Has(page, "\nKolvex 1600 (68360) processor (revision C) with 7680K/1024K bytes of memory.\n"));
    EXPECT_TRUE(Has(page, "\nProcessor board ID 12345678, with hardware revision 00000000\n"));
    EXPECT_TRUE(Has(Get(http, "/exec/-/sh/ver/CR"), "\nRouter uptime is 1 week, 2 days, 3 hours, 5 minutes\n"));
    EXPECT_EQ(Get(http, "/exec/-/show/frobs/CR").rfind("HTTP/1.0 404", 0), 0u);
    // A command that is valid on the console but is no show command gets the same 404 as an
    // unknown one.
    EXPECT_EQ(Get(http, "/exec/-/configure/terminal/CR").rfind("HTTP/1.0 404", 0), 0u);
    EXPECT_EQ(sim.RunningConfig(), before);
    EXPECT_TRUE(sim.VtyLoginRequired(0));
    EXPECT_FALSE(sim.EnablePasswordSet());
    EXPECT_EQ(sim.HttpRequests().size(), 4u);
}

TEST(HttpSetup, EraseAndReloadMakeTheRouterFreshAgain)
{
    Profile p = NoLogin();
    p.reloadSeconds = 0.05;
    p.timeScale = 1;
    Simulator sim(p);
    uint16_t dns = sim.StartDns();
    uint16_t telnet = sim.StartTelnet();
    EXPECT_FALSE(sim.FactoryFresh());
    Client c = Client::Telnet(telnet);
    c.ReadUntil("Router>");
    // The empty lines answer the confirmations of erase and reload. Everything is sent at once,
    // because the session closes when the reload begins.
    c.Send("enable\r\nerase startup-config\r\n\r\nreload\r\n\r\n");
    EXPECT_TRUE(c.WaitClosed());
    // sessions drop when the reload starts; the boot follows
    EXPECT_TRUE(simtest::WaitUntil([&] { return !sim.Reloading(); }));
    EXPECT_TRUE(sim.FactoryFresh());
    EXPECT_FALSE(Ask(dns, Query("router.setup")).empty());
    Client again = Client::Telnet(telnet);
    EXPECT_TRUE(again.WaitClosed());
    EXPECT_TRUE(Has(again.All(), "Password required, but none set"));
}

// The discovery answer and an HTTP set-up request wait, unanswered and not carried out, until
// released; a request of another path goes through meanwhile.
TEST(Holds, TheDiscoveryAnswerAndAnHttpRequestWaitForTheRelease)
{
    Profile p;
    p.factoryFresh = true;
    Simulator sim(p);
    const uint16_t dns = sim.StartDns();
    const uint16_t http = sim.StartHttp();
    auto waitHeld = [&] { return simtest::WaitUntil([&] { return sim.Holding(); }); };

    sim.HoldDnsAnswer();
    std::string answer;
    // Ask blocks until the answer comes, so it needs a thread of its own while this one watches
    // the hold and releases it. The thread writes the string only when Ask returns, and join comes
    // before the next look at the result.
    std::thread asking([&] { answer = Ask(dns, Query("router.setup")); });
    ASSERT_TRUE(waitHeld());
    EXPECT_EQ(answer, "");
    sim.ReleaseHeld();
    asking.join();
    EXPECT_FALSE(answer.empty());
    // The hold covers a single answer; this query, made without a second thread, goes straight
    // through.
    EXPECT_FALSE(Ask(dns, Query("router.setup")).empty());   // once

    // Matches from the start of the path, after its slash: "/configure/-/line/vty/0/CR" has
    // "line/" further in and passes, while "/line/2/-/no/login/CR" is held.
    sim.HoldAtHttp("line/");
    EXPECT_EQ(Get(http, "/configure/-/line/vty/0/CR").rfind("HTTP/1.0 200", 0), 0u);
    std::string freed;
    std::thread freeing([&] { freed = Get(http, "/line/2/-/no/login/CR"); });
    ASSERT_TRUE(waitHeld());
    EXPECT_TRUE(sim.VtyLoginRequired(0));
    // Only the page is recorded so far; the held request joins the list when it is released and
    // carried out.
    EXPECT_EQ(sim.HttpRequests().size(), 1u);
    sim.ReleaseHeld();
    freeing.join();
    EXPECT_EQ(freed.rfind("HTTP/1.0 200", 0), 0u) << freed;
    EXPECT_FALSE(sim.VtyLoginRequired(0));
    EXPECT_EQ(sim.HttpRequests().size(), 2u);
    EXPECT_FALSE(sim.Holding());
}

// Switched off and on, a factory-fresh router set up over HTTP but never saved is factory-fresh
// again: its sessions are gone, telnet wants the set-up, discovery answers. One that saved keeps it.
TEST(HttpSetup, SwitchedOffAndOnARouterComesBackWithWhatItSaved)
{
    Profile p;
    p.factoryFresh = true;
    Simulator sim(p);
    const uint16_t telnet = sim.StartTelnet();
    const uint16_t http = sim.StartHttp();
    const uint16_t dns = sim.StartDns();
    for (const char* path : {"/line/2/-/no/login/CR", "/configure/-/enable/secret/N3w/CR"})
        ASSERT_EQ(Get(http, path).rfind("HTTP/1.0 200", 0), 0u) << path;
    Client open = Client::Telnet(telnet);
    open.ReadUntil("Router>");

    sim.SwitchOffAndOn();
    EXPECT_TRUE(open.WaitClosed());
    EXPECT_TRUE(sim.FactoryFresh());
    EXPECT_TRUE(sim.VtyLoginRequired(0));
    EXPECT_FALSE(sim.EnablePasswordSet());
    EXPECT_FALSE(Ask(dns, Query("router.setup")).empty());
    Client refused = Client::Telnet(telnet);
    EXPECT_TRUE(refused.WaitClosed());
    EXPECT_TRUE(Has(refused.All(), "Password required, but none set"));

    // The same set-up once more, since the restart took the first one away; this time it is saved.
    for (const char* path : {"/line/2/-/no/login/CR", "/configure/-/enable/secret/N3w/CR"})
        ASSERT_EQ(Get(http, path).rfind("HTTP/1.0 200", 0), 0u) << path;
    Client c = Client::Telnet(telnet);
    c.ReadUntil("Router>");
    c.Send("enable\r\nN3w\r\ncopy running-config startup-config\r\n\r\n");
    // Waits for the save to be confirmed before the power goes; otherwise the restart could come
    // before the copy was made.
    c.ReadUntil("[OK]");
    sim.SwitchOffAndOn();
    EXPECT_TRUE(c.WaitClosed());
    EXPECT_FALSE(sim.FactoryFresh());
    EXPECT_FALSE(sim.VtyLoginRequired(0));
    EXPECT_TRUE(sim.CheckEnablePassword("N3w"));
    EXPECT_EQ(Ask(dns, Query("router.setup"), 300), "");
}

TEST(Program, HelpAndBadOptions)
{
    std::string bin = std::string(TRELLAN_BIN_DIR) + "/routersim";
    FILE* f = popen((bin + " --help").c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[512] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    EXPECT_EQ(pclose(f), 0);
    EXPECT_TRUE(Has(std::string(buf, n), "--profile FILE"));
    // 99999 is beyond the largest port, 65535. The message is thrown away, and only the exit
    // status counts.
    EXPECT_NE(system((bin + " --port 99999 2>/dev/null").c_str()), 0);
    EXPECT_NE(system((bin + " --address 10.1.2.3 --port 0 2>/dev/null").c_str()), 0);
}
