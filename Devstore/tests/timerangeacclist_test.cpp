/*
 * Puts a time-range access list into a router model and checks how it is derived from the
 * interfaces, how it keeps its times, and what survives a configuration file, an archive and an
 * assignment. The fixture adds the service to the model before a test body runs. BuildInterfaces
 * must come before GenerateTimeRangeAccessList, which takes its nodes from the interfaces present
 * at that moment. The IDs it returns are the expected inside list, and InsideIDs reads the real
 * one back through the service, so original and copies are compared by the same route.
 */
#include "ServiceTestSupport.h"

#include "Devstore/TimeRangeAccListService.h"

#include <cstring>

using namespace service_test;

namespace {

class TimeRangeTest : public ServiceModelTest {
protected:
    void SetUp() override
    {
        ServiceModelTest::SetUp();
        m_list = AddService<CTimeRangeAccListService>(SERVICE_TIMERANGEACCLIST);
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests use
        // m_list without checking it again.
        ASSERT_NE(m_list, nullptr);
    }
    // The index must be in range: a failed lookup is only recorded as a failure, and the pointer,
    // null from the start, goes back to callers that use it at once.
    CTimeRangeAccListProtocol* Entry(CTimeRangeAccListService* list, int i)
    {
        CTimeRangeAccListProtocol* e = nullptr;
        EXPECT_EQ(list->GetProtocol(i, &e), S_OK);
        return e;
    }
    // Works on IDs instead of node pointers, so lists held by different service objects can be
    // compared. List order is kept and so takes part in the comparison.
    std::vector<long> InsideIDs(CTimeRangeAccListService* list)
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
    // Two Ethernet interfaces with one connection each and a BRI with two, plus a serial line
    // that the list leaves alone.
    std::vector<long> BuildInterfaces()
    {
        CLayer2Node* e0 = AddNode(AddInterface(INTERFACE_ETHERNET, 0), LAYER_2_ETHERNET);
        CInterface* bri = AddInterface(INTERFACE_BRI, 0);
        CLayer2Node* b1 = AddNode(bri, LAYER_2_PPP, DEST_ISP);
        CLayer2Node* b2 = AddNode(bri, LAYER_2_PPP, DEST_RCN);
        AddNode(AddInterface(INTERFACE_SERIAL, 0), LAYER_2_HDLC, DEST_ISP);
        CLayer2Node* e1 = AddNode(AddInterface(INTERFACE_ETHERNET, 1), LAYER_2_ETHERNET);
        // Same order as the interfaces were added, with the serial node left out. The tests
        // compare whole vectors, so a change of order here fails them.
        return {ID(e0), ID(b1), ID(b2), ID(e1)};
    }
    CTimeRangeAccListService* m_list = nullptr;
};

TEST_F(TimeRangeTest, DerivationCoversBriAndEthernetConnectionsWithOnePermit)
{
    std::vector<long> expected = BuildInterfaces();
    // Switched off first, so that the value 1 read below shows that the derivation itself enables
    // the service.
    ASSERT_EQ(m_list->SetServiceEnabled(0), S_OK);
    // The second run shows that deriving again replaces the result: still four nodes and one
    // entry, not eight and two.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(m_list->GenerateTimeRangeAccessList(), S_OK);
        EXPECT_EQ(InsideIDs(m_list), expected);
        // The starting values differ from the expected ones, so a getter that writes nothing is
        // noticed.
        int outside = -1, entries = -1, enabled = 0;
        m_list->GetNumberOfOutsideLayer2Nodes(&outside);
        m_list->GetNumberOfProtocols(&entries);
        m_list->GetServiceEnabled(&enabled);
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(enabled, 1);
        ASSERT_EQ(entries, 1);
        CTimeRangeAccListProtocol* e = Entry(m_list, 0);
        EXPECT_EQ(e->PermitOrDeny, PERMIT_OR_DENY_PERMIT);
        EXPECT_EQ(e->Protocol, SERVER_PROTOCOL_IP);
        EXPECT_STREQ(e->Source, "0.0.0.0");
        EXPECT_STREQ(e->SourceMask, "255.255.255.255");
        EXPECT_STREQ(e->Destination, "0.0.0.0");
        EXPECT_STREQ(e->DestinationMask, "255.255.255.255");
        EXPECT_EQ(e->SourcePort, 0);
        EXPECT_EQ(e->DestinationPort, 0);
        // An entry without an ICMP message holds -1 here, whereas its ports hold 0.
        EXPECT_EQ(e->ICMPMessage, -1);
    }
}

TEST_F(TimeRangeTest, DerivationWithoutSupportChangesNothing)
{
    BuildInterfaces();
    // This entry is the witness. A derivation would also leave exactly one entry, so the count of
    // 1 below proves little; source port 21 shows it is still this one.
    ASSERT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_DENY, SERVER_PROTOCOL_TCP, "1.1.1.1", "0.0.0.0", "2.2.2.2", "0.0.0.0",
                                  21, 22),
              S_OK);
    ASSERT_EQ(m_root->RemoveSupportedService(SERVICE_TIMERANGEACCLIST), S_OK);
    // S_FALSE counts as success for SUCCEEDED, so a caller has to compare the code itself to learn
    // that nothing was derived.
    EXPECT_EQ(m_list->GenerateTimeRangeAccessList(), S_FALSE);
    int entries = 0, inside = -1;
    m_list->GetNumberOfProtocols(&entries);
    m_list->GetNumberOfInsideLayer2Nodes(&inside);
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(Entry(m_list, 0)->SourcePort, 21);
}

TEST_F(TimeRangeTest, TimesAreStoredSilently)
{
    // Drops what the set-up may have reported, so the total below belongs to the three setter
    // calls alone, the repeated 08:00 included.
    m_listener->Clear();
    EXPECT_EQ(m_list->SetStartTime("08:00"), S_OK);
    EXPECT_EQ(m_list->SetStartTime("08:00"), S_OK);
    EXPECT_EQ(m_list->SetEndTime("17:30"), S_OK);
    EXPECT_EQ(m_listener->Total(), 0);
    CString start, end;
    m_list->GetStartTime(start);
    m_list->GetEndTime(end);
    EXPECT_STREQ(start, "08:00");
    EXPECT_STREQ(end, "17:30");
}

TEST_F(TimeRangeTest, HeadingNamesTheEntriesAndTheServiceKeepsItsKindHeading)
{
    // The heading has 24 characters, so 25 bytes with the terminator is the exact fit.
    char heading[25];
    EXPECT_EQ(m_list->GetConfigHeading(heading, sizeof heading), S_OK);
    EXPECT_STREQ(heading, "TimeRangeAccListProtocol");
    // One byte too small. The call has to refuse before it writes, which the untouched 'x' in the
    // first byte shows.
    char tight[24];
    std::memset(tight, 'x', sizeof tight);
    EXPECT_EQ(m_list->GetConfigHeading(tight, sizeof tight), E_INVALIDARG);
    EXPECT_EQ(tight[0], 'x');
    char kind[64];
    // The static type of the pointer decides which heading comes back: the same object gives the
    // entry heading as a list and its service kind as a CService.
    EXPECT_EQ(static_cast<CService*>(m_list)->GetConfigHeading(kind, sizeof kind), S_OK);
    EXPECT_STREQ(kind, "SERVICE_TIMERANGEACCLIST");
}

TEST_F(TimeRangeTest, CfgRoundTripKeepsPortsTimesAndNodes)
{
    std::vector<long> nodes = BuildInterfaces();
    ASSERT_EQ(m_list->GenerateTimeRangeAccessList(), S_OK);
    // The derivation made entry 0, so this one becomes entry 1 and the next entry 2. The source
    // port goes in as the unsigned form of -1 and must still compare equal to -1 after the file.
    ASSERT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_DENY, SERVER_PROTOCOL_TCP, "0.0.0.0", "255.255.255.255", "10.0.0.9",
                                  "0.0.0.0", static_cast<unsigned long>(-1), 80),
              S_OK);
    // For ICMP the first number is kept as the message, not as a port: the 5 passed here is read
    // back from ICMPMessage.
    ASSERT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_DENY, SERVER_PROTOCOL_ICMP, "0.0.0.0", "255.255.255.255", "0.0.0.0",
                                  "255.255.255.255", 5, 0),
              S_OK);
    m_list->SetStartTime("07:15");
    m_list->SetEndTime("19:45");

    auto* copy = CfgRoundTrip(m_list, SERVICE_TIMERANGEACCLIST);
    int entries = 0;
    copy->GetNumberOfProtocols(&entries);
    ASSERT_EQ(entries, 3);
    EXPECT_EQ(Entry(copy, 1)->DestinationPort, 80);
    EXPECT_EQ(Entry(copy, 1)->SourcePort, -1);
    EXPECT_EQ(Entry(copy, 2)->ICMPMessage, 5);
    // The cast picks the comparison that takes a CUniqueListMember.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Entry(copy, i)->operator==(static_cast<CUniqueListMember&>(*Entry(m_list, i)))) << i;
    EXPECT_EQ(InsideIDs(copy), nodes);
    CString start, end;
    copy->GetStartTime(start);
    copy->GetEndTime(end);
    EXPECT_STREQ(start, "07:15");
    EXPECT_STREQ(end, "19:45");

    // The window is kept in the shared section.
    CIniFile file(CfgPath().c_str());
    char value[64] = {};
    file.ReadString(value, "Cost Control Settings", "SetStartTime", "", sizeof value);
    EXPECT_STREQ(value, "07:15");
    std::string section = SectionOf(m_list);
    file.ReadString(value, section.c_str(), "ProtocolMember(0)", "", sizeof value);
    // An entry's section name is its heading with its index, followed by the section of the list
    // that owns it, so entry 0 of two different lists gets two different sections.
    EXPECT_EQ(std::string(value), "TimeRangeAccListProtocol(0)" + section);
}

TEST_F(TimeRangeTest, ArchiveRoundTripAndCopyCompareEqual)
{
    BuildInterfaces();
    ASSERT_EQ(m_list->GenerateTimeRangeAccessList(), S_OK);
    m_list->SetStartTime("06:00");
    m_list->SetEndTime("22:00");
    // Set by hand to tell the two ways of copying apart: the archive does not carry this field, so
    // it reads 0 afterwards, while the assignment further down keeps the 1.
    Entry(m_list, 0)->Established = 1;

    auto* restored = ArchiveRoundTrip(m_list, SERVICE_TIMERANGEACCLIST);
    CString end;
    restored->GetEndTime(end);
    EXPECT_STREQ(end, "22:00");
    EXPECT_EQ(Entry(restored, 0)->Established, 0);
    EXPECT_EQ(ID(Entry(restored, 0)), ID(Entry(m_list, 0)));

    auto* copy = AddService<CTimeRangeAccListService>(SERVICE_TIMERANGEACCLIST);
    // Both sides are cast so that the assignment and comparison of CAccessListService are used.
    // They take in the times too: changing the end time alone makes the lists unequal.
    static_cast<CAccessListService&>(*copy) = static_cast<CAccessListService&>(*m_list);
    EXPECT_TRUE(copy->operator==(static_cast<CAccessListService&>(*m_list)));
    EXPECT_EQ(Entry(copy, 0)->Established, 1);
    copy->SetEndTime("23:00");
    EXPECT_FALSE(copy->operator==(static_cast<CAccessListService&>(*m_list)));
}

}  // namespace
