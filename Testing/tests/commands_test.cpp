// The simulator's command tables: abbreviations, refused lines, inline help, messages, pacing.
#include "Testing/RouterSim.h"
#include "SimClient.h"

#include <chrono>

#include <gtest/gtest.h>

using routersim::Profile;
using routersim::Simulator;
using simtest::Client;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// With the login user and both passwords empty, the tests get from the first prompt to the
// privileged one by sending "enable" alone, with no password dialogue to answer.
Profile Open()
{
    Profile p;
    p.loginUser.clear();
    p.loginPassword.clear();
    p.enablePassword.clear();
    return p;
}

// A router without passwords, at the privileged prompt.
class Commands : public ::testing::Test {
protected:
    // Reads the first prompt before it types, so that the prompt is not left over as unread text
    // for the first command of a test.
    void SetUp() override
    {
        ASSERT_TRUE(c.Ok());
        c.ReadUntil("Router>");
        c.Send("enable\r\n");
        ASSERT_TRUE(Has(c.ReadUntil("Router#"), "Router#"));
    }
    // Sends line as it is, so the caller adds the line end. It returns at the first match of
    // until, and later text stays unread; waiting for a prompt therefore keeps one command's
    // answer out of the next one's.
    std::string Cmd(const std::string& line, const std::string& until)
    {
        c.Send(line);
        return c.ReadUntil(until);
    }
    // The block of the running configuration that starts with header.
    std::string Block(const std::string& header)
    {
        // The line end after header keeps "interface Ethernet0" from matching a longer name that
        // starts the same. The block runs up to the next "!" line, or to the end of the text when
        // none follows; an unknown header gives an empty string.
        const std::string run = sim.RunningConfig();
        const size_t at = run.find(header + "\n");
        return at == std::string::npos ? std::string() : run.substr(at, run.find("!\n", at) - at);
    }

    // The order of these two members matters: c connects to the port that sim.StartTelnet returns,
    // so sim must be built first. Destruction runs the other way, and the client closes before the
    // simulator goes.
    Simulator sim{Open()};
    Client c = Client::Telnet(sim.StartTelnet());
};

} // namespace

// The steps form one session, each typed in the mode the step before left. "host Edge3" changes
// the prompt at once, which is why the later steps wait for Edge3, and "ex" goes back from the
// interface to the global mode before it.
TEST_F(Commands, KeywordsMatchByUniquePrefixInEveryMode)
{
    struct Step {
        std::string typed, prompt;
    } steps[] = {
        {"sh ver", "Router#"},
        {"conf t", "Router(config)#"},
        {"int e0", "Router(config-if)#"},
        {"ip add 10.9.9.1 255.255.255.0", "Router(config-if)#"},
        {"desc uplink", "Router(config-if)#"},
        {"ex", "Router(config)#"},
        {"host Edge3", "Edge3(config)#"},
        {"li vty 0 4", "Edge3(config-line)#"},
        {"exec-t 0", "Edge3(config-line)#"},
        {"router r", "Edge3(config-router)#"},   // "ro" is "route-map" too
        {"net 10.0.0.0", "Edge3(config-router)#"},
        {"end", "Edge3#"},
    };
    for (const auto& s : steps) {
        const std::string r = Cmd(s.typed + "\r\n", s.prompt);
        EXPECT_TRUE(Has(r, s.prompt)) << s.typed << " -> " << r;
        // The refusals looked for here start with a percent sign and a space, so a step that was
        // refused but still came back to its prompt fails.
        EXPECT_FALSE(Has(r, "% ")) << s.typed << " -> " << r;
    }
    // what is kept has its keywords spelled out
    EXPECT_TRUE(Has(Block("interface Ethernet0"), " ip address 10.9.9.1 255.255.255.0\n")) << sim.RunningConfig();
    EXPECT_TRUE(Has(Block("interface Ethernet0"), " description uplink\n"));
    EXPECT_TRUE(Has(Block("line vty 0 4"), " exec-timeout 0\n")) << sim.RunningConfig();
    EXPECT_TRUE(Has(Block("router rip"), " network 10.0.0.0\n")) << sim.RunningConfig();
    EXPECT_EQ(sim.Hostname(), "Edge3");
}

// Every case starts and ends at the privileged prompt, so the cases do not depend on each other's
// mode. A line may fail as unknown, incomplete or ambiguous, and in each case the running
// configuration must stay the same.
TEST_F(Commands, UnknownAndIncompleteLinesAreRefusedInEveryModeAndNotKept)
{
    const std::string invalid = "% Invalid input detected at '^' marker.";
    struct Case {
        std::string enter, prompt;  // typed at the privileged prompt to reach the mode, its prompt
        std::string typed, answer;
        int caret;                  // column of the marker, -1: none
    } cases[] = {
        {"disable", "Router>", "frobnicate", invalid, 7},
        {"", "Router#", "show frobs", invalid, 12},
        {"", "Router#", "show", "% Incomplete command.", -1},
        {"configure terminal", "Router(config)#", "frobnicate 7", invalid, 15},
        {"configure terminal", "Router(config)#", "ip frob 7", invalid, 18},
        {"configure terminal", "Router(config)#", "hostname", "% Incomplete command.", -1},
        {"configure terminal", "Router(config)#", "i 7", "% Ambiguous command:  \"i 7\"", -1},
        {"configure terminal\r\ninterface ethernet 0", "Router(config-if)#", "ip address", "% Incomplete command.", -1},
        {"configure terminal\r\ninterface ethernet 0", "Router(config-if)#", "no frob", invalid, 21},
        {"configure terminal\r\ninterface ethernet 0", "Router(config-if)#", "  speed", "% Incomplete command.", -1},
        {"configure terminal\r\nline vty 0 4", "Router(config-line)#", "frob", invalid, 20},
        {"configure terminal\r\nrouter rip", "Router(config-router)#", "network", "% Incomplete command.", -1},
        {"configure terminal\r\nmap-class dialer isp", "Router(config-map-class)#", "frob 1", invalid, 25},
        // every sub-mode answers with its own prompt
        {"configure terminal\r\nip dhcp pool LAN", "Router(dhcp-config)#", "frob 1", invalid, 20},
        {"configure terminal\r\nip dhcp pool LAN", "Router(dhcp-config)#", "network", "% Incomplete command.", -1},
        {"configure terminal\r\ncrypto ipsec transform-set T1 esp-des", "Router(cfg-crypto-trans)#", "mode frob",
         invalid, 30},
        {"configure terminal\r\ncrypto map VPN 10 ipsec-isakmp", "Router(config-crypto-map)#", "frob", invalid, 26},
        {"configure terminal\r\ncrypto isakmp policy 10", "Router(config-isakmp)#", "frob", invalid, 22},
        {"configure terminal\r\ndial-peer voice 1 pots", "Router(config-dial-peer)#", "frob", invalid, 25},
        {"configure terminal\r\nroute-map OUT permit 10", "Router(config-route-map)#", "frob", invalid, 25},
    };
    for (const auto& k : cases) {
        // enter may hold two lines, as in "configure terminal" and "router rip". Waiting for the
        // innermost prompt reads past the answers to both, so r below holds only the answer to the
        // tested line.
        if (!k.enter.empty()) Cmd(k.enter + "\r\n", k.prompt);
        // Taken after the mode is entered, because entering can itself add to the configuration,
        // such as a new DHCP pool; only what the refused line does is compared.
        const std::string before = sim.RunningConfig();
        const std::string r = Cmd(k.typed + "\r\n", k.prompt);
        EXPECT_TRUE(Has(r, k.answer)) << k.typed << " -> " << r;
        if (k.caret >= 0) {
            // The marker's column counts the prompt as well as the typed text. "Router(config)#"
            // is 15 characters, and "ip " adds 3, so for "ip frob 7" the marker stands under the f
            // at column 18. The line ends around it make sure that nothing else stands in the
            // marker's line.
            EXPECT_TRUE(Has(r, "\r\n" + std::string(static_cast<size_t>(k.caret), ' ') + "^\r\n% Invalid"))
                << k.typed << " -> " << r;
        }
        EXPECT_EQ(sim.RunningConfig(), before) << k.typed;
        // "end" leaves any configuration mode in one step, however deep. The case that typed
        // "disable" is at the user prompt instead and needs "enable" to come back.
        if (k.prompt != "Router#") Cmd(k.prompt == "Router>" ? "enable\r\n" : "end\r\n", "Router#");
    }
}

TEST_F(Commands, CommentLinesAreTakenInEveryModeAndChangeNothing)
{
    // Taken before any mode is entered and compared at the very end, so opening Ethernet 0 without
    // setting anything must leave no trace either.
    const std::string before = sim.RunningConfig();
    for (const auto& [typed, prompt] : std::vector<std::pair<std::string, std::string>>{
             {"!", "Router#"}, {"configure terminal", "Router(config)#"}, {"! Provider template", "Router(config)#"},
             {"interface ethernet 0", "Router(config-if)#"}, {"  !", "Router(config-if)#"}, {"end", "Router#"}}) {
        // Comments are tried at the privileged prompt, in global mode and, with leading blanks, in
        // an interface. The expected prompt also shows that a comment does not leave its mode.
        const std::string r = Cmd(typed + "\r\n", prompt);
        EXPECT_FALSE(Has(r, "% ")) << typed << " -> " << r;
    }
    EXPECT_EQ(sim.RunningConfig(), before);
}

// The lines run as one session, and their order counts: those with a leading blank belong to the
// mode opened above them. Global lines are typed straight from a sub-mode without an "exit", as
// with the access list after the pool's lease, so that way of leaving a mode is tested too.
TEST_F(Commands, WhatTheGeneratorsSendIsTaken)
{
    // one line of each kind the configuration steps send, in the modes they send it in
    const char* lines[] = {
        "configure terminal", "hostname Branch2", "enable secret N3w-pass", "username isp password S3cret-1",
        "ip subnet-zero", "no ip classless", "ip routing", "no ip source-route", "service dhcp",
        "no service udp-small-servers", "ip name-server 10.0.0.2", "ip dhcp excluded-address 10.0.0.5",
        "ip dhcp pool DHCPPoolLAN_0", " network 10.0.0.0 255.255.255.0", " default-router 10.0.0.1",
        " dns-server 10.0.0.1", " lease 1 0 0", "access-list 102 permit tcp any host 10.0.0.5 eq www",
        "access-list 901 deny  0 FFFFFFFF 457", "dialer-list 1 protocol ip permit",
        "ip nat pool Pool1 10.1.1.1 10.1.1.9 netmask 255.255.255.0",
        "ip nat inside source list 1 interface dialer 1 overload",
        "ip inspect name firewall ftp", "ip inspect tcp idle-time 3600", "isdn switch-type basic-5ess",
        "interface bri 0", " no ip address", " encapsulation ppp", " ppp authentication chap callin",
        " isdn spid1 01234567890101 5551234 5551235", " no isdn spid2", " dialer pool-member 1",
        " isdn incoming-voice modem", " no shutdown", "interface dialer 1", " ip address negotiated",
        " dialer remote-name Kolvex1", " dialer pool 1", " ip nat outside", " ip access-group 101 in",
        "interface ethernet 0", " ip address 10.0.0.1 255.255.255.0", " ip nat inside", " ip helper-address 10.2.0.9",
        " no ip proxy-arp", " bridge-group 1", " ipx network 10 encapsulation novell-ether",
        "interface serial 0.1 point-to-point", " frame-relay interface-dlci 16", " ip rip send version 1 2",
        "ip route 0.0.0.0 0.0.0.0 dialer 1", "router rip", " version 2", " passive-interface dialer 1",
        "ipx routing", "ipx router rip", " network 10", "ipx route AA BB.0000.0c00.0001 floating-static",
        "map-class dialer DialClass", " dialer isdn speed 56", "time-range TIME", " periodic daily 00:00 to 23:59",
        "line con 0", " no exec-timeout", "line vty 0 4", " login local", " password Vty-pw1", "bridge 1 protocol ieee",
        "no router igrp 1", "no time-range TIME", "logging buffered 8192", "no logging console", "end",
    };
    for (const char* l : lines) {
        c.Send(std::string(l) + "\r\n");
        // None of the lines holds a "#", so the first one to arrive is the end of the prompt.
        // Waiting for it alone spares naming the prompt of each mode, and works across the change
        // of host name.
        const std::string r = c.ReadUntil("#");
        EXPECT_FALSE(Has(r, "% ")) << l << " -> " << r;
    }
    EXPECT_TRUE(Has(Cmd("\r\n", "Branch2#"), "Branch2#"));
    // The interface was typed as "bri 0" and is listed as BRI0, so the block has to be looked up
    // under the listed name.
    EXPECT_TRUE(Has(Block("interface BRI0"), " isdn spid1 01234567890101 5551234 5551235\n")) << sim.RunningConfig();
    EXPECT_TRUE(Has(Block("ip dhcp pool DHCPPoolLAN_0"), " default-router 10.0.0.1\n")) << sim.RunningConfig();
    EXPECT_TRUE(Has(sim.RunningConfig(), "\nip route 0.0.0.0 0.0.0.0 dialer 1\n"));
    // The time range was made and later removed by its "no" form in the same list, so its absence
    // shows that the removal worked and was not merely accepted.
    EXPECT_FALSE(Has(sim.RunningConfig(), "time-range TIME"));
    // The secret is checked by asking the simulator whether the password fits, which does not
    // depend on how the configuration shows it.
    EXPECT_TRUE(sim.CheckEnablePassword("N3w-pass"));
}

TEST_F(Commands, QuestionMarkListsTheCommandsOfTheMode)
{
    Cmd("configure terminal\r\n", "Router(config)#");
    // Sent without a line end, because the question mark acts as soon as it is typed. The prompt
    // that follows the list marks its end.
    c.Send("?");
    std::string list = c.ReadUntil("Router(config)#");
    // Each name is matched with its indent and line end, so "  ip\r\n" is not satisfied by a
    // longer command that starts with ip.
    for (const char* k : {"  access-list\r\n", "  hostname\r\n", "  interface\r\n", "  ip\r\n", "  no\r\n",
                          "  end\r\n"})
        EXPECT_TRUE(Has(list, k)) << k << list;
    // "show" belongs to the privileged mode and "description" to an interface; finding either here
    // would mean that the tables of the modes are mixed.
    EXPECT_FALSE(Has(list, "  show\r\n")) << list;
    EXPECT_FALSE(Has(list, "  description\r\n")) << list;

    // The leading line end closes the empty line on which the question mark was typed, and the
    // interface command then starts on a fresh one.
    Cmd("\r\ninterface ethernet 0\r\n", "Router(config-if)#");
    c.Send("?");
    list = c.ReadUntil("Router(config-if)#");
    for (const char* k : {"  description\r\n", "  encapsulation\r\n", "  shutdown\r\n", "  ip\r\n"})
        EXPECT_TRUE(Has(list, k)) << k << list;
    EXPECT_FALSE(Has(list, "  hostname\r\n")) << list;

    Cmd("\r\n", "Router(config-if)#");
    c.Send("ip ?");
    // After the list the router writes the prompt again with the text typed so far, so that the
    // user can go on from "ip ". The needle holds that text as well, which tests the redisplay and
    // not just the list.
    list = c.ReadUntil("\r\nRouter(config-if)#ip ");
    EXPECT_TRUE(Has(list, "  address\r\n")) << list;
    // "ip route" is a global command: the second word is looked up among those of the current
    // mode, not among all that can follow "ip".
    EXPECT_FALSE(Has(list, "  route\r\n")) << list;
}

TEST_F(Commands, MessagesCarryASinglePercent)
{
    Cmd("erase startup-config\r\n\r\n", "Erase of nvram: complete");
    // Cmd stopped at the completion message, so the prompt behind it is still unread. Left there,
    // it would end the next Cmd before the answer to "show" had come.
    c.ReadUntil("Router#");
    const std::string r = Cmd("show startup-config\r\n", "Router#");
    EXPECT_TRUE(Has(r, "\r\n% Non-volatile configuration memory is not present\r\n")) << r;
    EXPECT_FALSE(Has(r, "%%")) << r;
}

// Builds its own simulator, since the speed has to be in the profile before the simulator is made,
// and reads over the console, the line that the speed stands for.
TEST(Pacing, OutputGoesAtTheProfilesLineSpeed)
{
    Profile p = Open();
    p.baud = 9600;
    Simulator sim(p);
    const std::string answer(470, 'x');   // with the line ends, the echo and the prompt: over 500 characters
    sim.AddCommand({routersim::Mode::User}, "long",
                   [answer](routersim::Context& ctx, const std::vector<std::string>&) { ctx.Print(answer + "\n"); });
    Client c = Client::Console(sim.StartConsole());
    c.Send("\r\n");
    c.ReadUntil("Router>");
    // The clock starts only once the first prompt has been read, so connecting and greeting do not
    // count towards the measured time.
    const auto start = std::chrono::steady_clock::now();
    c.Send("long\r\n");
    // The needle spans the whole answer and the prompt behind it, so the time runs until the last
    // paced character is in. The "\n" given to Print arrives as "\r\n".
    const std::string r = c.ReadUntil(answer + "\r\nRouter>");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(Has(r, answer)) << r;
    // The bound is 500 * 10 / 9600 * 0.9, about 0.47 seconds; the 470 characters of the answer
    // alone take about 0.49 at this speed. There is no upper bound, so a busy machine cannot fail
    // the test.
    EXPECT_GE(seconds, 500 * 10 / 9600.0 * 0.9);   // ten bits a character
}

// A router keeps an address pool that a translation rule uses: it is neither redefined nor
// removed until the rule is gone.
TEST_F(Commands, AnAddressPoolInUseIsNeitherRedefinedNorRemoved)
{
    Cmd("configure terminal\r\n", "(config)#");
    // Looks for a bare percent sign, because the refusals about pools have no space after it
    // ("%Pool P1 in use").
    EXPECT_FALSE(Has(Cmd("ip nat pool P1 10.1.1.1 10.1.1.9 netmask 255.255.255.0\r\n", "(config)#"), "%"));
    // not in use yet: a new definition takes the place of the old
    EXPECT_FALSE(Has(Cmd("ip nat pool P1 10.1.1.1 10.1.1.5 netmask 255.255.255.0\r\n", "(config)#"), "%"));
    // From here on a rule refers to P1. The first refused line below repeats the pool's current
    // definition word for word, so even a change that changes nothing is turned down.
    Cmd("ip nat inside source list 18 pool P1 overload\r\n", "(config)#");
    struct Refused {
        const char* line;
        const char* answer;
    } refused[] = {
        {"ip nat pool P1 10.1.1.1 10.1.1.5 netmask 255.255.255.0", "%Pool P1 in use, cannot redefine"},
        {"ip nat pool P1 10.2.2.1 10.2.2.9 netmask 255.255.255.0", "%Pool P1 in use, cannot redefine"},
        {"no ip nat pool P1", "%Pool P1 in use, cannot destroy"},
    };
    for (const Refused& r : refused)
        EXPECT_TRUE(Has(Cmd(std::string(r.line) + "\r\n", "(config)#"), r.answer)) << r.line;
    auto pools = [&] {
        std::string lines;
        for (const std::string& l : {std::string("10.1.1.1 10.1.1.9"), std::string("10.1.1.1 10.1.1.5"),
                                     std::string("10.2.2.1 10.2.2.9")})
            if (Has(sim.RunningConfig(), "ip nat pool P1 " + l + " "))
                lines += l + ";";
        return lines;
    };
    EXPECT_EQ(pools(), "10.1.1.1 10.1.1.5;");
    // without the rule the pool is the router's to change
    Cmd("no ip nat inside source list 18 pool P1\r\n", "(config)#");
    // The rule was removed by a line without its "overload" word, and that must be enough to free
    // the pool: the range refused above is now taken.
    EXPECT_FALSE(Has(Cmd("ip nat pool P1 10.2.2.1 10.2.2.9 netmask 255.255.255.0\r\n", "(config)#"), "%"));
    EXPECT_EQ(pools(), "10.2.2.1 10.2.2.9;");
}

// A router keeps one static translation of an inside address (and port): a second one is refused
// until the first is gone; the same line again is taken.
// A pool's network that overlaps another pool's is refused in the router's words, in the pool's
// mode, and not kept; a network of its own, or the same pool's again, is taken.
TEST_F(Commands, APoolNetworkOverlappingAnotherPoolsIsRefused)
{
    Cmd("configure terminal\r\nip dhcp pool OFFICE\r\n", "Router(dhcp-config)#");
    EXPECT_FALSE(Has(Cmd("network 192.168.1.0 255.255.255.0\r\n", "Router(dhcp-config)#"), "%"));
    Cmd("ip dhcp pool LAN\r\n", "Router(dhcp-config)#");
    for (const char* line : {"network 192.168.1.0 255.255.255.128", "network 192.168.1.0 /24", "network 192.168.0.0 /16"}) {
        const std::string r = Cmd(std::string(line) + "\r\n", "Router(dhcp-config)#");
        EXPECT_TRUE(Has(r, "\r\n%192.168.") && Has(r, " overlaps with pool OFFICE\r\nRouter(dhcp-config)#")) << r;
    }
    // The block is compared as a whole: the pool itself exists, but not one of the refused
    // networks is in it.
    EXPECT_EQ(Block("ip dhcp pool LAN"), "ip dhcp pool LAN\n");
    EXPECT_FALSE(Has(Cmd("network 192.168.2.0 255.255.255.0\r\n", "Router(dhcp-config)#"), "%"));
    Cmd("ip dhcp pool OFFICE\r\n", "Router(dhcp-config)#");
    // A pool is not held against itself, so typing OFFICE's own network again is no overlap.
    EXPECT_FALSE(Has(Cmd("network 192.168.1.0 255.255.255.0\r\n", "Router(dhcp-config)#"), "%"));
    EXPECT_EQ(Block("ip dhcp pool LAN"), "ip dhcp pool LAN\n network 192.168.2.0 255.255.255.0\n");
}

TEST_F(Commands, ASecondStaticTranslationOfAnInsideAddressIsRefused)
{
    Cmd("configure terminal\r\n", "(config)#");
    EXPECT_FALSE(Has(Cmd("ip nat inside source static tcp 192.168.1.20 80 200.2.2.20 80\r\n", "(config)#"), "%"));
    // The same line again asks for nothing new and is taken. The next one differs only in its
    // ports, 25 for 80, so one inside address may have a translation for each port.
    EXPECT_FALSE(Has(Cmd("ip nat inside source static tcp 192.168.1.20 80 200.2.2.20 80\r\n", "(config)#"), "%"));
    EXPECT_FALSE(Has(Cmd("ip nat inside source static tcp 192.168.1.20 25 200.2.2.20 25\r\n", "(config)#"), "%"));
    EXPECT_FALSE(Has(Cmd("ip nat inside source static 192.168.1.30 200.2.2.30\r\n", "(config)#"), "%"));
    // Each line keeps the inside side of an entry above and changes only the outside address, once
    // with a port and once for the whole address. The new addresses .21 and .31 occur nowhere
    // else, so a search for them shows whether a refused line was kept.
    for (const char* line : {"ip nat inside source static tcp 192.168.1.20 80 200.2.2.21 80",
                             "ip nat inside source static 192.168.1.30 200.2.2.31"})
        EXPECT_TRUE(Has(Cmd(std::string(line) + "\r\n", "(config)#"), "% similar static entry")) << line;
    EXPECT_FALSE(Has(sim.RunningConfig(), "200.2.2.21"));
    EXPECT_FALSE(Has(sim.RunningConfig(), "200.2.2.31"));
    Cmd("no ip nat inside source static tcp 192.168.1.20 80 200.2.2.20 80\r\n", "(config)#");
    // The line refused above is taken once the old entry for port 80 is gone, although the entries
    // for port 25 and for .30 still stand.
    EXPECT_FALSE(Has(Cmd("ip nat inside source static tcp 192.168.1.20 80 200.2.2.21 80\r\n", "(config)#"), "%"));
    EXPECT_TRUE(Has(sim.RunningConfig(), "ip nat inside source static tcp 192.168.1.20 80 200.2.2.21 80"));
}

// A connection gives its peer one CHAP name and one PAP user: a new one takes the old one's place.
TEST_F(Commands, AConnectionKeepsOneChapNameAndOnePapUser)
{
    Cmd("configure terminal\r\n", "(config)#");
    Cmd("interface dialer 1\r\n", "(config-if)#");
    for (const char* line : {"ppp chap hostname first", "ppp chap hostname second", "ppp pap sent-username first password x",
                             "ppp pap sent-username second password y"})
        EXPECT_FALSE(Has(Cmd(std::string(line) + "\r\n", "(config-if)#"), "%")) << line;
    const std::string running = sim.RunningConfig();
    // "first" is both the old CHAP name and the old PAP user, so this one search shows that
    // neither was left behind.
    EXPECT_FALSE(Has(running, "first")) << running;
    EXPECT_TRUE(Has(running, "ppp chap hostname second")) << running;
    EXPECT_TRUE(Has(running, "ppp pap sent-username second")) << running;
}

// The router lists a line as it took it: an access list's well-known ports by name (tcp and udp
// each by their own table, a name typed as its number), a single address as "host" or a standard
// list's bare address, a whole range as "any", a standard list's address without the bits its
// wildcard leaves out, and a classful routing process's network as its major network. The "no" form
// of one entry of a numbered list takes the whole list. A default (the DHCP service) is not listed.
TEST_F(Commands, TheRouterListsALineInItsOwnForm)
{
    const struct {
        const char* section;  // "" for a global line
        const char* typed;
        const char* listed;
    } lines[] = {
        {"", "access-list 101 permit udp any any eq 67", "access-list 101 permit udp any any eq bootps"},
        {"", "access-list 121 deny udp any eq 138 any", "access-list 121 deny udp any eq netbios-dgm any"},
        {"", "access-list 122 deny udp any any range 137 139", "access-list 122 deny udp any any range netbios-ns netbios-ss"},
        {"", "access-list 123 deny tcp any eq 139 any", "access-list 123 deny tcp any eq 139 any"},
        {"", "access-list 124 permit tcp any host 200.2.2.20 eq 80", "access-list 124 permit tcp any host 200.2.2.20 eq www"},
        {"", "access-list 125 permit tcp any any eq smtp", "access-list 125 permit tcp any any eq smtp"},
        {"", "access-list 126 permit udp any eq 514 any eq 8080", "access-list 126 permit udp any eq syslog any eq 8080"},
        {"", "access-list 127 permit tcp 10.0.0.5 0.0.0.0 0.0.0.0 255.255.255.255 eq 514",
         "access-list 127 permit tcp host 10.0.0.5 any eq cmd"},
        {"", "access-list 128 permit icmp any any echo", "access-list 128 permit icmp any any echo"},
        {"", "access-list 5 permit host 10.0.0.1", "access-list 5 permit 10.0.0.1"},
        {"", "access-list 6 permit 10.0.0.1 0.0.0.0", "access-list 6 permit 10.0.0.1"},
        {"", "access-list 7 permit 192.168.7.9 0.0.0.255", "access-list 7 permit 192.168.7.0 0.0.0.255"},
        {"", "access-list 8 deny 0.0.0.0 255.255.255.255", "access-list 8 deny any"},
        {"ip access-list extended WEB", "permit tcp any any eq 21", "permit tcp any any eq ftp"},
        {"router rip", "network 10.1.1.0", "network 10.0.0.0"},
        {"router rip", "network 172.16.9.0", "network 172.16.0.0"},
        {"router rip", "network 192.168.7.0", "network 192.168.7.0"},
    };
    Cmd("configure terminal\r\n", "(config)#");
    // All lines are typed first and looked up afterwards in one listing, so each access list has a
    // number of its own. Waiting for ")#" fits the prompt of any configuration mode.
    for (const auto& l : lines) {
        if (*l.section)
            Cmd(std::string(l.section) + "\r\n", ")#");
        EXPECT_FALSE(Has(Cmd(std::string(l.typed) + "\r\n", ")#"), "%")) << l.typed;
        if (*l.section)
            Cmd("exit\r\n", "(config)#");
    }
    const std::string running = sim.RunningConfig();
    for (const auto& l : lines) {
        // Lines of a section are listed with one leading blank. The line end closes the match, so
        // extra words after the expected form would fail it.
        const std::string listed = (*l.section ? " " : "") + std::string(l.listed) + "\n";
        EXPECT_TRUE(Has(running, listed)) << l.typed << "\n" << running;
    }
    // the "no" form of a numbered list's entry takes the whole list
    Cmd("no access-list 121 deny udp any eq 138 any\r\n", "(config)#");
    // List 128 holds "echo" and not "echo-reply", yet it goes as well: the number alone decides,
    // and the rest of the line need not fit an entry.
    Cmd("no access-list 128 permit icmp any any echo-reply\r\n", "(config)#");
    EXPECT_FALSE(Has(sim.RunningConfig(), "access-list 121 ")) << sim.RunningConfig();
    EXPECT_FALSE(Has(sim.RunningConfig(), "access-list 128 ")) << sim.RunningConfig();
    EXPECT_TRUE(Has(sim.RunningConfig(), "access-list 122 ")) << sim.RunningConfig();
    // the "no" form of a network typed as it was: the listed one goes
    Cmd("router rip\r\n", "(config-router)#");
    Cmd("no network 10.1.1.0\r\n", "(config-router)#");
    EXPECT_FALSE(Has(sim.RunningConfig(), "network 10.0.0.0")) << sim.RunningConfig();
    // the DHCP service is on by default: only its "no" form is listed
    Cmd("exit\r\n", "(config)#");
    Cmd("service dhcp\r\n", "(config)#");
    // "service dhcp" is also part of "no service dhcp", so this search shows that neither form is
    // listed.
    EXPECT_FALSE(Has(sim.RunningConfig(), "service dhcp")) << sim.RunningConfig();
    Cmd("no service dhcp\r\n", "(config)#");
    EXPECT_TRUE(Has(sim.RunningConfig(), "\nno service dhcp\n")) << sim.RunningConfig();
    Cmd("service dhcp\r\n", "(config)#");
    // Switching the service on again must take the "no" line away rather than add a line of its
    // own.
    EXPECT_FALSE(Has(sim.RunningConfig(), "service dhcp")) << sim.RunningConfig();
}
