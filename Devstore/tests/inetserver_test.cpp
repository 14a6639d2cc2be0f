/*
 * Checks how CInetServerService stores local servers and a DMZ interface, and how it turns them
 * into access lists, address translations and cut address pools. Each test builds its model first
 * (LAN nodes, then ISP link, NAT and servers as needed) and only then calls a Generate method,
 * because the results are worked out from the model as it stands at that moment. The tests then
 * read the results back from the services and compare them in order with expected entries. Other
 * tests pass the service through a configuration file, an archive and an assignment, and use its
 * comparison operator to show that nothing was lost.
 */
#include "ProtectionTestSupport.h"

#include "Devstore/DataMessages.h"
#include "Devstore/KVTSettings.h"
#include "Localsys/IniFile.h"
#include "Parcelo/Archiver.h"

using namespace protection_test;

namespace {

class InetServerTest : public ProtectionTest {
protected:
    // Uses EXPECT rather than ASSERT because the ASSERT macros can only be used in functions
    // returning void. If the lookup fails, the test is marked as failed but goes on with whatever
    // the pointer holds, null if it was not written.
    CInterface* LANInterface(int index)
    {
        CInterface* itf = nullptr;
        EXPECT_EQ(m_root->GetLANInterface(index, &itf), S_OK);
        return itf;
    }
    // Adds a server with both ports 0, so that a later Generate call has to choose them from the
    // protocol type. The interface is LAN 0 even when the inside address belongs to another LAN.
    // The new record is fetched as entry n - 1, which relies on the service appending at the end
    // of its list.
    CInetServer* AddServer(CInetServerService* svc, SERVER_PROTOCOL_TYPE type, const char* outside,
                           const char* inside)
    {
        CInterface* itf = LANInterface(0);
        EXPECT_EQ(svc->AddServer(type, outside, 0, inside, 0, &itf), S_OK);
        int n = 0;
        svc->GetNumberOfServers(&n);
        CInetServer* server = nullptr;
        svc->GetServer(n - 1, &server);
        return server;
    }
    // Holds copies of the address texts, so a value stays usable when the service changes its own
    // records. The defaulted comparison covers all four members and lets whole vectors be compared
    // with EXPECT_EQ.
    struct Translation {
        std::string inside;
        int insidePort;
        std::string outside;
        int outsidePort;
        bool operator==(const Translation&) const = default;
    };
    // Takes a snapshot in the order of the NAT service's own list, so comparing two results also
    // checks the order in which translations were created.
    static std::vector<Translation> Translations(CNATService* nat)
    {
        std::vector<Translation> out;
        int n = 0;
        nat->GetNumberOfStaticTranslations(&n);
        for (int i = 0; i < n; ++i) {
            CStaticTranslation* t = nullptr;
            nat->GetStaticTranslation(i, &t);
            out.push_back({t->InsideIPAddress.GetText().Str(), t->InsidePort, t->OutsideIPAddress.GetText().Str(),
                           t->OutsidePort});
        }
        return out;
    }
};

TEST_F(InetServerTest, AddServerChecksArgumentsAndFillsRecord)
{
    AddLAN(0, "10.0.0.1", "255.255.255.0");
    auto* svc = AddService<CInetServerService>(SERVICE_INETSERVER);
    // AddServer takes the address of an interface pointer. That gives two things to refuse: the
    // null interface passed through "none" below, and the null outside address, both answered with
    // E_POINTER rather than E_INVALIDARG.
    CInterface* itf = LANInterface(0);
    CInterface* none = nullptr;
    EXPECT_EQ(svc->AddServer(static_cast<SERVER_PROTOCOL_TYPE>(1), "", 0, "", 0, &itf), E_INVALIDARG);
    EXPECT_EQ(svc->AddServer(static_cast<SERVER_PROTOCOL_TYPE>(20), "", 0, "", 0, &itf), E_INVALIDARG);
    EXPECT_EQ(svc->AddServer(SERVER_PROTOCOL_HTTP, "", -1, "", 0, &itf), E_INVALIDARG);
    EXPECT_EQ(svc->AddServer(SERVER_PROTOCOL_HTTP, "", 0, "", 0, &none), E_POINTER);
    EXPECT_EQ(svc->AddServer(SERVER_PROTOCOL_HTTP, nullptr, 0, "", 0, &itf), E_POINTER);
    // Starts at -1 so that the 0 must come from the service. It proves that none of the five
    // refused calls left a half-filled record behind.
    int n = -1;
    svc->GetNumberOfServers(&n);
    EXPECT_EQ(n, 0);

    ASSERT_EQ(svc->AddServer(SERVER_PROTOCOL_HTTP, "192.0.2.10", 8080, "10.0.0.5", 80, &itf), S_OK);
    CInetServer* server = nullptr;
    ASSERT_EQ(svc->GetServer(0, &server), S_OK);
    EXPECT_EQ(server->OutsideIPAddress, "192.0.2.10");
    EXPECT_EQ(server->OutsidePort, 8080);
    EXPECT_EQ(server->InsideIPAddress, "10.0.0.5");
    EXPECT_EQ(server->InsidePort, 80);
    EXPECT_EQ(server->Interface, itf);
}

TEST_F(InetServerTest, DMZAnnouncesChangesAndTakesPartInComparison)
{
    AddLAN(0, "10.0.0.1", "255.255.255.0");
    AddLAN(1, "172.16.0.1", "255.255.255.0");
    auto* svc = AddService<CInetServerService>(SERVICE_INETSERVER);
    AddServer(svc, SERVER_PROTOCOL_FTP, "192.0.2.21", "10.0.0.21");
    CInterface* dmz = LANInterface(1);
    // Drops the messages from building the model, so the count below covers the two SetDMZ calls
    // alone. The second call sets the same interface again and must stay silent, hence one message
    // and not two.
    m_log->Clear();
    ASSERT_EQ(svc->SetDMZ(&dmz), S_OK);
    ASSERT_EQ(svc->SetDMZ(&dmz), S_OK);
    EXPECT_EQ(m_log->Count(MT_DATA_INET_SERVER_SERVICE_DMZ_CHANGED, svc), 1);

    CRouterData* root = m_pRoot;
    // A second service on the same root, since the comparison includes the DMZ interface and that
    // interface lives in this root. The casts to CService select the assignment and comparison
    // that take the base class.
    CInetServerService copy(&root);
    copy = static_cast<CService&>(*svc);
    EXPECT_TRUE(copy == static_cast<CService&>(*svc));
    CInterface* none = nullptr;
    ASSERT_EQ(copy.SetDMZ(&none), S_OK);
    EXPECT_FALSE(copy == static_cast<CService&>(*svc));
    // Preset to a real interface so that the null checked below can only have been written by
    // GetDMZ. Clearing the DMZ is allowed and still answers S_OK.
    CInterface* got = dmz;
    ASSERT_EQ(copy.GetDMZ(&got), S_OK);
    EXPECT_EQ(got, nullptr);
}

// Saves four servers: two HTTP ones at indexes 0 and 1, a web-and-mail one at 2 and a TFTP one
// without an interface at 3. Two of one kind matter because a form keyed by kind alone would keep
// just one of them.
TEST_F(InetServerTest, ConfigFileRoundTripsEachKindAndTwoServersOfOneKind)
{
    AddLAN(0, "10.0.0.1", "255.255.255.0");
    AddLAN(1, "172.16.0.1", "255.255.255.0");
    auto* svc = AddService<CInetServerService>(SERVICE_INETSERVER);
    CInterface* dmz = LANInterface(1);
    ASSERT_EQ(svc->SetDMZ(&dmz), S_OK);
    AddServer(svc, SERVER_PROTOCOL_HTTP, "192.0.2.80", "172.16.0.80");
    AddServer(svc, SERVER_PROTOCOL_HTTP, "192.0.2.81", "172.16.0.81");
    AddServer(svc, SERVER_PROTOCOL_WEB_AND_MAIL, "192.0.2.90", "172.16.0.90");
    // This overload creates an empty record and hands it out, so the fields are filled in directly
    // and Interface is left unset. That is the case the "InterfaceID" check further down depends
    // on.
    CInetServer* loose = nullptr;
    ASSERT_EQ(svc->AddServer(&loose), S_OK);
    loose->ProtocolType = SERVER_PROTOCOL_TFTP;
    loose->InsideIPAddress = "172.16.0.69";

    CIniFile file(Path("inet.cfg").c_str());
    ASSERT_EQ(svc->SaveConfigFile(file, "SERVICE_INETSERVER(0)"), S_OK);
    std::string text = FileText("inet.cfg");
    EXPECT_NE(text.find("[Local Internet Servers]"), std::string::npos);
    EXPECT_NE(text.find("ISPWebAndMailServerAddress=192.0.2.90"), std::string::npos);
    EXPECT_NE(text.find("ServerMember(3)=InetServer(3)SERVICE_INETSERVER(0)"), std::string::npos);
    // The server without an interface writes no "InterfaceID".
    size_t at = text.find("[InetServer(3)SERVICE_INETSERVER(0)]");
    // Must stop the test here, because the position is used for substr below and npos would make
    // it throw.
    ASSERT_NE(at, std::string::npos);
    // The search starts one character later to skip this section's own bracket. If no section
    // follows, next is npos, and substr cuts the oversized length at the end of the text.
    size_t next = text.find('[', at + 1);
    EXPECT_EQ(text.substr(at, next - at).find("InterfaceID"), std::string::npos);

    CRouterData* root = m_pRoot;
    // Both kinds must restore the same service from the one file. A new service is built for each
    // pass, so the second read cannot profit from what the first left behind.
    for (CFG_TYPE kind : {CFG_ROUTER_DATA, CFG_BOTH}) {
        CInetServerService back(&root);
        ASSERT_EQ(back.ReadConfigFile(file, "SERVICE_INETSERVER(0)", kind), S_OK);
        EXPECT_TRUE(back == static_cast<CService&>(*svc)) << kind;
        // Index 3 is the server saved without an interface; it must come back with a null pointer
        // and not with some default interface.
        CInetServer* third = nullptr;
        ASSERT_EQ(back.GetServer(3, &third), S_OK);
        EXPECT_EQ(third->Interface, nullptr);
    }
}

// Writes the service section by hand: a count, a member entry whose value is the name of the
// server's own section, and that section's keys. With CFG_ROUTER_DATA only these may be used.
TEST_F(InetServerTest, ModelOnlyFileReadsOwnKeysAndNotTheTemplateSection)
{
    AddLAN(0, "10.0.0.1", "255.255.255.0");
    CIniFile file(Path("model.cfg").c_str());
    int done = 0;
    file.WriteString(&done, "S", "ServerListCnt", "1");
    file.WriteString(&done, "S", "ServerMember(0)", "InetServer(0)S");
    file.WriteString(&done, "InetServer(0)S", "ProtocolType", "6");
    file.WriteString(&done, "InetServer(0)S", "InsideIPAddress", "10.0.0.7");
    file.WriteString(&done, "InetServer(0)S", "OutsideIPAddress", "192.0.2.7");
    file.WriteString(&done, "Local Internet Servers", "LocalWebServerAddress", "10.9.9.9");
    CRouterData* root = m_pRoot;
    CInetServerService svc(&root);
    CFG_TYPE kind = CFG_ROUTER_DATA;
    ASSERT_EQ(svc.ReadConfigFile(file, "S", kind), S_OK);
    CInetServer* server = nullptr;
    ASSERT_EQ(svc.GetServer(0, &server), S_OK);
    EXPECT_EQ(server->InsideIPAddress, "10.0.0.7");
    EXPECT_EQ(server->OutsideIPAddress, "192.0.2.7");
}

TEST_F(InetServerTest, ArchiveRoundTrip)
{
    AddLAN(0, "10.0.0.1", "255.255.255.0");
    auto* svc = AddService<CInetServerService>(SERVICE_INETSERVER);
    AddServer(svc, SERVER_PROTOCOL_SMTP, "192.0.2.25", "10.0.0.25");
    CInterface* dmz = LANInterface(0);
    ASSERT_EQ(svc->SetDMZ(&dmz), S_OK);
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    // The cast picks the streaming operator for CArchiveObject. The reading side uses the same
    // cast, so both directions go through the same base interface.
    out << static_cast<CArchiveObject&>(*svc);
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    CRouterData* root = m_pRoot;
    CInetServerService back(&root);
    in >> static_cast<CArchiveObject&>(back);
    EXPECT_TRUE(back == static_cast<CService&>(*svc));
}

// ---- derivation ----

TEST_F(InetServerTest, NoISPConnectionCreatesNothing)
{
    AddLAN(0, "10.0.0.1", "255.255.255.0");
    auto* nat = AddNAT("192.0.2.10", "192.0.2.20", "255.255.255.0", "pool");
    auto* svc = AddService<CInetServerService>(SERVICE_INETSERVER);
    AddServer(svc, SERVER_PROTOCOL_HTTP, "192.0.2.15", "10.0.0.5");
    EXPECT_EQ(svc->GenerateAccessLists(), S_OK);
    EXPECT_TRUE(AccessLists().empty());
    EXPECT_TRUE(Inside(nat).empty());
    EXPECT_TRUE(Translations(nat).empty());
}

TEST_F(InetServerTest, OneLANWithoutDMZGivesListsABAndE)
{
    CLayer2Node* lan = AddLAN(0, "10.0.0.1", "255.255.255.0");
    CLayer2Node* isp = AddISP(0, "200.1.1.2", "255.255.255.252");
    auto* svc = AddService<CInetServerService>(SERVICE_INETSERVER);
    ASSERT_EQ(svc->GenerateAccessLists(), S_OK);
    auto lists = AccessLists();
    // Stops the test on a wrong count, since the lines below index the vector without a check.
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(InsideOf(lists[0]), (std::vector<CLayer2Node*>{lan}));
    EXPECT_EQ(EntriesOf(lists[0]), (std::vector<Entry>{Permit(18, "10.0.0.0", "0.0.0.255", kAny, kAnyMask)}));
    EXPECT_EQ(OutsideOf(lists[1]), (std::vector<CLayer2Node*>{lan}));
    EXPECT_EQ(EntriesOf(lists[1]), IcmpPermits());
    EXPECT_EQ(InsideOf(lists[2]), (std::vector<CLayer2Node*>{isp}));
    // Router access lists are matched from the top, so the deny for the LAN's own addresses has to
    // stand before the entry that permits everything. In the other order it would have no effect.
    EXPECT_EQ(EntriesOf(lists[2]), (std::vector<Entry>{Deny(18, "10.0.0.0", "0.0.0.255", kAny, kAnyMask),
                                                        Permit(18, kAny, kAnyMask, kAny, kAnyMask)}));
}

TEST_F(InetServerTest, WebServerWithoutDMZOpensPort80AndWritesPortsBack)
{
    // The last argument gives the LAN list its second entry, the one for port 67; LANs added
    // without it get no such entry.
    AddLAN(0, "10.0.0.1", "255.255.255.0", true);
    AddISP(0, "200.1.1.2", "255.255.255.252");
    auto* svc = AddService<CInetServerService>(SERVICE_INETSERVER);
    CInetServer* web = AddServer(svc, SERVER_PROTOCOL_HTTP, "200.1.1.15", "10.0.0.5");
    CInetServer* both = AddServer(svc, SERVER_PROTOCOL_WEB_AND_MAIL, "200.1.1.16", "10.0.0.6");
    // A port that is already set must survive. The entries expected below still use 80 and 25 for
    // this server, so they follow the protocol type and not this value, while the 0 ports of the
    // first server are filled with 80.
    both->InsidePort = 7;
    ASSERT_EQ(svc->GenerateAccessListsForTimeRange(), S_OK);
    auto lists = AccessLists();
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(EntriesOf(lists[0]), (std::vector<Entry>{Permit(18, "10.0.0.0", "0.0.0.255", kAny, kAnyMask, -1, -1, true),
                                                        Permit(3, kAny, kAnyMask, kAny, kAnyMask, -1, 67, true)}));
    // Without a DMZ the server entries go after the ICMP ones, in the order in which the servers
    // were added. The web-and-mail server yields two entries, port 80 and then port 25.
    std::vector<Entry> b = IcmpPermits();
    b.push_back(Permit(6, kAny, kAnyMask, "10.0.0.5", "0.0.0.0", 0, 80));
    b.push_back(Permit(6, kAny, kAnyMask, "10.0.0.6", "0.0.0.0", 0, 80));
    b.push_back(Permit(11, kAny, kAnyMask, "10.0.0.6", "0.0.0.0", 0, 25));
    EXPECT_EQ(EntriesOf(lists[1]), b);
    EXPECT_EQ(EntriesOf(lists[2]).back(), Permit(18, kAny, kAnyMask, kAny, kAnyMask, -1, -1, true));
    EXPECT_EQ(web->InsidePort, 80);
    EXPECT_EQ(web->OutsidePort, 80);
    EXPECT_EQ(both->InsidePort, 7);
}

// With a DMZ the result is seven lists: one inside each of the two LANs, one shared by both LANs
// on the outside, two for the DMZ node and two for the ISP node. The indexes used below depend on
// that order.
TEST_F(InetServerTest, DMZScenarioGivesSixListsSplitPoolAndTranslations)
{
    CLayer2Node* lan0 = AddLAN(0, "10.0.0.1", "255.255.255.0");
    CLayer2Node* lan1 = AddLAN(1, "10.0.1.1", "255.255.255.0");
    CLayer2Node* dmzNode = AddLAN(2, "172.16.0.1", "255.255.255.0");
    CLayer2Node* isp = AddISP(0, "200.1.1.2", "255.255.255.252");
    auto* nat = AddNAT("200.1.1.10", "200.1.1.20", "255.255.255.0", "pool");
    auto* fw = AddService<CFirewallService>(SERVICE_FIREWALL);
    // Puts the DMZ node on the firewall's inside beforehand. Generation must replace it, for the
    // inside list expected further down holds only the ISP node.
    ASSERT_EQ(fw->AddInsideLayer2Node(&dmzNode), S_OK);
    auto* svc = AddService<CInetServerService>(SERVICE_INETSERVER);
    CInterface* dmz = LANInterface(2);
    ASSERT_EQ(svc->SetDMZ(&dmz), S_OK);
    AddServer(svc, SERVER_PROTOCOL_HTTP, "200.1.1.15", "172.16.0.80");
    AddServer(svc, SERVER_PROTOCOL_SMTP, "200.1.1.30", "172.16.0.25");

    ASSERT_EQ(svc->GenerateAccessLists(), S_OK);
    auto lists = AccessLists();
    ASSERT_EQ(lists.size(), 7u);
    EXPECT_EQ(InsideOf(lists[0]), (std::vector<CLayer2Node*>{lan0}));
    EXPECT_EQ(InsideOf(lists[1]), (std::vector<CLayer2Node*>{lan1}));
    EXPECT_EQ(OutsideOf(lists[2]), (std::vector<CLayer2Node*>{lan0, lan1}));
    EXPECT_EQ(EntriesOf(lists[2]), IcmpPermits());
    EXPECT_EQ(InsideOf(lists[3]), (std::vector<CLayer2Node*>{dmzNode}));
    EXPECT_EQ(EntriesOf(lists[3]), (std::vector<Entry>{Permit(18, "172.16.0.0", "0.0.0.255", kAny, kAnyMask)}));
    EXPECT_EQ(OutsideOf(lists[4]), (std::vector<CLayer2Node*>{dmzNode}));
    // Each server gets one entry open to any source for its own port, then one entry for each LAN
    // without a port limit. The ICMP entries follow last, the reverse of the order used without a
    // DMZ.
    std::vector<Entry> d = {
        Permit(6, kAny, kAnyMask, "172.16.0.80", "0.0.0.0", 0, 80),
        Permit(18, "10.0.0.0", "0.0.0.255", "172.16.0.80", "0.0.0.0"),
        Permit(18, "10.0.1.0", "0.0.0.255", "172.16.0.80", "0.0.0.0"),
        Permit(11, kAny, kAnyMask, "172.16.0.25", "0.0.0.0", 0, 25),
        Permit(18, "10.0.0.0", "0.0.0.255", "172.16.0.25", "0.0.0.0"),
        Permit(18, "10.0.1.0", "0.0.0.255", "172.16.0.25", "0.0.0.0"),
    };
    for (const Entry& e : IcmpPermits())
        d.push_back(e);
    EXPECT_EQ(EntriesOf(lists[4]), d);
    EXPECT_EQ(InsideOf(lists[5]), (std::vector<CLayer2Node*>{isp}));
    EXPECT_EQ(EntriesOf(lists[5]), (std::vector<Entry>{Deny(18, "10.0.0.0", "0.0.0.255", kAny, kAnyMask),
                                                        Deny(18, "10.0.1.0", "0.0.0.255", kAny, kAnyMask),
                                                        Deny(18, "172.16.0.0", "0.0.0.255", kAny, kAnyMask),
                                                        Permit(18, kAny, kAnyMask, kAny, kAnyMask)}));
    EXPECT_EQ(OutsideOf(lists[6]), (std::vector<CLayer2Node*>{isp}));
    // The two ICMP permits stand before the deny for the DMZ network. Matched from the top, they
    // let those kinds of message out of the DMZ even though the rest of its traffic is denied.
    EXPECT_EQ(EntriesOf(lists[6]), (std::vector<Entry>{Permit(17, kAny, kAnyMask, kAny, kAnyMask, 3),
                                                        Permit(17, kAny, kAnyMask, kAny, kAnyMask, 5),
                                                        Deny(18, "172.16.0.0", "0.0.0.255", kAny, kAnyMask),
                                                        Permit(18, kAny, kAnyMask, kAny, kAnyMask)}));

    EXPECT_EQ(Inside(fw), (std::vector<CLayer2Node*>{isp}));
    EXPECT_EQ(Inside(nat), (std::vector<CLayer2Node*>{lan0, lan1, dmzNode}));
    // The servers were added with port 0; the translations carry 80 and 25, taken from their
    // protocol types.
    EXPECT_EQ(Translations(nat), (std::vector<Translation>{{"172.16.0.80", 80, "200.1.1.15", 80},
                                                           {"172.16.0.25", 25, "200.1.1.30", 25}}));
    EXPECT_EQ(Pools(nat), (std::vector<Pool>{{"200.1.1.10", "200.1.1.14", "255.255.255.0", "pool0"},
                                             {"200.1.1.16", "200.1.1.20", "255.255.255.0", "pool"}}));
}

TEST_F(InetServerTest, NetbiosVariantDeniesNetbiosFirstInFilteredLANList)
{
    AddLAN(0, "10.0.0.1", "255.255.255.0");
    AddLAN(1, "10.0.1.1", "255.255.255.0");
    AddISP(0, "200.1.1.2", "255.255.255.252");
    CKVTSettings* settings = nullptr;
    ASSERT_EQ(m_root->GetKVTSettings(&settings), S_OK);
    // The filter settings must be in place before generation. Only the first LAN is switched on,
    // so only its list may begin with the NetBIOS denies, while the second keeps its single
    // permit.
    ASSERT_EQ(settings->SetNetbiosFilterOnE0Enabled(1), S_OK);
    ASSERT_EQ(settings->SetNetbiosFilterOnE1Enabled(0), S_OK);
    auto* svc = AddService<CInetServerService>(SERVICE_INETSERVER);
    ASSERT_EQ(svc->GenerateAccessListsForNetbiosWithTimeRange(), S_OK);
    auto lists = AccessLists();
    ASSERT_EQ(lists.size(), 4u);
    std::vector<Entry> filtered = NetbiosDenies();
    filtered.push_back(Permit(18, "10.0.0.0", "0.0.0.255", kAny, kAnyMask, -1, -1, true));
    EXPECT_EQ(EntriesOf(lists[0]), filtered);
    EXPECT_EQ(EntriesOf(lists[1]),
              (std::vector<Entry>{Permit(18, "10.0.1.0", "0.0.0.255", kAny, kAnyMask, -1, -1, true)}));
    // Two LAN lists and the shared outside list come first, so index 3 is the ISP list. Only its
    // closing permit is bound to the time range; its opening deny applies at all times.
    EXPECT_TRUE(EntriesOf(lists[3]).back().timed);
    EXPECT_FALSE(EntriesOf(lists[3]).front().timed);
}

struct PoolCase {
    const char* name;
    const char* start;
    const char* end;
    const char* mask;
    std::vector<const char*> outside;
    // Each inner vector must hold exactly four texts, because the test reads p[0] to p[3] without
    // a size check.
    std::vector<std::vector<std::string>> pools;  // first, last, mask, name
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of PoolCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const PoolCase& c, std::ostream* os)
{
    *os << c.name;
}

class PoolCutTest : public InetServerTest, public ::testing::WithParamInterface<PoolCase> {};

// Calls GenerateStaticTranslation directly, with no ISP node in the model. All servers share one
// inside address, yet each must give its own translation, including those whose outside address
// does not touch the pool.
TEST_P(PoolCutTest, PoolIsCutAroundServers)
{
    const PoolCase& c = GetParam();
    AddLAN(0, "10.0.0.1", "255.255.255.0");
    auto* nat = AddNAT(c.start, c.end, c.mask, "pool");
    auto* svc = AddService<CInetServerService>(SERVICE_INETSERVER);
    for (const char* outside : c.outside)
        AddServer(svc, SERVER_PROTOCOL_HTTP, outside, "10.0.0.5");
    ASSERT_EQ(svc->GenerateStaticTranslation(1), S_OK);
    std::vector<Pool> expected;
    for (const auto& p : c.pools)
        expected.push_back({p[0], p[1], p[2], p[3]});
    EXPECT_EQ(Pools(nat), expected);
    EXPECT_EQ(Translations(nat).size(), c.outside.size());
    EXPECT_EQ(Inside(nat).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Pools, PoolCutTest,
    ::testing::Values(
        PoolCase{"NoServer", "10.0.0.10", "10.0.0.20", "255.255.255.0", {},
                 {{"10.0.0.10", "10.0.0.20", "255.255.255.0", "pool"}}},
        PoolCase{"OneInside", "10.0.0.10", "10.0.0.20", "255.255.255.0", {"10.0.0.15"},
                 {{"10.0.0.10", "10.0.0.14", "255.255.255.0", "pool0"},
                  {"10.0.0.16", "10.0.0.20", "255.255.255.0", "pool"}}},
        PoolCase{"SingleAddressBetweenIsSkipped", "10.0.0.10", "10.0.0.20", "255.255.255.0",
                 {"10.0.0.15", "10.0.0.17"},
                 {{"10.0.0.10", "10.0.0.14", "255.255.255.0", "pool0"},
                  {"10.0.0.18", "10.0.0.20", "255.255.255.0", "pool"}}},
        PoolCase{"UnorderedServersAreSorted", "10.0.0.10", "10.0.0.20", "255.255.255.0",
                 {"10.0.0.17", "10.0.0.15"},
                 {{"10.0.0.10", "10.0.0.14", "255.255.255.0", "pool1"},
                  {"10.0.0.18", "10.0.0.20", "255.255.255.0", "pool"}}},
        PoolCase{"ServerAtPoolStart", "10.0.0.10", "10.0.0.20", "255.255.255.0", {"10.0.0.10"},
                 {{"10.0.0.11", "10.0.0.20", "255.255.255.0", "pool"}}},
        PoolCase{"ServerAtPoolEndLeavesNoPieceAbove", "10.0.0.10", "10.0.0.20", "255.255.255.0", {"10.0.0.20"},
                 {{"10.0.0.10", "10.0.0.19", "255.255.255.0", "pool0"}}},
        PoolCase{"ServerOutsidePool", "10.0.0.10", "10.0.0.20", "255.255.255.0", {"10.0.0.40"},
                 {{"10.0.0.10", "10.0.0.20", "255.255.255.0", "pool"}}},
        PoolCase{"RangeAcrossOctet", "10.0.0.250", "10.0.1.10", "255.255.0.0", {"10.0.1.0"},
                 {{"10.0.0.250", "10.0.0.255", "255.255.0.0", "pool0"},
                  {"10.0.1.1", "10.0.1.10", "255.255.0.0", "pool"}}},
        PoolCase{"InvalidMaskTakesClassMask", "10.0.0.10", "10.0.0.20", "255.0.255.0", {},
                 {{"10.0.0.10", "10.0.0.20", "255.0.0.0", "pool"}}}),
    [](const ::testing::TestParamInfo<PoolCase>& info) { return std::string(info.param.name); });

// The missing NAT service is an error for the direct call, but GenerateAccessLists takes it in its
// stride: it answers S_OK and still builds the three lists for one LAN and an ISP.
TEST_F(InetServerTest, StaticTranslationWithoutNATAnswersLookupFailure)
{
    AddLAN(0, "10.0.0.1", "255.255.255.0");
    AddISP(0, "200.1.1.2", "255.255.255.252");
    auto* svc = AddService<CInetServerService>(SERVICE_INETSERVER);
    AddServer(svc, SERVER_PROTOCOL_FTP, "200.1.1.21", "10.0.0.21");
    EXPECT_TRUE(FAILED(svc->GenerateStaticTranslation(1)));
    EXPECT_EQ(svc->GenerateAccessLists(), S_OK);
    EXPECT_EQ(AccessLists().size(), 3u);
}

}  // namespace
