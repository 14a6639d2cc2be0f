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
