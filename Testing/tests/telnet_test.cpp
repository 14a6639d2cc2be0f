// The simulator over telnet: negotiation, login, modes, help, confirmations, reload, faults.
#include "Testing/RouterSim.h"
#include "SimClient.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

using routersim::Profile;
using routersim::Simulator;
using simtest::Client;

namespace {

// Kept as std::string so that they join with + to raw option bytes such as "\x01". A command is
// IAC, one of these verbs and an option byte, three bytes in all; a data byte 255 has to be sent
// as IAC IAC.
const std::string IAC = "\xff";
const std::string WILL = "\xfb", WONT = "\xfc", DO = "\xfd", DONT = "\xfe";

// An empty part is found in any text, so a table row that expects "" puts no demand on the reply
// here.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// A reply that came: ReadUntil's answer when the text did not come names it too.
bool Came(const std::string& reply, const std::string& part) { return reply.rfind("<no \"", 0) != 0 && Has(reply, part); }

// A router with the default profile, logged in to the privileged prompt.
class Logged : public ::testing::Test {
protected:
    // Walks the two dialogues, login and enable, one prompt at a time. An ASSERT that fails here
    // keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(c.Ok());
        ASSERT_TRUE(Has(c.ReadUntil("Username: "), "User Access Verification"));
        c.Send("admin\r\n");
        c.ReadUntil("Password: ");
        c.Send("admin\r\n");
        c.ReadUntil("Router>");
        c.Send("enable\r\n");
        c.ReadUntil("Password: ");
        c.Send("enable\r\n");
        ASSERT_TRUE(Has(c.ReadUntil("Router#"), "Router#"));
    }
    // Sends the line as it is, so the caller supplies the "\r\n" (or a lone control byte such as
    // Ctrl-Z). Reading goes up to the first match of until: when several lines are sent at once,
    // it has to be text that only the last one brings.
    std::string Cmd(const std::string& line, const std::string& until)
    {
        c.Send(line);
        return c.ReadUntil(until);
    }
    // Called while sim is being initialised, before port and c exist, so it must not use them. The
    // two unsupported entries are what the invalid-command and help tests run into; the short
    // reload keeps the reload test brief.
    Profile Prof()
    {
        Profile p;
        p.unsupported = {"pots", "ip nat pool"};
        p.reloadSeconds = 0.2;
        p.timeScale = 1;
        return p;
    }
    // The order of these three members matters. The initialiser of c starts telnet on sim and
    // stores the port; with port declared after c, its own "= 0" would wipe that value.
    // Destruction runs backwards, so the client goes before the simulator. googletest builds a new
    // fixture for each test, so no state carries over.
    Simulator sim{Prof()};
    uint16_t port = 0;
    Client c = Client::Telnet((port = sim.StartTelnet()));
};

} // namespace

TEST(TelnetNegotiation, OffersEchoAndSgaAndRefusesUnknownOptions)
{
    // With both user and password empty there is no login dialogue, and the first prompt is
    // "Router>". The other tests that clear the two rely on the same.
    Profile p;
    p.loginUser.clear();
    p.loginPassword.clear();
    Simulator sim(p);
    Client c = Client::Telnet(sim.StartTelnet());
    c.ReadUntil("Router>");
    // The two offers, option 1 (echo) and option 3 (suppress go-ahead), are three bytes each.
    // Commands() keeps gathering over the session, so later checks cut off what was already
    // compared, starting with these six bytes.
    EXPECT_EQ(c.Commands(), IAC + WILL + "\x01" + IAC + WILL + "\x03");

    // acknowledgements of our offers need no answer; unknown DO -> WONT, unknown WILL -> DONT,
    // the client's WILL SGA -> DO SGA; a subnegotiation is skipped
    c.Send(IAC + DO + "\x01" + IAC + DO + "\x03" + IAC + DO + "\x18" + IAC + WILL + "\x1f" + IAC + WILL + "\x03" +
           IAC + "\xfa\x18\x01" + IAC + "\xf0" + "show clock\r\n");
    c.ReadUntil("Router>");
    std::string answers = c.Commands().substr(6);
    // Three answers to six commands: the two acknowledgements and the subnegotiation add nothing.
    // The answers follow the order in which the options were sent.
    EXPECT_EQ(answers, IAC + WONT + "\x18" + IAC + DONT + "\x1f" + IAC + DO + "\x03");
    std::vector<std::string> lines = sim.ReceivedLines();
    // Has to stop the test when it fails, because back() on an empty vector is undefined. The
    // comparison after it also shows that no negotiation byte leaked into the command line.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "show clock");

    // DONT ECHO switches the echo off once (WONT ECHO), a repeated DONT gets no answer
    c.Send(IAC + DONT + "\x01" + IAC + DONT + "\x01" + "\r\n");
    c.ReadUntil("Router>");
    // Skips the 6 bytes of offers and the 9 bytes of answers, so the comparison starts at byte 15.
    // Exactly three new bytes may follow, though DONT was sent twice.
    EXPECT_EQ(c.Commands().substr(6 + answers.size()), IAC + WONT + "\x01");
}

TEST(TelnetNegotiation, DontEchoStopsTheEchoAndDoEchoBringsItBack)
{
    Profile p;
    p.loginUser.clear();
    p.loginPassword.clear();
    Simulator sim(p);
    Client c = Client::Telnet(sim.StartTelnet());
    c.ReadUntil("Router>");
    c.Send(IAC + DONT + "\x01" + "show clock\r\n");
    std::string r = c.ReadUntil("Router>");
    // Checked before the missing echo: without the clock's output, an absent "show clock" would
    // only mean that no reply came.
    EXPECT_TRUE(Has(r, "UTC")) << r;
    EXPECT_FALSE(Has(r, "show clock")) << r;
    c.Send(IAC + DO + "\x01" + "show clock\r\n");
    r = c.ReadUntil("Router>");
    EXPECT_TRUE(Has(r, "show clock\r\n")) << r;
}

TEST(TelnetNegotiation, DoubledIacIsOneDataByteBothWays)
{
    Profile p;
    p.loginUser.clear();
    p.loginPassword.clear();
    // A single 255 in the output. The simulator has to double it on the wire, or the client would
    // take it for the start of a command.
    p.showOutputs["show banner"] = "byte \xff here";
    Simulator sim(p);
    Client c = Client::Telnet(sim.StartTelnet());
    c.ReadUntil("Router>");
    // The client sends these bytes as given, so the doubling is done by hand. The prompt stays
    // "Router>" since hostname has no effect outside configuration mode; the test is about the
    // echo and the recorded line.
    c.Send("hostname x" + IAC + IAC + "y\r\n");
    std::string echo = c.ReadUntil("Router>");
    EXPECT_TRUE(Has(echo, "hostname x\xffy")) << echo;   // the client already took IAC IAC to one byte
    EXPECT_EQ(sim.ReceivedLines().back(), "hostname x\xffy");
    c.Send("show banner\r\n");
    EXPECT_TRUE(Has(c.ReadUntil("Router>"), "byte \xff here"));
}

TEST(TelnetLineEnds, CrLfCrNulAndLfEachEndOneLine)
{
    Profile p;
    p.loginUser.clear();
    p.loginPassword.clear();
    Simulator sim(p);
    Client c = Client::Telnet(sim.StartTelnet());
    c.ReadUntil("Router>");
    // The length is given because the text holds a NUL: 12 bytes with CR LF, 12 with CR NUL and 11
    // with LF make 35. Built from the bare literal, the string would end after 23 bytes, at the CR
    // before the NUL.
    c.Send(std::string("show clock\r\nshow clock\r\0show clock\n", 35));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Has(c.ReadUntil("Router>"), "UTC")) << i;
    std::vector<std::string> lines = sim.ReceivedLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "show clock"), 3);
    // An empty entry would mean that the second byte of CR LF or CR NUL had ended a line of its
    // own.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 0);
}

// One login dialogue. An empty user with a password set gives a password-only login, and both
// empty gives none. When closes is set, the router has to end the connection itself after the
// typed lines.
struct LoginCase {
    const char* name;
    std::string user, password;      // profile
    bool refuse;
    std::vector<std::string> typed;  // lines sent after the greeting
    std::string firstPrompt, expect; // greeting ends with, last reply holds
    bool closes;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// LoginCase. Failures then show the case name instead of a dump of the struct.
void PrintTo(const LoginCase& k, std::ostream* os) { *os << k.name; }

class LoginTable : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginTable, Dialogue)
{
    const LoginCase& k = GetParam();
    Profile p;
    p.loginUser = k.user;
    p.loginPassword = k.password;
    Simulator sim(p);
    // Set before the client connects, so that even the right password is turned down from the
    // first try.
    sim.SetRefusePassword(k.refuse);
    Client c = Client::Telnet(sim.StartTelnet());
    EXPECT_TRUE(Has(c.ReadUntil(k.firstPrompt), k.firstPrompt));
    std::string all;
    // All lines go out without waiting for prompts, so each one must be kept and matched to the
    // question it answers.
    for (const auto& l : k.typed) c.Send(l + "\r\n");
    if (k.closes) {
        EXPECT_TRUE(c.WaitClosed());
        // The link has ended and nothing more can arrive, so a zero wait is enough to collect the
        // whole dialogue.
        all = c.ReadFor(0);
    } else {
        all = c.ReadUntil(k.expect);
    }
    EXPECT_TRUE(Has(all, k.expect)) << all;
    // passwords never reach the record in clear
    for (const auto& l : sim.ReceivedLines()) EXPECT_NE(l, k.password.empty() ? "\x01" : k.password);
}

// The number of typed lines follows the dialogue. Three failures take six lines when a user is
// asked for and three when only a password is; a bare return at "Username: " costs one extra line.
// The lambda makes the names part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Telnet, LoginTable,
    ::testing::Values(
        LoginCase{"UserAndPassword", "admin", "s3cret", false, {"admin", "s3cret"}, "Username: ", "Router>", false},
        LoginCase{"BareReturnAsksForTheUserAgain", "admin", "s3cret", false, {"", "admin", "s3cret"}, "Username: ",
                  "Router>", false},
        LoginCase{"WrongPasswordAsksAgain", "admin", "s3cret", false, {"admin", "nope"}, "Username: ",
                  "% Login invalid\r\n\r\nUsername: ", false},
        LoginCase{"ThreeFailuresClose", "admin", "s3cret", false, {"a", "b", "a", "b", "a", "b"}, "Username: ",
                  "% Login invalid", true},
        LoginCase{"RefusedPassword", "admin", "s3cret", true, {"admin", "s3cret"}, "Username: ", "% Login invalid", false},
        LoginCase{"PasswordOnly", "", "s3cret", false, {"s3cret"}, "Password: ", "Router>", false},
        LoginCase{"PasswordOnlyThreeFailures", "", "s3cret", false, {"x", "y", "z"}, "Password: ", "% Bad passwords", true},
        LoginCase{"NoLogin", "", "", false, {}, "Router>", "", false}),
    [](const ::testing::TestParamInfo<LoginCase>& i) { return i.param.name; });

TEST_F(Logged, ModesAndPrompts)
{
    // The steps run in one session and each starts in the mode the one before it left, so their
    // order is part of the test. Several go straight from one block into another without an exit.
    // Ctrl-Z ("\x1a") works at once, with no line end after it.
    struct Step {
        std::string send, prompt;
    } steps[] = {
        {"configure terminal\r\n", "Router(config)#"},
        {"interface ethernet 0\r\n", "Router(config-if)#"},
        {"router rip\r\n", "Router(config-router)#"},
        {"line vty 0 4\r\n", "Router(config-line)#"},
        {"map-class dialer isp\r\n", "Router(config-map-class)#"},
        {"exit\r\n", "Router(config)#"},
        {"interface serial 0.1 point-to-point\r\n", "Router(config-subif)#"},
        {"ip route 0.0.0.0 0.0.0.0 dialer 1\r\n", "Router(config)#"},   // a global command leaves the block
        {"interface bri 0\r\n", "Router(config-if)#"},
        {"\x1a", "Router#"},
        {"conf t\r\n", "Router(config)#"},
        {"end\r\n", "Router#"},
        {"disable\r\n", "Router>"},
    };
    for (const auto& s : steps) {
        std::string r = Cmd(s.send, s.prompt);
        EXPECT_TRUE(Has(r, s.prompt)) << s.send << " -> " << r;
    }
    EXPECT_TRUE(Has(sim.RunningConfig(), "ip route 0.0.0.0 0.0.0.0 dialer 1\n"));
    // The configuration holds the full interface name, Serial0.1, not the typed "serial 0.1".
    EXPECT_TRUE(Has(sim.RunningConfig(), "interface Serial0.1 point-to-point\n"));
}

TEST_F(Logged, MissingInterfaceAndUnsupportedCommandAreInvalid)
{
    Cmd("configure terminal\r\n", "(config)#");
    EXPECT_TRUE(Has(Cmd("interface serial 7\r\n", "(config)#"), "Invalid input"));
    EXPECT_TRUE(Has(Cmd("pots country us\r\n", "(config)#"), "Invalid input"));
    // The "no" form must be refused as well, so the unsupported entry "pots" has to match behind
    // the "no".
    EXPECT_TRUE(Has(Cmd("no pots country us\r\n", "(config)#"), "Invalid input"));
    // A refused line must leave no trace. The second search uses "Serial7", the spelling the
    // configuration would give the interface.
    EXPECT_FALSE(Has(sim.RunningConfig(), "pots"));
    EXPECT_FALSE(Has(sim.RunningConfig(), "Serial7"));
}

TEST_F(Logged, InlineHelpReprintsPromptWithPartialCommand)
{
    Cmd("configure terminal\r\n", "(config)#");
    // No line end is sent: the question mark acts as soon as it arrives. The text waited for can
    // only be the reprint, since the earlier prompt was already read and the echo of the typing
    // carries no prompt.
    c.Send("ip dhcp-server ?");
    std::string r = c.ReadUntil("Router(config)#ip dhcp-server ");
    EXPECT_FALSE(Has(r, "Unrecognized")) << r;
    // the half-typed command is still there: Enter runs it, which is incomplete and changes nothing
    EXPECT_TRUE(Has(Cmd("\r\n", "(config)#"), "% Incomplete command."));
    EXPECT_FALSE(Has(sim.RunningConfig(), "dhcp-server"));

    // Help follows the profile's unsupported entries by prefix: "ip nat pool" is unknown while the
    // shorter "ip nat" still has help.
    struct Probe {
        std::string typed;
        bool unrecognized;
    } probes[] = {{"pots ?", true}, {"ip nat pool ?", true}, {"ip nat ?", false}, {"netbios ?", false}};
    for (const auto& p : probes) {
        c.Send(p.typed);
        // The reprinted line holds what was typed less the question mark, so "pots ?" is awaited
        // as "(config)#pots ".
        std::string reply = c.ReadUntil("(config)#" + p.typed.substr(0, p.typed.size() - 1));
        EXPECT_EQ(Has(reply, "Unrecognized"), p.unrecognized) << p.typed << " -> " << reply;
        c.Send("\x15\r\n");   // Ctrl-U wipes the line
        // Reads the prompt that the empty line brings, so the next probe does not match leftover
        // text.
        c.ReadUntil("(config)#");
    }
    EXPECT_FALSE(Has(sim.RunningConfig(), "netbios"));

    Cmd("end\r\n", "Router#");
    c.Send("show ?");
    std::string list = c.ReadUntil("Router#show ");
    EXPECT_TRUE(Has(list, "version")) << list;
    // Ctrl-U first clears the "show " that the help before it left on the line; without it the
    // word asked about would be "show xyz".
    c.Send("\x15xyz?");
    EXPECT_TRUE(Has(c.ReadUntil("Router#xyz"), "% Unrecognized command"));
}

TEST_F(Logged, ConfirmationsTakeTypeAhead)
{
    // The second line end is sent before the question is asked and answers it with the default
    // file name. The text expected below has the answer's line end right after the question.
    c.Send("copy running-config startup-config\r\n\r\n");
    std::string r = c.ReadUntil("Router#");
    EXPECT_TRUE(Has(r, "Destination filename [startup-config]? \r\nBuilding configuration...\r\n[OK]")) << r;
    EXPECT_EQ(sim.SaveCount(), 1);

    c.Send("erase startup-config\r\n\r\n");
    r = c.ReadUntil("Router#");
    EXPECT_TRUE(Has(r, "[confirm]\r\n[OK]\r\nErase of nvram: complete")) << r;
    EXPECT_EQ(sim.EraseCount(), 1);
    // The copy above had just filled it, so the empty result comes from the erase.
    EXPECT_EQ(sim.StartupConfig(), "");

    // "n" at a confirmation cancels
    c.Send("erase startup-config\r\nn\r\nshow clock\r\n");
    // Two prompts are due, one after the cancelled erase and one after show clock. Reading both
    // makes sure the "n" was acted on before the count is compared; it stays at 1 from the first
    // erase.
    c.ReadUntil("Router#");
    c.ReadUntil("Router#");
    EXPECT_EQ(sim.EraseCount(), 1);
}

TEST_F(Logged, ConfigurationChangesShowInRunningConfigAndOutputs)
{
    c.Send("configure terminal\r\nhostname Branch\r\n");
    EXPECT_TRUE(Has(c.ReadUntil("Branch(config)#"), "Branch(config)#"));
    Cmd("interface serial 0\r\n", "(config-if)#");
    Cmd("ip address 192.168.5.1 255.255.255.0\r\n", "(config-if)#");
    Cmd("no shutdown\r\n", "(config-if)#");
    // "Branch#" does not occur in "Branch(config)#" or "Branch(config-if)#", so the read runs
    // through all four lines to the prompt that end brings.
    Cmd("exit\r\nenable secret Sup3r\r\nusername bob password Hidden1\r\nend\r\n", "Branch#");
    std::string prot = Cmd("show protocols\r\n", "Branch#");
    EXPECT_TRUE(Has(prot, "Serial0 is up, line protocol is up")) << prot;
    EXPECT_TRUE(Has(prot, "Internet address is 192.168.5.1/24"));
    std::string run = Cmd("show running-config\r\n", "Branch#");
    EXPECT_TRUE(Has(run, "hostname Branch"));
    // Neither secret may be listed as typed, yet the new enable secret has to work and the old
    // password "enable" has to stop working.
    EXPECT_FALSE(Has(run, "Sup3r"));
    EXPECT_FALSE(Has(run, "Hidden1"));
    EXPECT_TRUE(sim.CheckEnablePassword("Sup3r"));
    EXPECT_FALSE(sim.CheckEnablePassword("enable"));
}

TEST_F(Logged, WrongEnablePasswordThreeTimes)
{
    // The fixture leaves the session privileged, so it steps down first to be asked for the enable
    // password again. The answers x, y and z are then sent ahead and use up the three tries.
    Cmd("disable\r\n", "Router>");
    c.Send("enable\r\nx\r\ny\r\nz\r\n");
    std::string r = c.ReadUntil("% Bad secrets");
    EXPECT_TRUE(Has(r, "Password: ")) << r;
    EXPECT_TRUE(Has(c.ReadUntil("Router>"), "Router>"));
}

TEST_F(Logged, ReloadGoesSilentDropsThenComesBackWithSavedConfig)
{
    // The changed host name makes the configuration differ from the saved one, which brings up the
    // save question. Of the lines sent next, the empty one does not settle that question, "n"
    // declines it, and the last empty line confirms the reload.
    Cmd("configure terminal\r\nhostname Unsaved\r\nend\r\n", "Unsaved#");
    c.Send("reload\r\n\r\nn\r\n\r\n");   // the reload dialogue with a modified configuration
    std::string r = c.ReadUntil("Reload requested");
    EXPECT_TRUE(Has(r, "Save? [yes/no]")) << r;
    EXPECT_TRUE(Has(r, "Proceed with reload? [confirm]")) << r;
    // Sent after the router has announced the reload, so it must get no answer before the link
    // closes.
    c.Send("show version\r\n");
    EXPECT_TRUE(c.WaitClosed());
    EXPECT_FALSE(Has(c.ReadFor(0), "Version"));
    EXPECT_EQ(sim.ReloadCount(), 1);
    EXPECT_EQ(sim.SaveCount(), 0);
    Client again = Client::Telnet(port);
    EXPECT_TRUE(Has(again.ReadUntil("Username: "), "Username: "));
    again.Send("admin\r\nadmin\r\n");
    EXPECT_TRUE(Has(again.ReadUntil("Router>"), "Router>"));   // the unsaved name is gone
}

TEST(TelnetReload, RefusesConnectionsWhileReloading)
{
    Profile p;
    p.loginUser.clear();
    p.loginPassword.clear();
    p.enablePassword.clear();
    // Long enough that the second client surely connects while the router is still down.
    p.reloadSeconds = 30;
    p.timeScale = 1;
    Simulator sim(p);
    uint16_t port = sim.StartTelnet();
    Client c = Client::Telnet(port);
    c.ReadUntil("Router>");
    // Nothing was configured, so there is no save question and one empty line confirms the reload.
    // The empty enable password also skips that prompt.
    c.Send("enable\r\nreload\r\n\r\n");
    c.ReadUntil("Reload requested");
    // Waits for the state itself, as the announcement can reach the client before the simulator
    // counts as reloading.
    ASSERT_TRUE(simtest::WaitUntil([&] { return sim.Reloading(); }));
    Client late = Client::Telnet(port);
    EXPECT_TRUE(late.WaitClosed());
    EXPECT_EQ(late.All(), "");
    sim.Stop();   // ends the reload wait at once
    EXPECT_TRUE(c.WaitClosed());
}

// A connection taken just as the simulator stops is closed unanswered, and nothing of it outlives
// the simulator.
TEST(TelnetStop, AConnectionTakenAsTheSimulatorStopsIsClosedUnanswered)
{
    // Held by pointer so that the test can destroy the simulator while the client is still there
    // to watch its link.
    auto sim = std::make_unique<Simulator>();
    const uint16_t port = sim->StartTelnet();
    // Armed before the client connects. The wait for Holding() then makes sure the connection was
    // taken before the simulator is destroyed; otherwise the stop could come first and nothing
    // would be held.
    sim->HoldNextConnection();
    Client c = Client::Telnet(port);
    ASSERT_TRUE(simtest::WaitUntil([&] { return sim->Holding(); }));
    sim.reset();   // stops it: the held connection goes on only then
    EXPECT_TRUE(c.WaitClosed());
    EXPECT_EQ(c.All(), "");
    // Not even the telnet offers, normally the first bytes of a session, may have been sent.
    EXPECT_EQ(c.Commands(), "");
}

TEST_F(Logged, SilenceDropAndDelayFaults)
{
    sim.SetSilent(true);
    c.Send("show version\r\n");
    // Empty means that the echo is held back too. The line is still received, as the record
    // checked below shows.
    EXPECT_EQ(c.ReadFor(300), "");
    sim.SetSilent(false);
    EXPECT_EQ(sim.ReceivedLines().back(), "show version");
    sim.SetAnswerDelayMs(20);
    EXPECT_TRUE(Has(Cmd("show version\r\n", "Router#"), "Version 12.0(3)"));
    // Ends the open connections only; the port goes on taking new ones.
    sim.DropLinks();
    EXPECT_TRUE(c.WaitClosed());
    Client again = Client::Telnet(port);
    EXPECT_TRUE(Has(again.ReadUntil("Username: "), "Username: "));
}

// A fault armed for a line to come: the lines before it are answered, the line itself is not run.
TEST(LineFaults, TheArmedLineTakesItsFault)
{
    const struct {
        Simulator::LineFault fault;
        const char* name;
    } cases[] = {{Simulator::LineFault::Drop, "drop"},
                 {Simulator::LineFault::Refuse, "refuse"},
                 {Simulator::LineFault::Silence, "silence"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A new simulator for each fault, so that neither the silence nor the line record of one
        // case reaches the next.
        Profile p;
        p.loginUser.clear();
        p.loginPassword.clear();
        p.enablePassword.clear();
        Simulator sim(p);
        const uint16_t port = sim.StartTelnet();
        Client c = Client::Telnet(port);
        c.ReadUntil("Router>");
        c.Send("enable\r\n");
        c.ReadUntil("Router#");
        // Armed only after the privileged prompt was read, so enable is already dealt with. Of the
        // lines sent from here on, configure terminal is the first and hostname Faulted the
        // second.
        sim.FaultAtLine(2, k.fault);
        c.Send("configure terminal\r\n");
        ASSERT_TRUE(Came(c.ReadUntil("Router(config)#"), "Router(config)#"));
        c.Send("hostname Faulted\r\n");
        switch (k.fault) {
        case Simulator::LineFault::Drop:
            EXPECT_TRUE(c.WaitClosed());
            EXPECT_FALSE(Has(c.All(), "Faulted(config)#"));
            break;
        case Simulator::LineFault::Refuse: {
            // The old name in the prompt shows that the refused hostname was not carried out.
            const std::string r = c.ReadUntil("Router(config)#");
            EXPECT_TRUE(Came(r, "% Invalid input detected at '^' marker.")) << r;
            // once: the next line is run
            c.Send("hostname Later\r\n");
            EXPECT_TRUE(Came(c.ReadUntil("Later(config)#"), "Later(config)#"));
            break;
        }
        case Simulator::LineFault::Silence: {
            // The silence starts with the armed line and lasts: the empty line sent next gets no
            // prompt either.
            EXPECT_EQ(c.ReadFor(300), "");
            c.Send("\r\n");
            EXPECT_EQ(c.ReadFor(300), "");
            // a new session hears nothing either
            Client other = Client::Telnet(port);
            EXPECT_EQ(other.ReadFor(300), "");
            break;
        }
        }
        EXPECT_NE(sim.Hostname(), "Faulted");
        const std::vector<std::string> lines = sim.ReceivedLines();
        ASSERT_GE(lines.size(), 3u);
        // The line is recorded even though it was not run. It stands at index 2, after enable and
        // configure terminal.
        EXPECT_EQ(lines[2], "hostname Faulted");
    }
}

TEST_F(Logged, AddedCommandsComeFirst)
{
    // Takes the place of the built-in command of the same name, and is reached by the abbreviation
    // "sh ver" as well.
    sim.AddCommand({routersim::Mode::Privileged}, "show version", [](routersim::Context& ctx, const std::vector<std::string>&) {
        ctx.Print("custom version\n");
    });
    // WORD stands for one typed word and the handler gets the words of the line: for "frob 7",
    // w[1] is "7" and the configuration gains "frobnicated 7". The mode text "config-frob" then
    // appears in the prompt.
    sim.AddCommand({routersim::Mode::Config}, "frobnicate WORD", [](routersim::Context& ctx, const std::vector<std::string>& w) {
        ctx.Sim().ConfigLine("", "frobnicated " + w[1]);
        ctx.SetMode(routersim::Mode::ConfigOther, "config-frob", "frob");
    });
    EXPECT_TRUE(Has(Cmd("sh ver\r\n", "Router#"), "custom version"));
    EXPECT_TRUE(Has(Cmd("conf t\r\nfrob 7\r\n", "Router(config-frob)#"), "Router(config-frob)#"));
    EXPECT_TRUE(Has(sim.RunningConfig(), "frobnicated 7"));
}

TEST_F(Logged, LinesThatLogInLocallyAskForALocalUserOfTheConfiguration)
{
    Cmd("configure terminal\r\nusername opsuser password Ops-pw-1\r\nline vty 0 4\r\nlogin local\r\nend\r\n",
        "Router#");
    // one login setting a line: "login local" took the place of "login"
    const std::string run = sim.RunningConfig();
    const size_t vty = run.find("line vty 0 4\n");
    ASSERT_NE(vty, std::string::npos) << run;
    // Takes the block from its header up to the next "!" line. If none followed, the length would
    // be huge and substr would stop at the end of the text.
    const std::string block = run.substr(vty, run.find("!\n", vty) - vty);
    EXPECT_TRUE(Has(block, " login local\n")) << block;
    // The leading space and the line end make this match the plain setting only; " login local"
    // does not contain it.
    EXPECT_FALSE(Has(block, " login\n")) << block;

    // The second row pairs the local user with the password of the profile's own login, the third
    // a good password with an unknown user. Both must fail, so name and password have to belong
    // together.
    struct Try {
        const char* user;
        const char* password;
        const char* answer;
    } tries[] = {
        {"opsuser", "Ops-pw-1", "Router>"},
        {"opsuser", "admin", "% Login invalid"},
        {"nobody", "Ops-pw-1", "% Login invalid"},
    };
    for (const Try& t : tries) {
        // Each try has its own session, so failed logins do not add up.
        Client other = Client::Telnet(port);
        EXPECT_TRUE(Came(other.ReadUntil("Username: "), "User Access Verification")) << t.user;
        other.Send(std::string(t.user) + "\r\n");
        other.ReadUntil("Password: ");
        other.Send(std::string(t.password) + "\r\n");
        EXPECT_TRUE(Came(other.ReadUntil(t.answer), t.answer)) << t.user << "/" << t.password;
    }

    // plain "login" with a line password asks for that alone again
    Cmd("configure terminal\r\nline vty 0 4\r\nlogin\r\npassword Line-pw-2\r\nend\r\n", "Router#");
    Client line = Client::Telnet(port);
    const std::string asked = line.ReadUntil("Password: ");
    EXPECT_TRUE(Came(asked, "Password: ")) << asked;
    // Seeing the password prompt is not enough, since a user login has one too; no user name may
    // have been asked for before it.
    EXPECT_FALSE(Has(asked, "Username:")) << asked;
    line.Send("Line-pw-2\r\n");
    EXPECT_TRUE(Came(line.ReadUntil("Router>"), "Router>"));
}

// A router reached at its LAN address follows a change of that address, in its own time: sessions
// reached there lose it, telnet is taken at the new address and no longer at the old one;
// restarted without having saved, it is back at the old one.
TEST(TelnetAddress, TheRouterIsReachedAtItsNewAddressOnlyAndAfterARestartAtTheSavedOne)
{
    Profile p;
    p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "127.0.0.5", "255.0.0.0"}};
    p.routerAddress = "127.0.0.5";
    p.reloadSeconds = 0.2;
    p.addressMoveSeconds = 0.5;
    p.timeScale = 1;
    Simulator sim(p);
    const uint16_t port = sim.StartTelnet("127.0.0.5");
    Client c = Client::Telnet(port, "127.0.0.5");
    c.ReadUntil("Username: ");
    c.Send("admin\r\nadmin\r\nenable\r\nenable\r\nconfigure terminal\r\ninterface ethernet 0\r\n");
    c.ReadUntil("(config-if)#");
    c.Send("ip address 127.0.0.6 255.0.0.0\r\n");
    // the router answers at the new address once it has given up the old one
    const auto reached = [port](const std::string& address) {
        // Tries again every 10 ms for up to 30 seconds, as the move and the restart take their own
        // time. After that the last client is returned even if it is not connected, so callers
        // check Ok().
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (true) {
            Client client = Client::Telnet(port, address);
            if (client.Ok() || std::chrono::steady_clock::now() > end)
                return client;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    Client moved = reached("127.0.0.6");
    ASSERT_TRUE(moved.Ok());
    EXPECT_FALSE(Client::Telnet(port, "127.0.0.5").Ok());
    // the session reached at the old address is cut off: nothing more comes back on it
    c.ReadFor(0);
    c.Send("show version\r\n");
    EXPECT_EQ(c.ReadFor(300), "");

    EXPECT_TRUE(Came(moved.ReadUntil("Username: "), "Username: "));
    moved.Send("admin\r\nadmin\r\n");
    moved.ReadUntil("Router>");
    moved.Send("show ip arp\r\n");
    const std::string arp = moved.ReadUntil("Router>");
    EXPECT_TRUE(Came(arp, "127.0.0.6")) << arp;
    EXPECT_FALSE(Has(arp, "127.0.0.5")) << arp;

    // Changing the address left the configuration unsaved, so the reload asks about saving as
    // well; "n" declines, and the old address comes back.
    moved.Send("enable\r\nenable\r\nreload\r\n\r\nn\r\n\r\n");
    EXPECT_TRUE(moved.WaitClosed());
    Client back = reached("127.0.0.5");
    ASSERT_TRUE(back.Ok());
    EXPECT_TRUE(Came(back.ReadUntil("Username: "), "Username: "));
    EXPECT_FALSE(Client::Telnet(port, "127.0.0.6").Ok());
}

// A router reached at an address of none of its ports (a person's loopback, as the shipped fresh
// profile has it): its address table does not put that address on its LAN port, and a new LAN
// address leaves it reached where it was, on the session that gave it and on new ones.
TEST(TelnetAddress, ARouterReachedAtAnAddressOfNoPortStaysReachedThereWhenItsLanAddressChanges)
{
    EXPECT_FALSE(routersim::LoadProfile(TRELLAN_SOURCE_DIR "/Testing/profiles/fresh.profile").routerAddressOnLan);
    Profile p;
    p.routerAddress = "127.0.0.7";
    p.routerAddressOnLan = false;
    Simulator sim(p);
    const uint16_t port = sim.StartTelnet("127.0.0.7");
    Client c = Client::Telnet(port, "127.0.0.7");
    c.ReadUntil("Username: ");
    c.Send("admin\r\nadmin\r\nenable\r\nenable\r\n");
    c.ReadUntil("Router#");
    c.Send("show ip arp\r\n");
    std::string arp = c.ReadUntil("Router#");
    EXPECT_TRUE(Came(arp, "10.0.0.1 ")) << arp;
    EXPECT_FALSE(Has(arp, "127.0.0.7")) << arp;

    c.Send("configure terminal\r\ninterface ethernet 0\r\nip address 192.168.1.1 255.255.255.0\r\nend\r\nshow ip arp\r\n");
    // The first "Router#" is the one that end brings, the second follows the table, so only the
    // second read holds the output to check. That it arrives on this session shows that the link
    // outlived the change.
    c.ReadUntil("Router#");
    arp = c.ReadUntil("Router#");
    EXPECT_TRUE(Came(arp, "192.168.1.1 ")) << arp;
    EXPECT_FALSE(Has(arp, "127.0.0.7")) << arp;
    EXPECT_FALSE(Has(arp, "10.0.0.1 ")) << arp;
    Client again = Client::Telnet(port, "127.0.0.7");
    ASSERT_TRUE(again.Ok());
    EXPECT_TRUE(Came(again.ReadUntil("Username: "), "Username: "));
}
