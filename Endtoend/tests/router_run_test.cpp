// The whole wizard run against the router simulator: a factory-fresh router found by discovery on
// loopback, reached over telnet, configured, tested and saved; its running configuration holds what
// the model derived and no command was refused.
#include "Endtoend/tests/Shapes.h"
#include "Endtoend/tests/WizardRun.h"

#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Testing/RouterSim.h"
#include "Widgetry/RouterListCtrl.h"

#include <memory>
#include <set>
#include <stdexcept>
#include <unistd.h>

namespace endtoend {
namespace {

// A configuration's lines in any order, without the separators and the end mark.
std::multiset<std::string> Lines(const std::string& config)
{
    std::multiset<std::string> lines;
    for (const std::string& line : CommandLines(config))
        if (line != "end" && !line.empty())
            lines.insert(line);
    return lines;
}

class RouterRunTest : public WizardRunTest, public ::testing::WithParamInterface<Shape> {
protected:
    void TearDown() override
    {
        WizardRunTest::TearDown();
        m_sim.reset();
    }
    // The factory-fresh router of the shape on a loopback address of this process, telnet on its
    // standard port (a discovered router is reached there); the discovery answer and the HTTP set-up
    // server beside it.
    void FreshRouter(const Shape& shape)
    {
        const int pid = static_cast<int>(::getpid());
        m_address = "127.44." + std::to_string(pid / 250 % 250 + 1) + "." + std::to_string(pid % 250 + 1);
        routersim::Profile profile;
        profile.factoryFresh = true;
        profile.discoveryHost = "router.setup";
        profile.routerAddress = m_address;
        profile.model = shape.routerModel;
        profile.interfaces = shape.routerInterfaces;
        if (!shape.phonePorts)
            profile.unsupported.insert("pots");
        // The loopback address the PC reaches the router at is no address of the router's LAN: the
        // router's address table leaves it out, so the LAN address is the one the user types.
        profile.showOutputs["show ip arp"] =
            "Protocol  Address          Age (min)  Hardware Addr   Type   Interface\n"
            "Internet  10.0.0.1                -   0010.7b3a.1c2d  ARPA   Ethernet0\n";
        m_sim = std::make_unique<routersim::Simulator>(profile);
        try {
            m_sim->StartTelnet(m_address, 23);
        } catch (const std::runtime_error& e) {
            GTEST_SKIP() << "the telnet port of a router cannot be taken here: " << e.what();
        }
        const uint16_t dns = m_sim->StartDns(m_address);
        const uint16_t http = m_sim->StartHttp(m_address);
        hub_test::WriteFile(Cwd("trellan.ini"), "[TrellanAdmin]\r\nDiscoveryHostName=router.setup\r\n"
                                                "DiscoveryServer=" + m_address + "\r\nDiscoveryPort=" +
                                                    std::to_string(dns) + "\r\nHTTPSetupPort=" + std::to_string(http) +
                                                    "\r\n");
    }

    std::string m_address;
    std::unique_ptr<routersim::Simulator> m_sim;
};

TEST_P(RouterRunTest, TheRouterIsConfiguredTestedAndSaved)
{
    const Shape& shape = GetParam();
    FreshRouter(shape);
    if (IsSkipped() || HasFatalFailure())
        return;
    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    Walk(RouterSteps(shape));
    if (HasFatalFailure())
        return;
    CRouterData* data = Data();
    ASSERT_NE(data, nullptr);
    // Saved after the last change: what the router starts with is what it runs.
    const std::string running = m_sim->RunningConfig();
    EXPECT_GE(m_sim->SaveCount(), 1);
    EXPECT_EQ(Lines(m_sim->StartupConfig()), Lines(running));
    for (const std::string& line : shape.running)
        EXPECT_NE(running.find(line), std::string::npos) << "no \"" << line << "\" in\n" << running;
    CString refused;
    EXPECT_FALSE(SUCCEEDED(Model()->GetRefusedCommand(refused)) && !refused.IsEmpty()) << refused.Str();
}

INSTANTIATE_TEST_SUITE_P(Shapes, RouterRunTest, ::testing::ValuesIn(RouterShapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) { return info.param.name; });

}  // namespace
}  // namespace endtoend
