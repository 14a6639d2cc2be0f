/*
 * Tests the access list that blocks NetBIOS traffic on chosen connections. Four switches in the
 * settings object decide which nodes are wanted; the service walks the root's interfaces, enters
 * the matching nodes as inside nodes and adds a fixed series of entries. The time-range variant
 * also puts a time limit on the closing permit and gives unfiltered connections an IP access list
 * of their own. Switches and nodes therefore have to be in place before a filter is added.
 */
#include "ServiceTestSupport.h"

#include "Devstore/IPAccessListService.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/NetBiosAccessListService.h"

using namespace service_test;

namespace {

class NetBiosTest : public ServiceModelTest {
protected:
    void SetUp() override
    {
        // The base has to run first, since it provides m_root. A fatal failure in here keeps the
        // test body from running, so the tests can use both pointers unchecked.
        ServiceModelTest::SetUp();
        m_list = AddService<CNetBiosAccessListService>(SERVICE_NETBIOSACCESSLIST);
        ASSERT_NE(m_list, nullptr);
        ASSERT_EQ(m_root->GetKVTSettings(&m_kvt), S_OK);
    }
    // Sets all four switches at once, so that no test depends on a default value.
    void Settings(int isp, int rcn, int e0, int e1)
    {
        ASSERT_EQ(m_kvt->SetNetbiosFilterOnISPEnabled(isp), S_OK);
        ASSERT_EQ(m_kvt->SetNetbiosFilterOnRCNEnabled(rcn), S_OK);
        ASSERT_EQ(m_kvt->SetNetbiosFilterOnE0Enabled(e0), S_OK);
        ASSERT_EQ(m_kvt->SetNetbiosFilterOnE1Enabled(e1), S_OK);
    }
    CNetBiosAccessListProtocol* Entry(int i)
    {
        CNetBiosAccessListProtocol* e = nullptr;
        EXPECT_EQ(m_list->GetProtocol(i, &e), S_OK);
        return e;
    }
    // Returns the node identities in list order and keeps duplicates, which some tests expect.
    static std::vector<long> Inside(CAccessListService* list)
    {
        std::vector<long> ids;
        int n = 0;
        list->GetNumberOfInsideLayer2Nodes(&n);
        for (int i = 0; i < n; ++i) {
            CLayer2Node* node = nullptr;
            list->GetInsideLayer2Node(i, &node);
            ids.push_back(ID(node));
        }
        return ids;
    }
    int Count(SERVICE_TYPE type)
    {
        // Starting at -1 keeps a call that wrote nothing from passing as a count of zero.
        int n = -1;
        m_root->GetNumberOfServices(&n, type);
        return n;
    }
    int Entries()
    {
        int n = -1;
        m_list->GetNumberOfProtocols(&n);
        return n;
    }

    CNetBiosAccessListService* m_list = nullptr;
    CKVTSettings* m_kvt = nullptr;
};

// Action 3 denies and 2 permits. A port of -1 is left open: {3, 3, 138, -1} denies source port 138
// whatever the destination port is.
struct Expected {
    int action, protocol, sourcePort, destinationPort;
};

// The NetBIOS ports denied as source, then as destination, then the permit of all IP.
const Expected kFilter[] = {
    {3, 3, 138, -1}, {3, 3, 137, -1}, {3, 3, 139, -1}, {3, 2, 137, -1}, {3, 2, 138, -1},
    {3, 2, 139, -1}, {3, 3, -1, 138}, {3, 3, -1, 137}, {3, 3, -1, 139}, {3, 2, -1, 137},
    {3, 2, -1, 138}, {3, 2, -1, 139}, {2, 18, -1, -1},
};

TEST_F(NetBiosTest, FilterOnEthernetOneDeniesNetBiosBothWaysThenPermits)
{
    Settings(0, 0, 0, 1);
    CLayer2Node* node = AddNode(AddInterface(INTERFACE_ETHERNET, 1), LAYER_2_ETHERNET);
    // A second Ethernet node whose switch is off. It must not show up in the inside list.
    AddNode(AddInterface(INTERFACE_ETHERNET, 0), LAYER_2_ETHERNET);
    ASSERT_EQ(m_list->AddNetBiosFilter(), S_OK);
    EXPECT_EQ(Inside(m_list), std::vector<long>{ID(node)});
    // Three ports, two protocols and two directions make 12 denials, and the permit is the 13th.
    // Order counts as well: an access list stops at the first match, so a permit of all IP placed
    // earlier would let the denied traffic through.
    ASSERT_EQ(Entries(), static_cast<int>(std::size(kFilter)));
    for (size_t i = 0; i < std::size(kFilter); ++i) {
        SCOPED_TRACE(i);
        CNetBiosAccessListProtocol* e = Entry(static_cast<int>(i));
        EXPECT_EQ(e->PermitOrDeny, kFilter[i].action);
        EXPECT_EQ(e->Protocol, kFilter[i].protocol);
        EXPECT_EQ(e->SourcePort, kFilter[i].sourcePort);
        EXPECT_EQ(e->DestinationPort, kFilter[i].destinationPort);
        EXPECT_STREQ(e->Source, "0.0.0.0");
        EXPECT_STREQ(e->SourceMask, "255.255.255.255");
        EXPECT_STREQ(e->Destination, "0.0.0.0");
        EXPECT_STREQ(e->DestinationMask, "255.255.255.255");
        EXPECT_STREQ(e->TimeRange, "");
        EXPECT_STREQ(e->TimeRangeName, "");
    }
}

TEST_F(NetBiosTest, NothingWantedOrNothingSupportedAddsNothing)
{
    AddNode(AddInterface(INTERFACE_ETHERNET, 0), LAYER_2_ETHERNET);
    AddNode(AddInterface(INTERFACE_BRI, 0), LAYER_2_PPP, DEST_RCN);
    // First reason for doing nothing: nodes exist but no switch is on. This counts as success, not
    // as an error.
    Settings(0, 0, 0, 0);
    EXPECT_EQ(m_list->AddNetBiosFilter(), S_OK);
    EXPECT_EQ(m_list->AddNetBiosFilterForTimeRange(), S_OK);
    EXPECT_EQ(Entries(), 0);
    EXPECT_TRUE(Inside(m_list).empty());

    Settings(1, 1, 1, 1);
    // Second reason: all switches are on, but the root no longer supports this kind of service.
    // The list object itself still exists and must stay empty.
    ASSERT_EQ(m_root->RemoveSupportedService(SERVICE_NETBIOSACCESSLIST), S_OK);
    EXPECT_EQ(m_list->AddNetBiosFilter(), S_OK);
    EXPECT_EQ(m_list->AddNetBiosFilterForTimeRange(), S_OK);
    EXPECT_EQ(Entries(), 0);
    EXPECT_TRUE(Inside(m_list).empty());
    EXPECT_EQ(Count(SERVICE_IPACCESSLIST), 0);
}

TEST_F(NetBiosTest, EachPassedTestAppendsTheNodeAndOtherInterfacesAreSkipped)
{
    Settings(1, 1, 1, 0);
    // Passes two tests, the one for Ethernet 0 and the one for the ISP destination, and is entered
    // once for each.
    CLayer2Node* lanToIsp = AddNode(AddInterface(INTERFACE_ETHERNET, 0), LAYER_2_ETHERNET, DEST_ISP);
    // Has a wanted destination but sits on a serial interface, so it is skipped.
    AddNode(AddInterface(INTERFACE_SERIAL, 0), LAYER_2_HDLC, DEST_ISP);
    CInterface* bri = AddInterface(INTERFACE_BRI, 0);
    // A backup connection falls under the same switch as DEST_RCN.
    CLayer2Node* backup = AddNode(bri, LAYER_2_PPP, DEST_BACKUP_RCN);
    AddNode(bri, LAYER_2_PPP, DEST_NONE);
    AddNode(AddInterface(INTERFACE_ETHERNET, 2), LAYER_2_ETHERNET, DEST_NONE);
    ASSERT_EQ(m_list->AddNetBiosFilter(), S_OK);
    EXPECT_EQ(Inside(m_list), (std::vector<long>{ID(lanToIsp), ID(lanToIsp), ID(backup)}));
}

TEST_F(NetBiosTest, TimeRangeFilterGivesUnfilteredConnectionsATimeBoundPermit)
{
    // The ISP connection is to be filtered and the RCN one is not. The Ethernet switches are on
    // but find no interface.
    Settings(1, 0, 1, 1);
    CInterface* bri = AddInterface(INTERFACE_BRI, 0);
    CLayer2Node* isp = AddNode(bri, LAYER_2_PPP, DEST_ISP);
    CLayer2Node* rcn = AddNode(bri, LAYER_2_PPP, DEST_RCN);
    ASSERT_EQ(m_list->AddNetBiosFilterForTimeRange(), S_OK);

    EXPECT_EQ(Inside(m_list), std::vector<long>{ID(isp)});
    ASSERT_EQ(Entries(), static_cast<int>(std::size(kFilter)));
    CNetBiosAccessListProtocol* last = Entry(Entries() - 1);
    EXPECT_EQ(last->PermitOrDeny, PERMIT_OR_DENY_PERMIT);
    EXPECT_STREQ(last->TimeRange, "time-range");
    EXPECT_STREQ(last->TimeRangeName, "TIME");
    // Only the closing permit carries the time range; the denials apply at all times.
    EXPECT_STREQ(Entry(0)->TimeRange, "");

    ASSERT_EQ(Count(SERVICE_IPACCESSLIST), 1);
    CService* service = nullptr;
    ASSERT_EQ(m_root->GetService(&service, SERVICE_IPACCESSLIST, 0), S_OK);
    auto* ip = dynamic_cast<CIPAccessListService*>(service);
    ASSERT_NE(ip, nullptr);
    // The unfiltered connection goes into a separate list with a single entry, a permit of all IP
    // bound to the same time range as the filter's own permit.
    EXPECT_EQ(Inside(ip), std::vector<long>{ID(rcn)});
    int count = 0;
    ip->GetNumberOfProtocols(&count);
    ASSERT_EQ(count, 1);
    CIPAccessListProtocol* permit = nullptr;
    ip->GetProtocol(0, &permit);
    EXPECT_EQ(permit->PermitOrDeny, PERMIT_OR_DENY_PERMIT);
    EXPECT_EQ(permit->Protocol, SERVER_PROTOCOL_IP);
    EXPECT_EQ(permit->SourcePort, -1);
    EXPECT_EQ(permit->DestinationPort, -1);
    EXPECT_STREQ(permit->TimeRange, "time-range");
    EXPECT_STREQ(permit->TimeRangeName, "TIME");
}

TEST_F(NetBiosTest, TimeRangeFilterWithEveryConnectionFilteredAddsNoIPList)
{
    Settings(1, 1, 0, 0);
    CInterface* bri = AddInterface(INTERFACE_BRI, 0);
    AddNode(bri, LAYER_2_PPP, DEST_ISP);
    AddNode(bri, LAYER_2_PPP, DEST_RCN);
    ASSERT_EQ(m_list->AddNetBiosFilterForTimeRange(), S_OK);
    EXPECT_EQ(Inside(m_list).size(), 2u);
    // With both connections filtered no node is left for the IP list, and the service is not
    // created at all.
    EXPECT_EQ(Count(SERVICE_IPACCESSLIST), 0);
}

TEST_F(NetBiosTest, RoundTripsKeepTheFilter)
{
    Settings(0, 0, 1, 0);
    AddNode(AddInterface(INTERFACE_ETHERNET, 0), LAYER_2_ETHERNET);
    ASSERT_EQ(m_list->AddNetBiosFilter(), S_OK);
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "cfg" : "archive");
        CNetBiosAccessListService* copy = way == 0 ? CfgRoundTrip(m_list, SERVICE_NETBIOSACCESSLIST)
                                                   : ArchiveRoundTrip(m_list, SERVICE_NETBIOSACCESSLIST);
        int count = 0;
        copy->GetNumberOfProtocols(&count);
        ASSERT_EQ(count, Entries());
        for (int i = 0; i < count; ++i) {
            CNetBiosAccessListProtocol* e = nullptr;
            copy->GetProtocol(i, &e);
            // Entries are compared through the base reference that operator== takes, each with the
            // original at the same position, so a changed order fails too.
            EXPECT_TRUE(e->operator==(static_cast<CUniqueListMember&>(*Entry(i)))) << i;
        }
        EXPECT_EQ(Inside(copy), Inside(m_list));
    }
    // Opens the file left by the first pass of the loop to check how it is laid out.
    CIniFile file(CfgPath().c_str());
    char value[128] = {};
    std::string section = SectionOf(m_list);
    file.ReadString(value, section.c_str(), "ProtocolMember(12)", "", sizeof value);
    // Entries are numbered from 0, so 12 is the last of the 13. Its value is the name of the
    // entry's own section, made of the label and the section of the list.
    EXPECT_EQ(std::string(value), "NetBiosAccessListProtocol(12)" + section);
}

}  // namespace
