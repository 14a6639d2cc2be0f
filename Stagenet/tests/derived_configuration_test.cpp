// A router whose LAN side the addressing pages set up (two LANs with IP and IPX), with a NAT pool
// from the pool page's arithmetic and a corporate connection carrying IPX, configured whole on
// the router simulator: the router refuses no command.
#include "Cmdengine/CommandTargetRouter.h"
#include "Cmdengine/Qorv.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/FrameRelayNode.h"
#include "Devstore/IPXNode.h"
#include "Devstore/NATService.h"
#include "Stagenet/IPAddressTopic.h"
#include "Stagenet/IPXAddressTopic.h"
#include "Stagenet/NatPoolRange.h"
#include "Testing/RouterSim.h"
#include "Testing/pages/HarnessRoot.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardNavBar.h"

// The clock on which a router session's pauses pass at once, and the model helpers of the
// command tests.
#include "Cmdengine/tests/EndToEndModels.h"
#include "Cmdengine/tests/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace {

// A router target that keeps every answer of the router.
class RecordingTarget : public CCommandTargetRouter {
public:
    HRESULT Send(const char* command, char* reply, DWORD size) override
    {
        const HRESULT hr = CCommandTargetRouter::Send(command, reply, size);
        if (reply && size) {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_replies += reply;
        }
        return hr;
    }
    // The first answer line in which the router refused a command; empty when none.
    std::string Refused() const
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        for (const char* mark : {"% Invalid", "% Incomplete", "% Ambiguous", "% Unrecognized"}) {
            const size_t at = m_replies.find(mark);
            if (at != std::string::npos)
                return m_replies.substr(at, m_replies.find('\n', at) - at);
        }
        return {};
    }

private:
    mutable std::mutex m_mutex;
    std::string m_replies;
};

class DerivedConfigurationTest : public page_test::PageTest {
protected:
    // Types into a field of the shown page (the frame's hidden pages hold the same ids).
    void TypeInto(int id, const std::string& text)
    {
        CWnd* field = Page()->GetDlgItem(id);
        ASSERT_NE(field, nullptr);
        field->SetFocus();
        field->SendMessage(EM_SETSEL, 0, -1);
        User().TypeText(text);
        Settle();
    }
    void TypeIP(int id, const std::string& address)
    {
        CWnd* field = Page()->GetDlgItem(id);
        ASSERT_NE(field, nullptr);
        std::string rest = address;
        for (int k = 0; k < 4; ++k) {
            const size_t dot = rest.find('.');
            field->GetDlgItem(CIPEditControl::kFirstOctetId + k)->SetWindowText(rest.substr(0, dot).c_str());
            rest = dot == std::string::npos ? "" : rest.substr(dot + 1);
        }
        Settle();
    }
    void Next() { User().Click(CWizardNavBar::kNext); }
};

TEST_F(DerivedConfigurationTest, TwoLansANatPoolAndIpxGoIntoTheRouterWithNoCommandRefused)
{
    UsePlugin("Stagenet");
    UsePackage(page_test::Family::Wren);
    CRouterData* root = &RouterData();
    e2e::Basics(root);
    for (int n : {0, 1})
        e2e::Interface(root, INTERFACE_ETHERNET, n);
    CLayer2Node* isp = e2e::Node(e2e::Interface(root, INTERFACE_SERIAL, 0), LAYER_2_HDLC, DEST_ISP);
    e2e::IP(isp, "200.1.1.2", "255.255.255.252");
    CLayer2Node* corporate = e2e::Node(e2e::Interface(root, INTERFACE_SERIAL, 1), LAYER_2_FRAME_RELAY, DEST_RCN);
    dynamic_cast<CFrameRelayNode*>(corporate)->SetDLCI(16);
    e2e::IP(corporate, "172.16.0.1", "255.255.255.252");
    e2e::IPX(corporate, "C0FFEE");
    e2e::Service<CIPRoutingService>(root, SERVICE_IPROUTING);
    e2e::Service<CIPXRoutingService>(root, SERVICE_IPXROUTING);
    auto* nat = e2e::Service<CNATService>(root, SERVICE_NAT);
    ASSERT_EQ(nat->SetOutsideLayer2Node(isp), S_OK);
    const NatPoolAnswer pool = nat_pool::FromNetwork("200.1.1.16", "255.255.255.240", [](const std::string&) {
        return false;
    });
    ASSERT_EQ(pool.field, 0);
    nat->SetPoolStart(pool.first.c_str());
    nat->SetPoolEnd(pool.last.c_str());
    nat->SetSubnetMask(pool.mask.c_str());
    nat->SetPoolName("ISPNATPool");
    nat->SetOverloaded(0);

    // The LAN side through the pages: each LAN's IP and IPX page in turn.
    ASSERT_EQ(Start("SetupLayer3\\ConfigLANIfsS"), S_OK);
    const struct {
        const char *address, *ipx;
    } lans[] = {{"192.168.1.1", "A1"}, {"192.168.2.1", "A2"}};
    for (const auto& lan : lans) {
        ASSERT_EQ(Current(), "SetupLayer3\\IPD");
        TypeIP(CIPAddressTopic::kAddress, lan.address);
        TypeIP(CIPAddressTopic::kMask, "255.255.255.0");
        Next();
        ASSERT_EQ(Current(), "SetupLayer3\\IPXD");
        TypeInto(CIPXAddressTopic::kNumber, lan.ipx);
        Page()->GetDlgItem(CIPXAddressTopic::kFrameType)->SendMessage(CB_SETCURSEL, 0, 0);  // "Ethernet II"
        Next();
    }
    ASSERT_EQ(Current(), kHarnessEndName);
    ASSERT_EQ(root->GenerateEverything(), S_OK);

    // The router, on loopback; the session's pauses pass at once.
    qorv_test::UsePauseFreeClock clock;
    routersim::Profile profile = qorv_test::BranchProfile();
    profile.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "", ""},
                          {"Ethernet1", "QUICC Ethernet", "up", "up", "", ""},
                          {"Serial0", "WIC T1-DSU", "up", "up", "", ""},
                          {"Serial1", "WIC T1-DSU", "up", "up", "", ""}};
    routersim::Simulator sim(profile);
    const uint16_t port = sim.StartTelnet();
    _PACKAGE_INFO package{};
    std::strcpy(package.szName, "Wren");
    std::strcpy(package.szSupportedTypes, "1600,WN-H 12");
    root->SetRoutersPackage(&package);
    root->set_MinimumQorvVersion(11, 3, 0);
    CCurrentConnection* session = nullptr;
    ASSERT_EQ(root->GetCurrentConnection(&session), S_OK);
    session->SetDesiredConnectionType(CONNECTION_C_TELNET);
    session->SetDesiredIPAddress("127.0.0.1");
    session->set_TelnetPortNumber(port);
    session->SetUserName(profile.loginUser.c_str());
    session->SetPassword(profile.loginPassword.c_str());
    session->SetEnablePassword(profile.enablePassword.c_str());

    RecordingTarget router;
    CAsyncObject request{1, nullptr, nullptr, 0};
    CQorv qorv(CMessageTarget::NewGroup());
    ASSERT_EQ(qorv.Login(&request, root, &router), S_OK);
    EXPECT_EQ(qorv.ConfigureRouter(&request, root, &router), S_OK);
    EXPECT_EQ(router.Refused(), "");
    router.Disconnect();
    const std::string running = sim.RunningConfig();
    for (const char* line : {"ip address 192.168.1.1 255.255.255.0", "ip address 192.168.2.1 255.255.255.0",
                             "ipx network A1", "ipx network A2", "ipx network C0FFEE",
                             "ip nat pool ISPNATPool 200.1.1.17 200.1.1.30"})
        EXPECT_NE(running.find(line), std::string::npos) << line << "\n" << running;
    root->SetRoutersPackage(nullptr);
}

}  // namespace
