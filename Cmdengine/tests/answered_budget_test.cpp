// The budget the routers' answers renew, against a session with the router simulator, on a clock
// the test moves.
#include "Cmdengine/AnsweredBudget.h"
#include "Cmdengine/CommandTargetRouter.h"
#include "Platform/Clock.h"
#include "Testing/RouterSim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

class AnsweredBudgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const uint16_t port = m_sim.StartTelnet();
        ASSERT_EQ(m_target.Connect("127.0.0.1", port), S_OK);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_sim.ConnectionCount() < 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(m_target.WaitForGreeting(60000), S_OK);  // a hang guard: ends once the greeting is in
        ASSERT_EQ(Send("opsuser\r\nPw0rd-xq\r\n"), S_OK);
        // from here the test moves the clock
        m_clock = std::make_shared<platform::ManualClock>(platform::CurrentClock()->MonotonicMs());
        m_use = std::make_unique<platform::ScopedClock>(m_clock);
    }
    void TearDown() override
    {
        m_target.Disconnect();
        m_use.reset();
    }
    HRESULT Send(const char* command)
    {
        char out[4096];
        CConnectionLock hold(&m_target);
        return m_target.Send(command, out, sizeof out);
    }
    void Pass(int seconds) { m_clock->Advance(static_cast<uint64_t>(seconds) * 1000); }

    routersim::Simulator m_sim{[] {
        routersim::Profile p;
        p.loginUser = "opsuser";
        p.loginPassword = "Pw0rd-xq";
        return p;
    }()};
    CCommandTargetRouter m_target;
    std::shared_ptr<platform::ManualClock> m_clock;
    std::unique_ptr<platform::ScopedClock> m_use;
};

constexpr int kKeep = CAnsweredBudget::kKeepWhileAnswered;

// Nothing heard since the start: the budget counts down to its end whatever came before it.
TEST_F(AnsweredBudgetTest, ABudgetNoAnswerRenewedEndsOnTime)
{
    CAnsweredBudget budget;
    budget.Start(60);
    Pass(59);
    EXPECT_FALSE(budget.Renew());
    EXPECT_EQ(budget.Left(), 1);
    EXPECT_FALSE(budget.Renewed());
    Pass(1);
    EXPECT_FALSE(budget.Renew());
    EXPECT_EQ(budget.Left(), 0);
    EXPECT_EQ(budget.CommandsSent(), 0u);
}

// Answers renew the budget near its end, and it then tells the commands sent; an answer as old as
// the silence limit renews nothing, and the budget ends its keep after the last renewal.
TEST_F(AnsweredBudgetTest, AnswersRenewTheBudgetUntilTheRouterIsQuiet)
{
    CAnsweredBudget budget;
    budget.Start(60);
    ASSERT_EQ(Send("show version\r\n"), S_OK);
    EXPECT_FALSE(budget.Renew());  // far from its end: nothing to renew
    EXPECT_FALSE(budget.Renewed());
    Pass(50);
    ASSERT_EQ(Send("show clock\r\n"), S_OK);
    ASSERT_EQ(Send("show users\r\n"), S_OK);
    Pass(11);  // past the budget's own end, the last answer within the silence limit
    EXPECT_TRUE(budget.Renew());
    EXPECT_TRUE(budget.Renewed());
    EXPECT_EQ(budget.Left(), kKeep);
    EXPECT_EQ(budget.CommandsSent(), 3u);
    Pass(1);  // the answer as old as the silence limit
    EXPECT_FALSE(budget.Renew());
    EXPECT_EQ(budget.Left(), kKeep - 1);
    Pass(kKeep - 1);
    EXPECT_FALSE(budget.Renew());
    EXPECT_EQ(budget.Left(), 0);
    budget.Stop();
    EXPECT_FALSE(budget.Renewed());
}

}  // namespace
