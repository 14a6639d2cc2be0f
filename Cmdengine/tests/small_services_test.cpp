// The firewall, DHCP server, DNS, bridging, NAT, phone-port and user-list generators: the text
// each writes into a ".qorv" file, its messages and the values it refuses.
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvPOTSService.h"
#include "Devstore/BridgingService.h"
#include "Devstore/DHCPServerService.h"
#include "Devstore/DNSService.h"
#include "Devstore/DataMessages.h"
#include "Devstore/FirewallService.h"
#include "Devstore/NATService.h"
#include "Devstore/POTSService.h"
#include "Devstore/PPPNode.h"
#include "Devstore/TechSupportInfoService.h"
#include "ServiceSimTestSupport.h"

using service_gen::Configure;
using service_gen::ConfigureAfter;

namespace {

class SmallServices : public service_gen::FileFixture {};

// The checks build on one service step by step, so each one depends on the rules and connections
// left by those before it.
TEST_F(SmallServices, FirewallRulesIdleTimesAndBinding)
{
    auto* fw = m_build->Service<CFirewallService>(SERVICE_FIREWALL);
    ASSERT_EQ(fw->SetFirewallName("firewall"), S_OK);
    // In each number field -1 stands for "not given" and its keyword is left out: the FTP row has
    // five of them and yields the bare protocol line, while the HTTP row with 30 and 10 yields
    // java-list and timeout.
    struct Rule {
        SERVER_PROTOCOL_TYPE type;
        int timeOut, javaList, progNum, waitTime, maximum;
    } rules[] = {
        {SERVER_PROTOCOL_FTP, -1, -1, -1, -1, -1},       {SERVER_PROTOCOL_HTTP, 30, 10, -1, -1, -1},
        {SERVER_PROTOCOL_RPC, -1, -1, 100000, -1, -1},   {SERVER_PROTOCOL_RPC, 5, -1, 7, 60, -1},
        {SERVER_PROTOCOL_FRAGMENT, -1, -1, -1, -1, 256}, {SERVER_PROTOCOL_ICMP, -1, -1, -1, -1, -1},
    };
    // The service hands back a new rule through the pointer and the fields are filled in
    // afterwards; the text follows the order in which the rules were added.
    for (const Rule& r : rules) {
        CFirewallProtocol* p = nullptr;
        ASSERT_EQ(fw->AddInspectedProtocol(&p), S_OK);
        p->ProtocolType = r.type;
        p->TimeOut = r.timeOut;
        p->JavaList = r.javaList;
        p->ProgNum = r.progNum;
        p->WaitTime = r.waitTime;
        p->Maximum = r.maximum;
    }
    // The three idle times show where the border lies: 3600 is written, -1 leaves its line out,
    // and 0 is a real value that is written as "dns-timeout 0".
    fw->SetTCPIdleTime(3600);
    fw->SetUDPIdleTime(-1);
    fw->SetDNSTimeout(0);
    // The whole text is compared, so the spaces count too: an option followed by another leaves
    // two spaces between them, as in "java-list 10  timeout 30".
    EXPECT_EQ(Written(fw, Configure), "ip inspect name firewall ftp\r\n"
                                      "ip inspect name firewall http java-list 10  timeout 30\r\n"
                                      "ip inspect name firewall rpc program-number 100000 \r\n"
                                      "ip inspect name firewall rpc program-number 7  wait-time 60  timeout 5\r\n"
                                      "ip inspect name firewall fragment maximum 256 \r\n"
                                      "ip inspect name firewall \r\n"
                                      "ip inspect tcp idle-time 3600\r\n"
                                      "ip inspect dns-timeout 0\r\n");

    // inside connections take the binding; outside ones only when there is no inside one
    CLayer2Node* lan = m_build->LAN(0, "10.0.0.1");
    CLayer2Node* wan = m_build->Node(m_build->Interface(INTERFACE_SERIAL, 0), LAYER_2_HDLC, DEST_ISP);
    ASSERT_EQ(fw->AddOutsideLayer2Node(&wan), S_OK);
    // Writes the lines of a single connection instead of the service's global ones. It can be
    // called again after each change to the service, so the same connection can be seen with and
    // without its binding.
    auto bind = [&](CLayer2Node* node) {
        return Written(fw, [node](CQorvService& g, CAsyncObject* r, CRouterData* root, CCommandTarget* t) {
            return g.ConfigureLayer2Node(r, root, t, node);
        });
    };
    EXPECT_EQ(bind(wan), " ip inspect firewall out\r\n");
    // From here on an inside connection exists, so the "out" binding that wan just had must
    // disappear.
    ASSERT_EQ(fw->AddInsideLayer2Node(&lan), S_OK);
    EXPECT_EQ(bind(lan), " ip inspect firewall in\r\n");
    EXPECT_EQ(bind(wan), "");

    // a rule number below -1 (from a file) refuses the whole rule set before anything is written
    CFirewallProtocol* bad = nullptr;
    // The bad rule is the seventh, behind six good ones. Empty text therefore shows that all rules
    // are checked first: a check made while writing would already have put out the six.
    ASSERT_EQ(fw->AddInspectedProtocol(&bad), S_OK);
    bad->ProtocolType = SERVER_PROTOCOL_HTTP;
    bad->JavaList = -7;
    EXPECT_EQ(Written(fw, Configure, E_INVALIDARG), "");
    // The list number goes back to "not given" so that the time-out of -2 is the one reason left
    // for the refusal.
    bad->JavaList = -1;
    bad->TimeOut = -2;
    EXPECT_EQ(Written(fw, Configure, E_INVALIDARG), "");

    // The rule with the time-out of -2 is still there, yet no refusal is expected now: a disabled
    // service is passed over before its values are looked at.
    ASSERT_EQ(fw->SetServiceEnabled(0), S_OK);
    EXPECT_EQ(Written(fw, Configure), "");
    EXPECT_EQ(bind(lan), "");
}

TEST_F(SmallServices, DHCPServerWritesPoolsAndExclusions)
{
    auto* dhcp = m_build->Service<CDHCPServerService>(SERVICE_DHCPSERVER);
    EXPECT_EQ(Written(dhcp, Configure), "");  // no pool: nothing, no message
    EXPECT_EQ(m_listener->Count(MT_QORV_DHCP_SERVER_SERVICE_CONFIGURED), 0);

    // A pool made by name still needs its network and mask before it can be written, see the
    // second pool below.
    ASSERT_EQ(dhcp->AddDHCPPool("DHCPPoolLAN_0"), S_OK);
    CDHCPPool* pool = nullptr;
    ASSERT_EQ(dhcp->GetDHCPPool(0, &pool), S_OK);
    pool->SetPoolNetworkAddress("10.0.0.0");
    pool->SetPoolSubnetMask("255.255.255.0");
    pool->SetPrimaryDNS("10.0.0.1");
    pool->SetPrimaryGateway("10.0.0.1");
    pool->SetSecondaryWINS("10.0.0.9");  // no primary: no line
    // A lease with at least one part above zero is written with its three numbers, here "lease 1 0
    // 0".
    pool->SetLease(1, 0, 0);
    // An empty end address excludes the one address alone; the line then ends in the space that
    // follows the first address.
    ASSERT_EQ(dhcp->AddExcludedAddressRange("10.0.0.5", ""), S_OK);
    EXPECT_EQ(Written(dhcp, Configure), "service dhcp\r\n"
                                        "ip dhcp pool DHCPPoolLAN_0\r\n"
                                        " network 10.0.0.0 255.255.255.0\r\n"
                                        " dns-server 10.0.0.1 \r\n"
                                        " default-router 10.0.0.1 \r\n"
                                        " lease 1 0 0\r\n"
                                        "ip dhcp excluded-address 10.0.0.5 \r\n");
    EXPECT_EQ(m_listener->Count(MT_QORV_DHCP_SERVER_SERVICE_CONFIGURED), 1);
    // The message carries the service itself as its parameter, so a listener can tell which
    // service was written.
    EXPECT_EQ(m_listener->LastParam(MT_QORV_DHCP_SERVER_SERVICE_CONFIGURED), reinterpret_cast<LPARAM>(dhcp));

    // Three zeros do not mean a lease of no length but one without end. The rest of the text is as
    // before, so a search for this line is enough.
    pool->SetLease(0, 0, 0);
    EXPECT_NE(Written(dhcp, Configure).find(" lease infinite\r\n"), std::string::npos);

    // an incomplete pool or a value that is not an address: nothing at all is written
    CDHCPPool* second = nullptr;
    // The new pool has no name, network or mask yet. The first pool is complete and still must not
    // appear, so the check has to cover the pools before the first line goes out.
    ASSERT_EQ(dhcp->AddDHCPPool(&second), S_OK);
    EXPECT_EQ(Written(dhcp, Configure, E_FAIL), "");
    second->SetPoolName("Second");
    // With a name and a network but no mask the pool is still incomplete, and the result stays
    // E_FAIL.
    second->SetPoolNetworkAddress("10.1.0.0");
    EXPECT_EQ(Written(dhcp, Configure, E_FAIL), "");
    // The mask completes the pool, so the next refusal comes from the DNS text alone. Its result
    // is E_INVALIDARG, which keeps a wrong value apart from a missing one; written as it is, the
    // text would add words to the command.
    second->SetPoolSubnetMask("255.255.0.0");
    second->SetPrimaryDNS("ns1 ip nat");
    EXPECT_EQ(Written(dhcp, Configure, E_INVALIDARG), "");
}

// Written to a file, the servers come without a "no ip name-server" before them;
// NameServersReplaceTheRoutersOwn below covers the removal on a router.
TEST_F(SmallServices, DNSServersOldOnesRemovedOnlyOnARouter)
{
    auto* dns = m_build->Service<CDNSService>(SERVICE_DNS);
    EXPECT_EQ(Written(dns, Configure), "");
    ASSERT_EQ(dns->SetDNSServer("10.0.0.1", 0), S_OK);
    ASSERT_EQ(dns->SetDNSServer("10.0.0.2", 1), S_OK);
    EXPECT_EQ(Written(dns, Configure), "ip name-server 10.0.0.1\r\nip name-server 10.0.0.2\r\n");
    // This replaces the second server by a name. The first one is still a good address but is not
    // written either, as one bad entry refuses the whole list.
    ASSERT_EQ(dns->SetDNSServer("name.server", 1), S_OK);
    EXPECT_EQ(Written(dns, Configure, E_INVALIDARG), "");
}

TEST_F(SmallServices, BridgingProtocolAndInterfaceGroups)
{
    auto* bridge = m_build->Service<CBridgingService>(SERVICE_BRIDGING);
    // Disabling comes first here because a disabled bridge has something to write, the removal of
    // its group, but only once it knows the group's number.
    bridge->SetServiceEnabled(0);
    EXPECT_EQ(Written(bridge, Configure), "");  // group not set
    bridge->SetGroupNumber(1);
    EXPECT_EQ(Written(bridge, Configure), "no bridge 1\r\n");
    bridge->SetServiceEnabled(1);
    // PROTOCOL_NONE is a valid choice that writes nothing, unlike PROTOCOL_UNKNOWN below, which is
    // refused with E_FAIL.
    bridge->SetProtocol(PROTOCOL_NONE);
    EXPECT_EQ(Written(bridge, Configure), "");
    // Neither the removal of the group nor the empty runs have sent the message; the first one
    // comes with the protocol line below.
    EXPECT_EQ(m_listener->Count(MT_QORV_BRIDGING_SERVICE_CONFIGURED), 0);
    bridge->SetProtocol(PROTOCOL_IEEE);
    EXPECT_EQ(Written(bridge, Configure), "bridge 1 protocol ieee\r\n");
    EXPECT_EQ(m_listener->Count(MT_QORV_BRIDGING_SERVICE_CONFIGURED), 1);
    bridge->SetProtocol(PROTOCOL_UNKNOWN);
    EXPECT_EQ(Written(bridge, Configure, E_FAIL), "");

    CInterface* eth = m_build->Interface(INTERFACE_ETHERNET, 0);
    CInterface* cable = m_build->Interface(INTERFACE_CABLE, 0);
    // Writes the lines that belong inside one interface's block. The protocol is still
    // PROTOCOL_UNKNOWN from the check above, so these lines do not depend on it.
    auto inside = [&](CInterface* itf) {
        return Written(bridge, [itf](CQorvService& g, CAsyncObject* r, CRouterData* root, CCommandTarget* t) {
            return g.ConfigureInterface(r, root, t, itf);
        });
    };
    // The spanning state is written in both directions: 0 gives the "no" form, which also takes
    // back a setting the interface may have had.
    EXPECT_EQ(inside(eth), "bridge-group 1\r\nno bridge-group 1 spanning-disabled\r\n");
    bridge->SetSpanningDisabled(1);
    EXPECT_EQ(inside(cable), "cable-modem compliant bridge\r\nbridge-group 1\r\nbridge-group 1 spanning-disabled\r\n");
    // Disabling differs by interface: the Ethernet one gets no line at all, while the cable one is
    // told to leave its bridge mode.
    bridge->SetServiceEnabled(0);
    EXPECT_EQ(inside(eth), "");
    EXPECT_EQ(inside(cable), "no cable-modem compliant bridge\r\n");
}

class Translation : public SmallServices {
protected:
    void SetUp() override
    {
        // The base has to run first, since the lines below already use m_build.
        SmallServices::SetUp();
        m_nat = m_build->Service<CNATService>(SERVICE_NAT);
        m_lan = m_build->LAN(0, "10.0.0.1");
        ASSERT_EQ(m_nat->AddInsideLayer2Node(m_lan), S_OK);
    }
    CNATService* m_nat = nullptr;
    CLayer2Node* m_lan = nullptr;
};

TEST_F(Translation, WorkedExample)
{
    // The arguments are the first address, the last one, the mask and the pool's name. The name
    // appears in four of the expected lines, so that the rule and the pool it uses match both when
    // they are taken back and when they are given.
    ASSERT_EQ(m_nat->AddNATPool("192.0.2.10", "192.0.2.20", "255.255.255.0", "nat"), S_OK);
    m_nat->SetOverloaded(1);
    ASSERT_EQ(m_nat->AddStaticTranslation("10.0.0.5", 80, "192.0.2.10", 80), S_OK);
    // a file may be loaded into a router that holds an earlier setup: it takes back the rule and the pool
    EXPECT_EQ(Written(m_nat, ConfigureAfter), "no ip nat inside source list 18 pool nat\r\n"
                                              "no ip nat pool nat\r\n"
                                              "ip nat pool nat 192.0.2.10 192.0.2.20 netmask 255.255.255.0\r\n"
                                              "ip nat inside source list 18 pool nat overload\r\n"
                                              "access-list 18 permit 10.0.0.0 0.0.0.255\r\n"
                                              "ip nat inside source static tcp 10.0.0.5 80 192.0.2.10 80\r\n");
    EXPECT_EQ(m_listener->Count(MT_QORV_NAT_SERVICE_CONFIGURED), 1);
    EXPECT_EQ(m_listener->LastParam(MT_QORV_NAT_SERVICE_CONFIGURED), reinterpret_cast<LPARAM>(m_nat));
}

TEST_F(Translation, RuleFormsEveryPoolAndInsideNetworks)
{
    // one address shared, overloaded: the outside interface's own address
    CInterface* bri = m_build->Interface(INTERFACE_BRI, 0);
    // The ISP connection is the second one on this interface, and the expected rule names it
    // "dialer 2".
    m_build->Node(bri, LAYER_2_PPP, DEST_RCN);
    CLayer2Node* dial = m_build->Node(bri, LAYER_2_PPP, DEST_ISP);
    ASSERT_EQ(m_nat->SetOutsideLayer2Node(dial), S_OK);
    m_nat->SetOverloaded(1);
    // First and last address are the same, so the pool holds a single address. With overload on,
    // no pool line is written for it, nor any line that takes one back.
    ASSERT_EQ(m_nat->AddNATPool("192.0.2.10", "192.0.2.10", "255.255.255.0", "one"), S_OK);
    // an inside connection without a valid network gets no list line
    CLayer2Node* bare = m_build->Node(m_build->Interface(INTERFACE_ETHERNET, 1), LAYER_2_ETHERNET);
    // The null address leaves this connection without a network; the list must then hold the LAN's
    // line alone and not a broken second one.
    m_build->IP(bare, nullptr);
    ASSERT_EQ(m_nat->AddInsideLayer2Node(bare), S_OK);
    // An entry made without ports translates the whole address, and its line has neither a
    // protocol nor port numbers.
    CStaticTranslation* plain = nullptr;
    ASSERT_EQ(m_nat->AddStaticTranslation(&plain), S_OK);
    plain->InsideIPAddress = "10.0.0.7";
    plain->OutsideIPAddress = "192.0.2.11";
    EXPECT_EQ(Written(m_nat, ConfigureAfter), "ip nat inside source list 18 interface dialer 2 overload\r\n"
                                              "access-list 18 permit 10.0.0.0 0.0.0.255\r\n"
                                              "ip nat inside source static 10.0.0.7 192.0.2.11\r\n");

    // a Frame Relay outside connection names its subinterface; without overload a pool
    CLayer2Node* fr = m_build->Node(m_build->Interface(INTERFACE_SERIAL, 0), LAYER_2_FRAME_RELAY, DEST_ISP);
    ASSERT_EQ(m_nat->SetOutsideLayer2Node(fr), S_OK);
    // Only the rule changes in the next two checks, so the first line of the text is enough to
    // tell the forms apart.
    auto first = [&] { return qorv_test::FirstLine(Written(m_nat, ConfigureAfter)); };
    EXPECT_EQ(first(), "ip nat inside source list 18 interface serial 0.1 overload");
    // Without overload the one-address pool is used as a pool after all, and the text then starts
    // by taking back the earlier rule.
    m_nat->SetOverloaded(0);
    EXPECT_EQ(first(), "no ip nat inside source list 18 pool one");

    // a pool of addresses takes the list's one rule from the interface's
    m_nat->SetOverloaded(1);
    // Pool "two" spans ten addresses, .20 to .29, and outranks the interface form. Pool "one" does
    // not show up at all, since list 18 can have just one rule.
    ASSERT_EQ(m_nat->AddNATPool("192.0.2.20", "192.0.2.29", "255.255.255.0", "two"), S_OK);
    EXPECT_EQ(Written(m_nat, ConfigureAfter), "no ip nat inside source list 18 pool two\r\n"
                                              "no ip nat pool two\r\n"
                                              "ip nat pool two 192.0.2.20 192.0.2.29 netmask 255.255.255.0\r\n"
                                              "ip nat inside source list 18 pool two overload\r\n"
                                              "access-list 18 permit 10.0.0.0 0.0.0.255\r\n"
                                              "ip nat inside source static 10.0.0.7 192.0.2.11\r\n");

    // A valid address followed by another word is refused as a whole. Without that check the extra
    // word would reach the router as part of the command.
    plain->OutsideIPAddress = "192.0.2.11 extendable";
    EXPECT_EQ(Written(m_nat, ConfigureAfter, E_INVALIDARG), "");
}

// A provider's range cut around the published servers' addresses is one pool of several ranges
// with the list's one rule: a second rule of the list would replace the first on the router.
TEST_F(Translation, ThePiecesOfAPoolAreTheRangesOfOnePoolWithOneRule)
{
    ASSERT_EQ(m_nat->AddNATPool("200.2.2.16", "200.2.2.19", "255.255.255.240", "ISPNATPool0"), S_OK);
    ASSERT_EQ(m_nat->AddNATPool("200.2.2.21", "200.2.2.30", "255.255.255.240", "ISPNATPool"), S_OK);
    // The server's outside address lies in the gap between the pieces, so the pool cannot hand it
    // to another inside host. Both pieces are expected under the one name ISPNATPool, with the
    // mask on the pool's line and one "address" line for each range.
    ASSERT_EQ(m_nat->AddStaticTranslation("10.0.0.5", 80, "200.2.2.20", 80), S_OK);
    EXPECT_EQ(Written(m_nat, ConfigureAfter), "no ip nat inside source list 18 pool ISPNATPool\r\n"
                                              "no ip nat pool ISPNATPool\r\n"
                                              "ip nat pool ISPNATPool netmask 255.255.255.240\r\n"
                                              " address 200.2.2.16 200.2.2.19\r\n"
                                              " address 200.2.2.21 200.2.2.30\r\n"
                                              "ip nat inside source list 18 pool ISPNATPool\r\n"
                                              "access-list 18 permit 10.0.0.0 0.0.0.255\r\n"
                                              "ip nat inside source static tcp 10.0.0.5 80 200.2.2.20 80\r\n");
}

TEST_F(Translation, NothingToWriteSendsNoMessage)
{
    // A second NAT service, of the PAT kind, gets no inside connection, pool or static entry, so
    // it has nothing to write.
    m_build->Service<CNATService>(SERVICE_PAT);
    CNATService* empty = nullptr;
    {
        CService* s = nullptr;
        // The service is looked up by its kind and comes back as the base type; the cast gives
        // null if it is missing or of another type, and the ASSERT below stops the test then.
        m_root->GetService(&s, SERVICE_PAT, 0);
        empty = dynamic_cast<CNATService*>(s);
    }
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Written(empty, ConfigureAfter), "");
    // m_nat does have an inside network, so here it is the disabling alone that empties the text.
    m_nat->SetServiceEnabled(0);
    EXPECT_EQ(Written(m_nat, ConfigureAfter), "");
    // One count covers both runs, the empty service and the disabled one.
    EXPECT_EQ(m_listener->Count(MT_QORV_NAT_SERVICE_CONFIGURED), 0);
}

TEST_F(Translation, InsideAndOutsideMarks)
{
    CInterface* serial = m_build->Interface(INTERFACE_SERIAL, 0);
    CLayer2Node* wan = m_build->Node(serial, LAYER_2_HDLC, DEST_ISP);
    CInterface* bri = m_build->Interface(INTERFACE_BRI, 0);
    // Both dial connections share the BRI interface and differ in their destination, which decides
    // the marks expected below.
    CLayer2Node* corporate = m_build->Node(bri, LAYER_2_PPP, DEST_BACKUP_RCN);
    CLayer2Node* backup = m_build->Node(bri, LAYER_2_PPP, DEST_BACKUP_ISP);
    // The NAT service is never told of the backup connection. It has to find it from wan through
    // this backup interface.
    ASSERT_EQ(wan->SetBackupInterface(bri), S_OK);
    ASSERT_EQ(m_nat->SetOutsideLayer2Node(wan), S_OK);
    ASSERT_EQ(m_nat->AddInsideLayer2Node(wan), S_OK);  // inside and outside: outside wins
    auto mark = [&](CLayer2Node* node) {
        return Written(m_nat, [node](CQorvService& g, CAsyncObject* r, CRouterData* root, CCommandTarget* t) {
            return g.ConfigureLayer2Node(r, root, t, node);
        });
    };
    EXPECT_EQ(mark(m_lan), " ip nat inside\r\n");
    EXPECT_EQ(mark(wan), " ip nat outside\r\n");
    EXPECT_EQ(mark(backup), " ip nat outside\r\n");
    // The corporate connection sits on the same backup interface but leads elsewhere, so it must
    // not be marked as outside.
    EXPECT_EQ(mark(corporate), "");
}

TEST_F(SmallServices, PhonePortsCountryAndNumberChopping)
{
    auto* pots = m_build->Service<CPOTSService>(SERVICE_POTS);
    // Together the rows give the chopping rule: with country 96, a chop of 3 makes the ten digits
    // 4085551234 into 5551234, but leaves the nine digits 408555123 whole. With country 30 ten
    // digits stay whole too.
    struct Case {
        int country;
        const char* first;
        const char* second;
        const char* chop;  // "DirectoryNumberChop", null: no setting
        const char* text;
    } cases[] = {
        {30, "0301234567", "", "3",
         "pots country DE\r\ndial-peer voice 1 pots\r\n destination-pattern 0301234567\r\n port 1\r\n"},
        {96, "4085551234", "4085559876", "3",
         "pots country US\r\ndial-peer voice 1 pots\r\n destination-pattern 5551234\r\n port 1\r\n"
         "dial-peer voice 2 pots\r\n destination-pattern 5559876\r\n port 2\r\n"},
        {96, "408555123", "", "3",
         "pots country US\r\ndial-peer voice 1 pots\r\n destination-pattern 408555123\r\n port 1\r\n"},
        // a negative chop counts as 0: never an empty destination pattern
        {96, "4085551234", "", "-1",
         "pots country US\r\ndial-peer voice 1 pots\r\n destination-pattern 4085551234\r\n port 1\r\n"},
        {16, "5551234", "", nullptr, "dial-peer voice 1 pots\r\n destination-pattern 5551234\r\n port 1\r\n"},
        {30, "", "5559876", nullptr, ""},
    };
    // The cases share one service, so each sets the country and both numbers anew, empty ones
    // included.
    for (const Case& c : cases) {
        // The setting is written for each case, as an empty text where chop is null, so that the
        // chop of the case before does not carry over.
        WriteAdmin(c.chop ? std::string("DirectoryNumberChop=") + c.chop + "\r\n" : std::string());
        ASSERT_EQ(pots->SetCountryType(static_cast<CCountryType>(c.country)), S_OK);
        ASSERT_EQ(pots->SetPhoneNumber1(c.first), S_OK);
        ASSERT_EQ(pots->SetPhoneNumber2(c.second), S_OK);
        // The country and first number are added to a failure, as the line is the same for all the
        // cases.
        EXPECT_EQ(Written(pots, Configure), c.text) << c.country << " " << c.first;
    }
    // Five of the six cases wrote something. The last has only a second number, which by itself
    // gives neither text nor a message.
    EXPECT_EQ(m_listener->Count(MT_QORV_POTS_SERVICE_CONFIGURED), 5);
    // The last case left the first number empty. It is filled again so that the empty text below
    // is due to the disabling.
    pots->SetPhoneNumber1("5551234");
    pots->SetServiceEnabled(0);
    EXPECT_EQ(Written(pots, Configure), "");

    std::string code;
    EXPECT_EQ(CQorvPOTSService::CountryCode(static_cast<CCountryType>(95), &code), S_OK);
    EXPECT_EQ(code, "GB");
    // The string still holds "GB" from the call before, so the empty result shows that it is
    // cleared when there is no country. S_FALSE sets this apart from a number that is not known,
    // which is an error.
    EXPECT_EQ(CQorvPOTSService::CountryCode(COUNTRY_NONE, &code), S_FALSE);
    EXPECT_EQ(code, "");
    EXPECT_EQ(CQorvPOTSService::CountryCode(static_cast<CCountryType>(1), &code), E_INVALIDARG);
}

TEST_F(SmallServices, UserNamesOfPPPConnections)
{
    // The service itself is given no names: the lines come from the PPP connections on the
    // router's interfaces, in the order of the interfaces.
    auto* users = m_build->Service<CService>(SERVICE_USER_LIST);
    m_build->LAN(0, "10.0.0.1");
    // EXPECT is used here because ASSERT returns without a value, which a lambda that returns the
    // node does not allow.
    auto ppp = [&](CInterface* itf, const char* name, const char* secret) {
        auto* node = dynamic_cast<CPPPNode*>(m_build->Node(itf, LAYER_2_PPP, DEST_ISP));
        EXPECT_EQ(node->SetCentralName(name), S_OK);
        EXPECT_EQ(node->SetCHAPSecret(secret), S_OK);
        return node;
    };
    CInterface* bri = m_build->Interface(INTERFACE_BRI, 0);
    ppp(bri, "gw", "Secret-One");
    // A name without a secret gets no line.
    ppp(bri, "nosecret", "");
    CInterface* serial = m_build->Interface(INTERFACE_SERIAL, 0);
    // This connection is not PPP and, like the LAN above, must add nothing to the list.
    m_build->Node(serial, LAYER_2_HDLC, DEST_RCN);
    // The secret has 28 characters and is expected in full, not cut to a shorter length.
    ppp(m_build->Interface(INTERFACE_SERIAL, 1), "core", "A-much-longer-secret-than-25");
    EXPECT_EQ(Written(users, Configure), "username gw password Secret-One\r\n"
                                         "username core password A-much-longer-secret-than-25\r\n");
}

class ServicesOnRouter : public service_gen::SimServiceFixture {};

TEST_F(ServicesOnRouter, TechnicalSupportReportStoredOnlyWhenComplete)
{
    auto* info = m_build->Service<CTechSupportInfoService>(SERVICE_TECH_SUPPORT_INFO);
    // This goes the other way from Configure: it reads from the router and stores what it reads in
    // the service.
    auto keep = [](CQorvService& g, CAsyncObject* r, CRouterData* root, CCommandTarget* t) {
        return g.KeepCurrent(r, root, t);
    };
    // Asks for the size first and gives the buffer one character more for the ending null. The
    // copy through c_str() stops at the first null, so unused room at the end does not disturb the
    // comparisons.
    auto report = [&] {
        int size = 0;
        info->GetInfoSize(&size);
        std::string text(static_cast<size_t>(size) + 1, '\0');
        info->GetInfo(text.data(), static_cast<unsigned long>(text.size()));
        return std::string(text.c_str());
    };
    ASSERT_EQ(Run(info, QORV_STATE_PRIVILEGED, keep), S_OK);
    const std::string stored = report();
    EXPECT_NE(stored.find("show running-config"), std::string::npos);
    EXPECT_NE(stored.find("Branch#"), std::string::npos);
    EXPECT_EQ(m_listener->Count(MT_DATA_TECH_SUPPORT_INFO_SERVICE_INFO_CHANGED), 1);
    CString prompt;
    m_router.GetPrompt(prompt);
    EXPECT_EQ(std::string(prompt), ">#");

    // cancelled while the report comes: E_ABORT, the stored report stays
    m_sim->AddCommand({routersim::Mode::Privileged}, "show tech-support",
                      [this](routersim::Context& c, const std::vector<std::string>&) {
                          // The cancel happens inside the simulated command, when the request is
                          // already under way. The text printed after it differs from the stored
                          // report, so storing it by mistake would show.
                          m_request.Shutdown();
                          c.Print("------------------ show version ------------------\nnew report\n");
                      });
    EXPECT_EQ(Run(info, QORV_STATE_PRIVILEGED, keep), E_ABORT);
    EXPECT_EQ(report(), stored);
}

TEST_F(ServicesOnRouter, LostLinkKeepsTheReport)
{
    auto* info = m_build->Service<CTechSupportInfoService>(SERVICE_TECH_SUPPORT_INFO);
    // A known text is stored first, so that a partial report written over it can be noticed.
    ASSERT_EQ(info->SetInfo("earlier report"), S_OK);
    // The link goes down after the report's first heading: some text has arrived, but not the
    // whole report.
    m_sim->AddCommand({routersim::Mode::Privileged}, "show tech-support",
                      [](routersim::Context& c, const std::vector<std::string>&) {
                          c.Print("------------------ show version ------------------\n");
                          c.Drop();
                      });
    // Just a failure is asked for, not a certain code; what matters is that the stored text
    // survives.
    EXPECT_TRUE(FAILED(
        Run(info, QORV_STATE_PRIVILEGED, [](CQorvService& g, CAsyncObject* r, CRouterData* root, CCommandTarget* t) {
            return g.KeepCurrent(r, root, t);
        })));
    char text[64] = "";
    info->GetInfo(text, sizeof text);
    EXPECT_STREQ(text, "earlier report");
}

// A second setup of a router gives an address pool that a rule uses again, another range too:
// the router takes it (it refuses to redefine a pool in use).
TEST_F(ServicesOnRouter, ASecondSetupRedefinesTheAddressPoolItsRuleUses)
{
    auto* nat = m_build->Service<CNATService>(SERVICE_NAT);
    ASSERT_EQ(nat->AddInsideLayer2Node(m_build->LAN(0, "10.0.0.1")), S_OK);
    ASSERT_EQ(nat->AddNATPool("192.0.2.10", "192.0.2.20", "255.255.255.0", "isp"), S_OK);
    ASSERT_EQ(Run(nat, QORV_STATE_CONFIG, ConfigureAfter), S_OK);
    // The same setup again has to succeed although the router's rule now uses the pool.
    EXPECT_EQ(Run(nat, QORV_STATE_CONFIG, ConfigureAfter), S_OK);
    CNatPool* pool = nullptr;
    ASSERT_EQ(nat->GetNATPool(0, &pool), S_OK);
    // The pool is changed in place through the pointer, under the same name, so the next run meets
    // a router that holds this name with the old range.
    pool->FirstAddress = "192.0.2.30";
    pool->LastAddress = "192.0.2.40";
    EXPECT_EQ(Run(nat, QORV_STATE_CONFIG, ConfigureAfter), S_OK);
    const std::string config = m_sim->RunningConfig();
    EXPECT_NE(config.find("ip nat pool isp 192.0.2.30 192.0.2.40 netmask 255.255.255.0\n"), std::string::npos)
        << config;
    // The old range must be gone, not kept beside the new one; its first address appears nowhere
    // else in this setup.
    EXPECT_EQ(config.find("192.0.2.10"), std::string::npos) << config;
    EXPECT_NE(config.find("ip nat inside source list 18 pool isp\n"), std::string::npos) << config;
}

// A second setup takes back what the router holds of the first, the rule and then the pool, before
// it gives the pool again: a pool of several ranges keeps only the new ones. The first setup, on a
// router without either, takes back nothing.
TEST_F(ServicesOnRouter, APoolGivenAgainReplacesWhatTheRouterHeld)
{
    auto* nat = m_build->Service<CNATService>(SERVICE_NAT);
    ASSERT_EQ(nat->AddInsideLayer2Node(m_build->LAN(0, "10.0.0.1")), S_OK);
    using Ranges = std::vector<std::pair<const char*, const char*>>;
    // The rule comes before its pool because the router refuses to change a pool that a rule still
    // uses.
    const std::vector<std::string> again = {"no ip nat inside source list 18 pool isp", "no ip nat pool isp"};
    // Each row has the ranges to give, the lines that must be taken back before, and the text the
    // router must hold afterwards. The "!" after the last range in the first two shows that no
    // older range follows it.
    const struct {
        Ranges ranges;
        std::vector<std::string> withdrawn;
        const char* held;
    } runs[] = {
        {{{"192.0.2.10", "192.0.2.14"}, {"192.0.2.16", "192.0.2.20"}}, {},
         "ip nat pool isp netmask 255.255.255.0\n address 192.0.2.10 192.0.2.14\n address 192.0.2.16 192.0.2.20\n!"},
        {{{"192.0.2.30", "192.0.2.34"}, {"192.0.2.36", "192.0.2.40"}}, again,
         "ip nat pool isp netmask 255.255.255.0\n address 192.0.2.30 192.0.2.34\n address 192.0.2.36 192.0.2.40\n!"},
        {{{"192.0.2.50", "192.0.2.60"}}, again, "\nip nat pool isp 192.0.2.50 192.0.2.60 netmask 255.255.255.0\n"},
    };
    // The order of the runs matters: the router keeps its configuration between them, so each run
    // meets the pool of the one before.
    for (const auto& run : runs) {
        SCOPED_TRACE(run.held);
        // Takes out entry 0 until the call fails, which empties the list whatever the number of
        // ranges was.
        while (SUCCEEDED(nat->RemoveNATPool(0))) {
        }
        for (const auto& [first, last] : run.ranges)
            ASSERT_EQ(nat->AddNATPool(first, last, "255.255.255.0", "isp"), S_OK);
        ASSERT_EQ(Run(nat, QORV_STATE_CONFIG, ConfigureAfter), S_OK);
        // what was taken back, in order, before the pool was given
        std::vector<std::string> withdrawn;
        // This needs Sent() to give the lines of the latest run alone: a pool line of an earlier
        // run would end the loop before this run's removals.
        for (const std::string& line : Sent()) {
            // A match at position 0 is asked for, so "no ip nat pool isp" does not count as giving
            // the pool.
            if (line.rfind("ip nat pool ", 0) == 0)
                break;
            if (line.rfind("no ip nat ", 0) == 0)
                withdrawn.push_back(line);
        }
        EXPECT_EQ(withdrawn, run.withdrawn);
        const std::string config = m_sim->RunningConfig();
        EXPECT_NE(config.find(run.held), std::string::npos) << config;
        // Counts the "address" lines in the whole configuration. A pool of two ranges has two; a
        // pool of one range has none, since its addresses are on the pool's own line, so old
        // ranges left behind would raise the count.
        size_t addresses = 0;
        for (size_t at = config.find(" address 192.0.2."); at != std::string::npos;
             at = config.find(" address 192.0.2.", at + 1))
            ++addresses;
        EXPECT_EQ(addresses, run.ranges.size() > 1 ? run.ranges.size() : 0u) << config;
        EXPECT_NE(config.find("ip nat inside source list 18 pool isp\n"), std::string::npos) << config;
    }
}

TEST_F(ServicesOnRouter, NameServersReplaceTheRoutersOwn)
{
    auto* dns = m_build->Service<CDNSService>(SERVICE_DNS);
    ASSERT_EQ(Run(dns, QORV_STATE_CONFIG, Configure), S_OK);  // no servers: only the removal
    EXPECT_TRUE(Received("no ip name-server"));
    ASSERT_EQ(dns->SetDNSServer("10.0.0.1", 0), S_OK);
    ASSERT_EQ(dns->SetDNSServer("10.0.0.2", 1), S_OK);
    ASSERT_EQ(Run(dns, QORV_STATE_CONFIG, Configure), S_OK);
    ASSERT_EQ(dns->ClearAllDNSServers(), S_OK);
    ASSERT_EQ(dns->SetDNSServer("10.0.0.3", 0), S_OK);
    ASSERT_EQ(Run(dns, QORV_STATE_CONFIG, Configure), S_OK);
    const std::string config = m_sim->RunningConfig();
    EXPECT_NE(config.find("ip name-server 10.0.0.3"), std::string::npos);
    EXPECT_EQ(config.find("ip name-server 10.0.0.1"), std::string::npos);
}

} // namespace
