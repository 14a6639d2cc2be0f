// Keeping the model current from the router simulator, and taking interfaces down and up.
#include "BRITestSupport.h"
#include "Devstore/Interface.h"
#include "Devstore/RouterMBoard.h"
#include "SessionTestSupport.h"

using qorv_test::SessionFixture;

namespace {

// The fixture opens no session by itself, so each test shows whether a call needs a Login before
// it or connects on its own.
class KeepCurrent : public SessionFixture {
protected:
    // Reads the simulator's running configuration, not the model. The searched text also ends a
    // line " no shutdown", so a false result relies on the block leaving that line out for an
    // interface that is up.
    bool EthernetShut() const { return RunningBlock("interface Ethernet0").find(" shutdown\n") != std::string::npos; }
};

TEST_F(KeepCurrent, ShutdownAndStartupOfAnInterface)
{
    CInterface* eth = qorv_test::AddInterface(m_root.get(), INTERFACE_ETHERNET, 0);
    ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);

    ASSERT_EQ(m_qorv->ShutdownInterface(eth, &m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_listener->LastParam(MT_QORV_INTERFACE_SHUT_DOWN), reinterpret_cast<LPARAM>(eth));
    EXPECT_TRUE(EthernetShut());

    ASSERT_EQ(m_qorv->StartupInterface(eth, &m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_listener->LastParam(MT_QORV_INTERFACE_STARTED), reinterpret_cast<LPARAM>(eth));
    EXPECT_FALSE(EthernetShut());
    const auto lines = m_sim->ReceivedLines();
    // Guards the index below: size() is unsigned, so with fewer than two lines size() - 2 would
    // wrap round.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "interface ethernet 0");
    EXPECT_EQ(lines.back(), "no shutdown");
    // the session stays in the interface's mode
    QORV_STATE state = QORV_STATE_UNKNOWN;
    ASSERT_EQ(m_qorv->GetCurrentState(&state, &m_target), S_OK);
    EXPECT_EQ(state, QORV_STATE_CONFIG_IF);
}

TEST_F(KeepCurrent, ShutdownNeedsAnOpenSession)
{
    CInterface* eth = qorv_test::AddInterface(m_root.get(), INTERFACE_ETHERNET, 0);
    // A null target gives exactly E_POINTER. The unopened target below may fail with any code, but
    // must not make the call connect.
    EXPECT_EQ(m_qorv->ShutdownInterface(eth, &m_request, m_root.get(), nullptr), E_POINTER);
    EXPECT_TRUE(FAILED(m_qorv->ShutdownInterface(eth, &m_request, m_root.get(), &m_target)));
    EXPECT_EQ(m_sim->ConnectionCount(), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_INTERFACE_SHUT_DOWN), 0);
}

TEST_F(KeepCurrent, WholeRouterWithoutObjectsReadsOnlyItsLoad)
{
    // There is no Login here: KeepRouterCurrent brings up the session itself, unlike
    // ShutdownInterface.
    ASSERT_EQ(m_qorv->KeepRouterCurrent(&m_request, m_root.get(), &m_target), S_OK);
    const auto lines = m_sim->ReceivedLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "show process cpu");
    EXPECT_EQ(lines.back(), "show process mem");
    CRouterMBoard* board = nullptr;
    ASSERT_EQ(m_root->GetRouterMBoard(&board), S_OK);
    int cpu = 0, total = 0, used = 0;
    board->GetCPU5Sec(&cpu);
    board->GetMemoryTotal(&total);
    board->GetMemoryUsed(&used);
    EXPECT_EQ(cpu, m_profile.cpu5s);
    EXPECT_EQ(total, m_profile.memTotal);
    EXPECT_EQ(used, m_profile.memUsed);
}

TEST_F(KeepCurrent, WholeRouterCountersMove)
{
    m_profile.trafficPerShow = 3;
    m_profile.cpu5s = 42;
    // The profile is filled in first so that the new simulator answers from it, and the channel
    // state is set afterwards, on the simulator the session will meet.
    NewSimulator();
    m_sim->SetChannelState("BRI0:1", "data link layer up");
    qorv_test::BRIModel bri = qorv_test::AddBRI(m_root.get(), 0, SWITCH_NET3);
    qorv_test::AddInterface(m_root.get(), INTERFACE_ETHERNET, 0);
    int first = 0, second = 0;
    ASSERT_EQ(m_qorv->KeepRouterCurrent(&m_request, m_root.get(), &m_target), S_OK);
    bri.bri->GetPacketsIn(&first);
    ASSERT_EQ(m_qorv->KeepRouterCurrent(&m_request, m_root.get(), &m_target), S_OK);
    bri.bri->GetPacketsIn(&second);
    // Only the direction is checked. Above 0 proves that the first pass read the router, and the
    // rise proves that the second pass asked again.
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    CHANNEL_STATUS status = CHANNEL_STATUS_UNKNOWN;
    // Channel "BRI0:1" on the router is index 0 in the model.
    bri.ch[0]->GetChannelStatus(&status);
    EXPECT_EQ(status, CHANNEL_STATUS_CONNECTED);
    CRouterMBoard* board = nullptr;
    ASSERT_EQ(m_root->GetRouterMBoard(&board), S_OK);
    int cpu = 0;
    board->GetCPU5Sec(&cpu);
    EXPECT_EQ(cpu, 42);
}

} // namespace
