// Keeping the model current from the router simulator, and taking interfaces down and up.
#include "Devstore/Interface.h"
#include "SessionTestSupport.h"

using qorv_test::SessionFixture;

namespace {

class KeepCurrent : public SessionFixture {
protected:
    CInterface* AddInterface(INTERFACE_TYPE type, int number)
    {
        CInterface* itf = nullptr;
        EXPECT_EQ(m_root->AddInterface(type, &itf), S_OK);
        itf->SetInterfaceNumber(number);
        return itf;
    }
    bool EthernetShut() const
    {
        const std::string config = m_sim->RunningConfig();
        const size_t start = config.find("interface Ethernet0\n");
        const std::string section = config.substr(start, config.find("!", start) - start);
        return section.find(" shutdown\n") != std::string::npos;
    }
};

TEST_F(KeepCurrent, ShutdownAndStartupOfAnInterface)
{
    CInterface* eth = AddInterface(INTERFACE_ETHERNET, 0);
    ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);

    ASSERT_EQ(m_qorv->ShutdownInterface(eth, &m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_listener->LastParam(MT_QORV_INTERFACE_SHUT_DOWN), reinterpret_cast<LPARAM>(eth));
    EXPECT_TRUE(EthernetShut());

    ASSERT_EQ(m_qorv->StartupInterface(eth, &m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_listener->LastParam(MT_QORV_INTERFACE_STARTED), reinterpret_cast<LPARAM>(eth));
    EXPECT_FALSE(EthernetShut());
    const auto lines = m_sim->ReceivedLines();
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
    CInterface* eth = AddInterface(INTERFACE_ETHERNET, 0);
    EXPECT_EQ(m_qorv->ShutdownInterface(eth, &m_request, m_root.get(), nullptr), E_POINTER);
    EXPECT_TRUE(FAILED(m_qorv->ShutdownInterface(eth, &m_request, m_root.get(), &m_target)));
    EXPECT_EQ(m_sim->ConnectionCount(), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_INTERFACE_SHUT_DOWN), 0);
}

} // namespace
