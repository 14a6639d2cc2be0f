// The firewall pages' tests: a router model with LANs, an ISP link and NAT, and a user on the
// shown page.
#pragma once

#include "Cmdengine/tests/EndToEndModels.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/InetServerService.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Widgetry/WizardTopic.h"

#include <string>

namespace guard_test {

constexpr const char* kFolder = "SetupFirewall\\SetupFirewallS";

struct Router {
    int lans = 2;               // Ethernet 0 .. lans - 1
    bool isp = true;            // a serial ISP link with a static address
    bool nat = true;            // NAT on the ISP link with a pool 200.1.1.10 - 200.1.1.20
    const char* poolStart = "200.1.1.10";
    const char* poolEnd = "200.1.1.20";
};

class GuardTest : public page_test::PageTest {
protected:
    using PageTest::PageTest;

    // The plug-in, the package and the model of the router.
    void Build(const Router& router, page_test::Family family = page_test::Family::Wren)
    {
        UsePlugin("Stageguard");
        UsePackage(family);
        CRouterData* root = &RouterData();
        e2e::Basics(root);
        const char* addresses[] = {"10.1.1.1", "10.2.2.1"};
        for (int i = 0; i < router.lans; ++i)
            e2e::LAN(root, i, addresses[i], "255.255.255.0", i == 0);
        if (router.isp) {
            m_isp = e2e::Node(e2e::Interface(root, INTERFACE_SERIAL, 0), LAYER_2_HDLC, DEST_ISP);
            e2e::IP(m_isp, "200.1.1.2", "255.255.255.252");
        } else {
            e2e::IP(e2e::Node(e2e::Interface(root, INTERFACE_SERIAL, 0), LAYER_2_HDLC, DEST_RCN), "172.16.0.1",
                    "255.255.255.252");
        }
        e2e::Service<CIPRoutingService>(root, SERVICE_IPROUTING);
        if (router.nat) {
            auto* nat = e2e::Service<CNATService>(root, SERVICE_NAT);
            nat->SetPoolStart(router.poolStart);
            nat->SetPoolEnd(router.poolEnd);
            nat->SetSubnetMask("255.255.255.0");
            nat->SetPoolName("isp-pool");
            if (m_isp)
                nat->SetOutsideLayer2Node(m_isp);
        }
    }
    CInetServerService* Servers()
    {
        CService* service = nullptr;
        RouterData().GetService(&service, SERVICE_INETSERVER, 0);
        return dynamic_cast<CInetServerService*>(service);
    }
    // The service with entries of these kinds, on the interface given.
    CInetServerService* Publish(std::initializer_list<SERVER_PROTOCOL_TYPE> kinds, int ethernet = 0)
    {
        auto* service = e2e::Service<CInetServerService>(&RouterData(), SERVICE_INETSERVER);
        CInterface* lan = nullptr;
        RouterData().GetLANInterface(ethernet, &lan);
        for (SERVER_PROTOCOL_TYPE kind : kinds)
            service->AddServer(kind, "", 0, "", 0, &lan);
        return service;
    }
    CInetServer* Server(SERVER_PROTOCOL_TYPE kind)
    {
        CInetServerService* service = Servers();
        int count = 0;
        if (service)
            service->GetNumberOfServers(&count);
        CInetServer* found = nullptr;
        for (int i = 0; i < count; ++i) {
            CInetServer* server = nullptr;
            service->GetServer(i, &server);
            if (server && server->ProtocolType == kind)
                found = server;
        }
        return found;
    }
    int ServerCount()
    {
        int count = 0;
        if (CInetServerService* service = Servers())
            service->GetNumberOfServers(&count);
        return count;
    }
    void Next()
    {
        User().SetRoot(Frame());
        User().Click(CWizardNavBar::kNext);
        Settle();
    }
    void Back()
    {
        User().SetRoot(Frame());
        User().Click(CWizardNavBar::kBack);
        Settle();
    }
    // Next until the named state is current (at most ten times).
    bool WalkTo(const std::string& state)
    {
        for (int i = 0; i < 10 && Current() != state; ++i)
            Next();
        return Current() == state;
    }
    // The user clicks a control of the shown page.
    void ClickOnPage(int id)
    {
        User().SetRoot(Page());
        EXPECT_TRUE(User().Click(id)) << id;
        User().SetRoot(Frame());
        Settle();
    }
    CWnd* Control(int id) { return Page()->GetDlgItem(id); }
    bool Enabled(int id) { return Control(id)->IsWindowEnabled() != FALSE; }
    bool Checked(int id) { return Page()->IsDlgButtonChecked(id) == BST_CHECKED; }
    bool Shown(int id) { return Control(id)->IsWindowVisible() != FALSE; }
    std::string Text(int id)
    {
        CString text;
        Control(id)->GetWindowText(text);
        return text.Str();
    }
    // The user types an address into an address field, octet by octet.
    void TypeAddress(int field, const std::string& address)
    {
        User().SetRoot(Control(field));
        size_t from = 0;
        for (int octet = 0; octet < 4; ++octet) {
            const size_t dot = address.find('.', from);
            const std::string part = from > address.size() ? "" : address.substr(from, dot - from);
            from = dot == std::string::npos ? address.size() + 1 : dot + 1;
            EXPECT_TRUE(User().Focus(254 + octet));
            // Home and End move between octets: the octet's text is selected as a double click does.
            Control(field)->GetDlgItem(254 + octet)->SendMessage(EM_SETSEL, 0, -1);
            User().PressKey(VK_DELETE);
            if (!part.empty())
                User().TypeText(part);
        }
        User().SetRoot(Frame());
        Settle();
    }

    CLayer2Node* m_isp = nullptr;
};

}  // namespace guard_test
