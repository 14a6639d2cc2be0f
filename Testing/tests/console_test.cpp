// The simulator's console on a pseudo-terminal: same dialogue as telnet, no telnet commands.
#include "Testing/RouterSim.h"
#include "SimClient.h"

#include <gtest/gtest.h>

using routersim::Profile;
using routersim::Simulator;
using simtest::Client;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(Console, ConfiguredRouterAnswersReturnWithPromptAndNoTelnetCommands)
{
    Simulator sim;
    std::string path = sim.StartConsole();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    Client c = Client::Console(path);
    ASSERT_TRUE(c.Ok());
    c.Send("\r\n\r\n");
    EXPECT_TRUE(Has(c.ReadUntil("Router>"), "Router>"));
    c.Send("enable\r\nenable\r\nshow version\r\n");
    std::string r = c.ReadUntil("Router#");
    r += c.ReadUntil("Router#");
    EXPECT_TRUE(Has(r, "Version 12.0(3)")) << r;
    EXPECT_EQ(r.find('\xff'), std::string::npos);
    EXPECT_EQ(sim.ConnectionCount(), 1);

    // exit leaves the console waiting for RETURN, then the dialogue starts again
    c.Send("exit\r\n");
    EXPECT_TRUE(Has(c.ReadUntil("Press RETURN to get started."), "con0 is now available"));
    c.Send("\r\n");
    EXPECT_TRUE(Has(c.ReadUntil("Router>"), "Router>"));
}

TEST(Console, FactoryFreshRouterOffersTheInitialDialogue)
{
    Profile p;
    p.factoryFresh = true;
    Simulator sim(p);
    Client c = Client::Console(sim.StartConsole());
    // the question waits in the terminal; a bare RETURN is not an answer
    c.Send("\r\n\r\n");
    std::string r = c.ReadUntil("% Please answer 'yes' or 'no'.");
    EXPECT_TRUE(Has(r, "initial configuration dialog? [yes/no]:")) << r;
    // Ctrl-C ends the dialogue; the probe's line ends bring up the user prompt
    c.Send("\x03\r\n\r\n\r\n");
    EXPECT_TRUE(Has(c.ReadUntil("Router>"), "Press RETURN to get started!"));
    // no enable password on a fresh router: the console gets straight in
    c.Send("enable\r\n");
    EXPECT_TRUE(Has(c.ReadUntil("Router#"), "Router#"));
}

TEST(Console, CtrlCAndCtrlZLeaveConfigurationMode)
{
    Profile p;
    p.enablePassword.clear();
    Simulator sim(p);
    Client c = Client::Console(sim.StartConsole());
    c.Send("\r\nenable\r\nconfigure terminal\r\ninterface ethernet 0\r\n");
    c.ReadUntil("Router(config-if)#");
    c.Send("\x1a");
    EXPECT_TRUE(Has(c.ReadUntil("Router#"), "^Z"));
    c.Send("conf t\r\n");
    c.ReadUntil("Router(config)#");
    c.Send("\x03");
    EXPECT_TRUE(Has(c.ReadUntil("Router#"), "^C"));
}

TEST(Console, ConsoleLoginAndReloadReboot)
{
    Profile p;
    p.consoleLogin = true;
    p.reloadSeconds = 0.1;
    p.timeScale = 1;
    Simulator sim(p);
    Client c = Client::Console(sim.StartConsole());
    c.Send("\r\n");
    c.ReadUntil("Username: ");
    c.Send("admin\r\nadmin\r\nenable\r\nenable\r\n");
    c.ReadUntil("Router#");
    c.Send("reload\r\n\r\n");
    std::string r = c.ReadUntil("Press RETURN to get started!");
    EXPECT_TRUE(Has(r, "System Bootstrap")) << r;
    EXPECT_EQ(sim.ReloadCount(), 1);
    c.Send("\r\n");
    EXPECT_TRUE(Has(c.ReadUntil("Username: "), "Username: "));
}

// The router's log messages as it prints them: on the console after the prompt that answers the
// line that raised them, on a line of their own, the prompt not printed again; with "logging
// synchronous" the prompt and what was typed come again; none after "no logging console". Over
// telnet only where "terminal monitor" was typed.
TEST(Console, LogMessagesAsTheRouterPrintsThem)
{
    Profile p;
    p.enablePassword.clear();
    p.promptNameLength = 4;
    Simulator sim(p);
    Client c = Client::Console(sim.StartConsole());
    c.Send("\r\nenable\r\nconfigure terminal\r\n");
    c.ReadUntil("Rout(config)#");
    c.Send("interface BRI0\r\n");
    const std::string layer2 = "%ISDN-6-LAYER2UP: Layer 2 for Interface BR0, TEI 64 changed to up\r\n";
    EXPECT_TRUE(Has(c.ReadUntil(layer2), "interface BRI0\r\nRout(config-if)#\r\n" + layer2));
    c.Send("no shutdown\r\n");
    std::string r = c.ReadUntil("state to up\r\n%LINEPROTO-5-UPDOWN: Line protocol on Interface BRI0, changed state to up\r\n");
    EXPECT_TRUE(Has(r, "no shutdown\r\nRout(config-if)#\r\n%LINK-3-UPDOWN: Interface BRI0, changed state to up\r\n")) << r;
    // inside an echo
    sim.LogWhileTyping("descr", "%SYS-5-CONFIG_I: Configured from console by vty0");
    c.Send("description x\r\n");
    r = c.ReadUntil("Rout(config-if)#");
    EXPECT_TRUE(Has(r, "descr\r\n%SYS-5-CONFIG_I: Configured from console by vty0\r\niption x\r\nRout(config-if)#")) << r;
    // the prompt and what was typed again
    c.Send("line con 0\r\nlogging synchronous\r\ninterface BRI0\r\n");
    r = c.ReadUntil(layer2 + "Rout(config-if)#");
    EXPECT_TRUE(Has(r, "interface BRI0\r\nRout(config-if)#\r\n" + layer2 + "Rout(config-if)#")) << r;
    c.Send("end\r\n");
    r = c.ReadUntil("console by console\r\nRout#");
    EXPECT_TRUE(Has(r, "end\r\nRout#\r\n%SYS-5-CONFIG_I: Configured from console by console\r\nRout#")) << r;
    // none on the console after "no logging console"; a 64-character name is refused
    c.Send("configure terminal\r\nno logging console\r\ninterface BRI0\r\nhostname " + std::string(64, 'h') + "\r\nend\r\n");
    r = c.ReadUntil("end\r\nRout#");
    EXPECT_FALSE(Has(r, "%ISDN")) << r;
    EXPECT_TRUE(Has(r, "% Invalid input")) << r;
    // kept in the log all the same
    c.Send("show logging\r\n");
    r = c.ReadUntil("Rout#");
    EXPECT_TRUE(Has(r, "%LINEPROTO-5-UPDOWN: Line protocol on Interface BRI0, changed state to up")) << r;

    // over telnet once "terminal monitor" is typed; raised elsewhere, printed at once
    Client t = Client::Telnet(sim.StartTelnet());
    t.ReadUntil("Username: ");
    t.Send("admin\r\nadmin\r\n");
    t.ReadUntil("Rout>");
    sim.RaiseLog("%LINK-3-UPDOWN: Interface Serial0, changed state to down");
    t.Send("terminal monitor\r\n");
    t.ReadUntil("Rout>");
    sim.RaiseLog("%LINK-3-UPDOWN: Interface Serial0, changed state to up");
    r = t.ReadUntil("state to up\r\n");
    EXPECT_EQ(r, "\r\n%LINK-3-UPDOWN: Interface Serial0, changed state to up\r\n");
    EXPECT_FALSE(Has(t.All(), "state to down")) << t.All();
}
