// DNS service: the server list, the test target from the program's settings, and the files.
#include "ServiceTestSupport.h"

#include "Devstore/DNSService.h"
#include "Devstore/DataMessages.h"

namespace {

class DNSTest : public service_test::ServiceModelTest {
protected:
    // Fetches the service under test through the fixture, so tests that need a second, independent
    // service can simply call it again.
    CDNSService* NewService() { return AddService<CDNSService>(SERVICE_DNS); }
    // Reads the list back one index at a time, so a comparison covers the order as well as the
    // content. The checks use EXPECT because an ASSERT returns without a value and cannot stand in
    // a function that returns one.
    static std::vector<std::string> Servers(CDNSService* dns)
    {
        int n = 0;
        dns->GetNumberOfDNSServers(n);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            char buffer[64] = {};
            EXPECT_EQ(dns->GetDNSServer(buffer, sizeof buffer, i), S_OK);
            out.emplace_back(buffer);
        }
        return out;
    }
    static std::string Target(CDNSService* dns)
    {
        CString target;
        dns->GetDNSTestTarget(target);
        return target.Str();
    }
};

TEST_F(DNSTest, SetReplacesInsideTheListAndAppendsOtherwise)
{
    CDNSService* dns = NewService();
    // All three calls append: index 0 is not yet inside the empty list, 5 lies past the single
    // entry, and -1 is negative. The entries therefore end up in the order of the calls.
    ASSERT_EQ(dns->SetDNSServer("10.0.0.1", 0), S_OK);
    ASSERT_EQ(dns->SetDNSServer("10.0.0.2", 5), S_OK);
    ASSERT_EQ(dns->SetDNSServer("10.0.0.3", -1), S_OK);
    EXPECT_EQ(Servers(dns), (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
    // Forgets the messages of the appends. The second of the two equal calls below succeeds but
    // changes nothing, so the count must stay at 1.
    m_listener->Clear();
    ASSERT_EQ(dns->SetDNSServer("10.0.0.9", 1), S_OK);
    ASSERT_EQ(dns->SetDNSServer("10.0.0.9", 1), S_OK);
    EXPECT_EQ(m_listener->Count(MT_DATA_DNS_SERVICE_DNS_SERVER_CHANGED), 1);
    EXPECT_EQ(Servers(dns), (std::vector<std::string>{"10.0.0.1", "10.0.0.9", "10.0.0.3"}));

    EXPECT_EQ(dns->SetDNSServer("", 0), E_INVALIDARG);
    EXPECT_EQ(dns->SetDNSServer(nullptr, 0), E_POINTER);
    // A server text goes into a router command.
    EXPECT_EQ(dns->SetDNSServer("10.0.0.1\nreload", 0), E_INVALIDARG);
    char buffer[32];
    EXPECT_EQ(dns->GetDNSServer(buffer, sizeof buffer, -1), E_INVALIDARG);
    // The list holds three entries, so 3 is the first index past the end. The getter refuses -1
    // and 3, while the setter takes such an index as a request to append.
    EXPECT_EQ(dns->GetDNSServer(buffer, sizeof buffer, 3), E_INVALIDARG);
    EXPECT_EQ(dns->SetDNSTestTarget(nullptr), E_INVALIDARG);

    ASSERT_EQ(dns->ClearAllDNSServers(), S_OK);
    m_listener->Clear();
    // Clearing an empty list succeeds and sends no message.
    ASSERT_EQ(dns->ClearAllDNSServers(), S_OK);
    EXPECT_EQ(m_listener->Total(), 0);
}

TEST_F(DNSTest, TestTargetComesFromTheSettingsFile)
{
    struct Case {
        const char* settings;
        std::string expected;
    };
    // DNSTest=0 empties the target even when one is named. Without that key the named target is
    // used, and without a named target the default applies.
    const Case cases[] = {
        {nullptr, CDNSService::kDefaultTestTarget},
        {"DNSTest=0\nDNSTestTarget=host.example.org\n", ""},
        {"DNSTest=1\n", CDNSService::kDefaultTestTarget},
        {"DNSTestTarget=host.example.org\n", "host.example.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "no file");
        // A null text stands for a missing file; remove does not fail when there is nothing to
        // delete.
        if (c.settings)
            WriteAdmin(c.settings);
        else
            std::filesystem::remove(Cwd() + "/trellan.ini");
        // The service is made after the file is in place, and a new one for each case, so a target
        // held by an earlier service cannot hide a wrong result.
        CDNSService* dns = NewService();
        EXPECT_EQ(Target(dns), c.expected);
    }
}

// Files with the template layer take the servers from the DHCP server's keys.
TEST_F(DNSTest, TemplateFileTakesServersFromDhcpKeys)
{
    CDNSService* dns = NewService();
    ASSERT_EQ(dns->SetDNSServer("10.9.9.9", 0), S_OK);
    std::string section = SectionOf(dns);
    CIniFile file(CfgPath().c_str());
    ASSERT_EQ(dns->SaveConfigFile(file, section.c_str()), S_OK);
    int done = 0;
    file.WriteString(&done, CDNSService::kDHCPSection, "PrimaryDNSAddressOnE0", "");
    file.WriteString(&done, CDNSService::kDHCPSection, "SecondaryDNSAddressOnE0", "");
    file.WriteString(&done, CDNSService::kDHCPSection, "PrimaryDNSAddressOnE1", "10.1.1.1");

    CDNSService* both = NewService();
    CFG_TYPE kind = CFG_BOTH;
    ASSERT_EQ(both->ReadConfigFile(file, section.c_str(), kind), S_OK);
    EXPECT_EQ(Servers(both), std::vector<std::string>{"10.1.1.1"});

    // The secondary key is matched whatever the case of its letters.
    file.WriteString(&done, CDNSService::kDHCPSection, "PrimaryDNSAddressOnE0", "10.2.2.2");
    file.WriteString(&done, CDNSService::kDHCPSection, "SecondaryDNSAddressOnE0", "10.2.2.3");
    kind = CFG_2_3_FORMAT;
    ASSERT_EQ(both->ReadConfigFile(file, section.c_str(), kind), S_OK);
    EXPECT_EQ(Servers(both), (std::vector<std::string>{"10.2.2.2", "10.2.2.3"}));

    // Router data alone ignores the DHCP keys, although they are still filled, and brings back the
    // list saved by the first service.
    kind = CFG_ROUTER_DATA;
    ASSERT_EQ(both->ReadConfigFile(file, section.c_str(), kind), S_OK);
    EXPECT_EQ(Servers(both), std::vector<std::string>{"10.9.9.9"});
}

// A file of both layers whose DHCP keys name no server keeps the service's own list.
TEST_F(DNSTest, BothLayersWithoutDhcpServersKeepOwnList)
{
    CDNSService* dns = NewService();
    ASSERT_EQ(dns->SetDNSServer("10.9.9.9", 0), S_OK);
    ASSERT_EQ(dns->SetDNSServer("10.9.9.8", 1), S_OK);
    ASSERT_EQ(dns->SetDNSTestTarget("probe.example.net"), S_OK);
    CDNSService* copy = CfgRoundTrip(dns, SERVICE_DNS);
    EXPECT_EQ(Servers(copy), (std::vector<std::string>{"10.9.9.9", "10.9.9.8"}));
    EXPECT_EQ(Target(copy), "probe.example.net");

    CDNSService* archived = ArchiveRoundTrip(dns, SERVICE_DNS);
    EXPECT_TRUE(*archived == static_cast<CService&>(*dns));
}

TEST_F(DNSTest, CopyAndComparison)
{
    CDNSService* dns = NewService();
    ASSERT_EQ(dns->SetDNSServer("10.0.0.1", 0), S_OK);
    CDNSService copy(*dns);
    EXPECT_TRUE(copy == static_cast<CService&>(*dns));
    // Changing the copy must make the two differ. A list shared between them would change on both
    // sides and leave them equal.
    ASSERT_EQ(copy.SetDNSServer("10.0.0.2", 0), S_OK);
    EXPECT_FALSE(copy == static_cast<CService&>(*dns));
}

}  // namespace
