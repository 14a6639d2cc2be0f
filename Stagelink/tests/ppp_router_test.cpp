// The PPP page's answers on an ISDN connection to a provider, derived and sent to the router
// simulator: the router keeps its own name and login, and gives the peer the PPP user name.
#include "Cmdengine/Qorv.h"
#include "Cmdengine/tests/EndToEndModels.h"
#include "Cmdengine/tests/ServiceSimTestSupport.h"
#include "Cmdengine/tests/SessionTestSupport.h"
#include "Devstore/CurrentConnection.h"
#include "Stagelink/PPPDlg.h"
#include "Testing/RouterSim.h"
#include "LinkPageTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PppRouterTest : public link_test::LinkPageTest {};

// Follows the answers all the way: the page stores them in the router data, GenerateEverything
// derives the rest, a session sends the result to the simulator, and the simulator's running
// configuration is compared with what was typed.
TEST_F(PppRouterTest, TheRouterKeepsItsNameAndLoginAndSpeaksThePppUserNameToItsPeer)
{
    // This test does not call Prepare. Country, plug-in and package are set by hand, and itf and
    // node are pointed at the interface and dialer that the e2e helpers build.
    CCountry::m_strCountryName = "Germany";
    UsePlugin("Stagelink");
    UsePackage(page_test::Family::Wren);
    CRouterData* root = &RouterData();
    e2e::Basics(root);  // the router's name: "Branch-7"
    e2e::LAN(root, 0, "10.0.0.1", "255.255.255.0", 0);
    itf = e2e::Interface(root, INTERFACE_BRI, 0);
    node = e2e::Dialer(itf, DEST_ISP);
    e2e::IP(node, nullptr, nullptr)->SetIPNegotiatedEnabled(1);
    dynamic_cast<CPPPNode*>(node)->SetPhoneNumber1("0301234567");
    e2e::Service<CIPRoutingService>(root, SERVICE_IPROUTING);

    ASSERT_EQ(Open("SetupLayer12\\PPPDState"), S_OK);
    ASSERT_EQ(Current(), "SetupLayer12\\PPPDState");
    Replace(CPPPDlg::kUserName, "user@isp.example");
    Replace(CPPPDlg::kPassword, "s3cret-9");
    Replace(CPPPDlg::kCentral, "hq");
    Next();
    ASSERT_EQ(Current(), link_test::kEnd) << HelpText();
    // The wizard is ended and its pending work settled before anything is derived from the data it
    // filled.
    App().EndTree();
    Settle();

    ASSERT_EQ(root->GenerateEverything(), S_OK);
    routersim::Profile profile = qorv_test::BranchProfile();
    profile.unsupported.clear();
    qorv_test::UsePauseFreeClock clock;
    routersim::Simulator sim(profile);
    CCurrentConnection* current = nullptr;
    ASSERT_EQ(root->GetCurrentConnection(&current), S_OK);
    current->SetDesiredConnectionType(CONNECTION_C_TELNET);
    current->SetDesiredIPAddress("127.0.0.1");
    // Starting the simulator's Telnet side yields the port, so it must run before the session
    // connects.
    current->set_TelnetPortNumber(sim.StartTelnet());
    current->SetUserName(profile.loginUser.c_str());
    current->SetPassword(profile.loginPassword.c_str());
    current->SetEnablePassword(profile.enablePassword.c_str());
    service_gen::RecordingTarget router;
    CQorv session(CMessageTarget::NewGroup());
    CAsyncObject request{1, nullptr, nullptr, 0};
    EXPECT_EQ(session.ConfigureRouter(&request, root, &router), S_OK);
    router.Disconnect();
    EXPECT_EQ(router.Refused(), "");

    const std::string running = sim.RunningConfig();
    for (const char* part : {"hostname Branch-7\n", "username Branch-7 ", " ppp chap hostname user@isp.example\n",
                             " ppp pap sent-username user@isp.example ", " dialer remote-name hq\n"})
        EXPECT_NE(running.find(part), std::string::npos) << part << "\n" << running;
    for (const char* part : {"\nhostname user@isp.example", "\nusername user@isp.example"})
        EXPECT_EQ(running.find(part), std::string::npos) << part << "\n" << running;
}

}  // namespace
