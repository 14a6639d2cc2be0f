// A whole derived model with a firewall, a published server, NAT, DHCP and DNS through the
// whole-router configuration: what it writes into a ".qorv" file (the golden file), and on the
// router simulator a second run that leaves nothing of the first run's access lists behind.
#include "Devstore/InetServer.h"
#include "EndToEndModels.h"
#include "ServiceSimTestSupport.h"

namespace {

// The firewall model of the end-to-end set with a name server, and translation that names its
// outside connection.
HRESULT FirewallModel(CRouterData* root)
{
    root->AddSupportedService(SERVICE_DNS);
    e2e::Service<CDNSService>(root, SERVICE_DNS)->SetDNSServer("200.1.1.53", 0);
    HRESULT hr = e2e::IspOverSerialWithBackup(root);
    if (FAILED(hr))
        return hr;
    CInterface* serial = nullptr;
    CLayer2Node* isp = nullptr;
    CService* nat = nullptr;
    if (FAILED(hr = root->GetInterface(&serial, INTERFACE_SERIAL, 0, -1)) ||
        FAILED(hr = serial->GetLayer2Node(0, &isp)) || FAILED(hr = root->GetService(&nat, SERVICE_NAT, 0)))
        return hr;
    return dynamic_cast<CNATService*>(nat)->SetOutsideLayer2Node(isp);
}

class DerivedModel : public qorv_test::ModelFixture {
protected:
    CAsyncObject m_request{1, nullptr, nullptr, 0};
};

TEST_F(DerivedModel, FirewallServersDHCPAndDNSIntoAFile)
{
    ASSERT_EQ(FirewallModel(m_root.get()), S_OK);
    const std::string path = Cwd() + "/branch.qorv";
    CCommandTargetFile file;
    file.SetFilename(path.c_str());
    CQorv session(m_group);
    ASSERT_EQ(session.ConfigureRouter(&m_request, m_root.get(), &file), S_OK);
    const std::string text = qorv_test::ReadWhole(path);
    // the header, with the day, ends at the first empty line
    const std::string body = text.substr(text.find("\r\n\r\n") + 4);
    EXPECT_EQ(body,
              qorv_test::ReadWhole(std::string(TRELLAN_SOURCE_DIR) + "/Cmdengine/tests/golden/firewall_model.qorv"));
}

class DerivedModelOnRouter : public qorv_test::SessionFixture {
protected:
    DerivedModelOnRouter()
    {
        m_profile.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "", ""},
                                {"Ethernet1", "QUICC Ethernet", "up", "up", "", ""},
                                {"Serial0", "WIC T1-DSU", "up", "up", "", ""},
                                {"BRI0", "BRI with S/T interface", "up", "up", "", ""}};
    }
    void TearDown() override
    {
        m_router.Disconnect();
        SessionFixture::TearDown();
    }
    std::string AccessLists()
    {
        EXPECT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_router, QORV_STATE_PRIVILEGED), S_OK);
        std::vector<char> reply(16384, '\0');
        EXPECT_EQ(m_router.Send("show access-lists\r\n", reply.data(), 16384), S_OK);
        return reply.data();
    }
    static int Occurrences(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    service_gen::RecordingTarget m_router;
};

TEST_F(DerivedModelOnRouter, SecondRunLeavesNoOldListEntries)
{
    ASSERT_EQ(FirewallModel(m_root.get()), S_OK);
    ASSERT_EQ(m_qorv->ConfigureRouter(&m_request, m_root.get(), &m_router), S_OK);
    const std::string first = AccessLists();
    EXPECT_EQ(Occurrences(first, "permit tcp any host 10.2.2.10 eq www"), 1) << first;

    // the published server moves; the lists are derived again and sent again
    CService* service = nullptr;
    ASSERT_EQ(m_root->GetService(&service, SERVICE_INETSERVER, 0), S_OK);
    CInetServer* server = nullptr;
    ASSERT_EQ(dynamic_cast<CInetServerService*>(service)->GetServer(0, &server), S_OK);
    server->InsideIPAddress = "10.2.2.20";
    ASSERT_EQ(m_root->GenerateEverything(), S_OK);
    ASSERT_EQ(m_qorv->ConfigureRouter(&m_request, m_root.get(), &m_router), S_OK);
    const std::string second = AccessLists();
    EXPECT_EQ(Occurrences(second, "10.2.2.10"), 0) << second;
    EXPECT_EQ(Occurrences(second, "permit tcp any host 10.2.2.20 eq www"), 1) << second;
    EXPECT_EQ(Occurrences(second, "deny ip any any"), Occurrences(first, "deny ip any any")) << second;
    for (const char* list : {"101", "102", "111", "112", "121", "122", "18"})
        EXPECT_EQ(Occurrences(second, std::string("access list ") + list + "\r\n"), 1) << list;
    EXPECT_EQ(m_router.Refused(), "");
    EXPECT_EQ(m_sim->SaveCount(), 2);
}

} // namespace
