// The wizard worked at the console against the router simulator on loopback: the frame's Next
// refuses at the console where the window greys it, while the router is being searched for and
// after an apply that lost the router, so nothing is saved on a router that is half set up.
#include "Endtoend/tests/Shapes.h"
#include "Endtoend/tests/SimulatorRun.h"
#include "Endtoend/tests/WizardRun.h"

#include "Hubcore/Model.h"
#include "Testing/RouterSim.h"
#include "Trellan/Console.h"
#include "Trellan/PageView.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace endtoend {
namespace {

constexpr int kSetupAndTest = 1040;  // the start page's "Setup and Test"

::testing::AssertionResult Has(const std::string& text, const std::string& piece)
{
    if (text.find(piece) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no\n" << piece << "\nin\n" << text;
}

class ConsoleRunTest : public WizardRunTest {
protected:
    void TearDown() override
    {
        m_console.reset();
        if (m_out)
            std::fclose(m_out);
        WizardRunTest::TearDown();
        m_sim.reset();
    }

    // A factory-fresh router found by discovery on a loopback address of this process, telnet on
    // its standard port, with the discovery answer and the HTTP set-up server beside it.
    void FreshRouter(const Shape& shape)
    {
        const std::string address = ProcessAddress(45);
        m_sim = std::make_unique<routersim::Simulator>(FreshProfile(shape, address));
        std::string why;
        if (!StartDiscoverable(*m_sim, address, Cwd("trellan.ini"), &why))
            GTEST_SKIP() << "the telnet port of a router cannot be taken here: " << why;
    }

    // The steps of the shape's run up to the state named (excluded).
    std::vector<Step> StepsBefore(const Shape& shape, const std::string& state)
    {
        std::vector<Step> steps = RouterSteps(shape, false);
        steps.erase(std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return s.state == state; }), steps.end());
        return steps;
    }

    // Types the line at the console; what it answered.
    std::string Type(const std::string& line, bool* taken = nullptr)
    {
        if (!m_console) {
            m_out = std::tmpfile();
            m_console = std::make_unique<CConsoleCommands>(*m_app, m_out);
        }
        std::fflush(m_out);
        const long from = std::ftell(m_out);
        const bool ok = m_console->Handle(line);
        Settle();
        if (taken)
            *taken = ok;
        std::fflush(m_out);
        std::fseek(m_out, from, SEEK_SET);
        std::string text;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, m_out)) > 0;)
            text.append(buf, n);
        std::fseek(m_out, 0, SEEK_END);
        return text;
    }

    routersim::Simulator* Router() override { return m_sim.get(); }

    std::unique_ptr<routersim::Simulator> m_sim;
    std::FILE* m_out = nullptr;
    std::unique_ptr<CConsoleCommands> m_console;
};

TEST_F(ConsoleRunTest, NextWaitsWhileTheRouterIsSearchedForAndTheSearchGoesOn)
{
    const Shape shape = RouterShapes()[0];
    FreshRouter(shape);
    if (IsSkipped() || HasFatalFailure())
        return;
    // The router is slow to tell its version: the search waits on it.
    m_sim->HoldAtCommand("show version");
    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    Walk(StepsBefore(shape, "QorvConnect\\Connect"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); })) << View();
    ASSERT_EQ(Current(), "QorvConnect\\Connect");

    bool taken = true;
    EXPECT_EQ(Type("next", &taken), "next: the \"Next >\" button is disabled on this page\n");
    EXPECT_FALSE(taken);
    EXPECT_EQ(Type("jump SetupType\\TypeOfSetup", &taken), "jump: the \"Next >\" button is disabled on this page\n");
    EXPECT_EQ(Current(), "QorvConnect\\Connect");

    // The router answers: the search ends by itself, with the session open.
    m_sim->ReleaseHeld();
    ASSERT_TRUE(SettleUntil([&] { return Current() != "QorvConnect\\Connect"; })) << View();
    EXPECT_EQ(Current(), "SetupType\\TypeOfSetup");
    ASSERT_NE(Model(), nullptr);
    EXPECT_EQ(Model()->IsConnected(), S_OK);
    EXPECT_TRUE(Has(page_view::Describe(Current()), "1503 \"Next >\",")) << "Next is given back on the next page";
}

TEST_F(ConsoleRunTest, AfterTheApplyLostTheRouterNextRefusesAndNothingIsSaved)
{
    const Shape shape = RouterShapes()[0];
    FreshRouter(shape);
    if (IsSkipped() || HasFatalFailure())
        return;
    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    WalkSeen(StepsBefore(shape, "SetupTest\\StartSetup"));
    ASSERT_FALSE(HasFatalFailure());
    // The link goes in the middle of the configuration.
    const int saves = m_sim->SaveCount();
    const std::string saved = m_sim->StartupConfig();
    m_sim->DropAtCommand("hostname ");
    Walk({{"SetupTest\\StartSetup", {Click(kSetupAndTest)}, Step::Wait}});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(SettleUntil([] { return page_view::ShownError().find("does not answer") != std::string::npos; }))
        << View();
    ASSERT_EQ(Current(), "SetupTest\\SetupAndTest");

    bool taken = true;
    EXPECT_EQ(Type("next", &taken), "next: the \"Next >\" button is disabled on this page\n");
    EXPECT_FALSE(taken);
    EXPECT_EQ(Type("click 1503"), "control 1503 is disabled\n");
    EXPECT_EQ(Type("jump SetupTest\\SaveToFile"), "jump: the \"Next >\" button is disabled on this page\n");
    EXPECT_TRUE(Has(Type("show"), "1503 \"Next >\" (disabled)"));
    EXPECT_EQ(Current(), "SetupTest\\SetupAndTest");
    EXPECT_EQ(m_sim->SaveCount(), saves);
    EXPECT_EQ(m_sim->StartupConfig(), saved) << "the router keeps the configuration it started with";
}

}  // namespace
}  // namespace endtoend
