/*
 * Exercises the IP access list service through its calls: adding records from plain values,
 * reading and removing them by index or pointer, holding node references, copying, and storing in
 * a configuration file and a binary archive. The fixture puts one list into the model, and the
 * tests reach its records through Entry, which hands out pointers to the stored records, so some
 * tests change fields in place. Copy and storage tests fill that list, bring its content into a
 * second service object and compare the two by value and by identity. An identity must survive a
 * copy even though the object's address changes.
 */
#include "ServiceTestSupport.h"

#include "Devstore/IPAccessListService.h"
#include "Devstore/routerdata.h"

#include <cstring>

using namespace service_test;

namespace {

class IPAccessListTest : public ServiceModelTest {
protected:
    // The base fixture has to be set up first, because AddService works on what it prepares. A
    // failed ASSERT in SetUp makes the framework skip the test body, so tests can use m_list
    // without checking it.
    void SetUp() override
    {
        ServiceModelTest::SetUp();
        m_list = AddService<CIPAccessListService>(SERVICE_IPACCESSLIST);
        ASSERT_NE(m_list, nullptr);
    }
    // Takes the list as a parameter so that copies are read in the same way as m_list. The index
    // must be below the current count: a failed lookup is recorded as a test failure, but the
    // pointer is still returned, null unless the call set it.
    CIPAccessListProtocol* Entry(CIPAccessListService* list, int i)
    {
        CIPAccessListProtocol* e = nullptr;
        EXPECT_EQ(list->GetProtocol(i, &e), S_OK);
        return e;
    }
    // The ports are ints so that a test can pass -1. The cast wraps it to the largest unsigned
    // long, and the record reads back as -1: AddTcp(-1, 80) stores source port -1 and destination
    // port 80.
    HRESULT AddTcp(int sourcePort, int destinationPort, const char* source = "10.0.0.0")
    {
        return m_list->AddProtocol(PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_TCP, source, "0.0.0.255", "0.0.0.0",
                                   "255.255.255.255", static_cast<unsigned long>(sourcePort),
                                   static_cast<unsigned long>(destinationPort), "", "");
    }
    CIPAccessListService* m_list = nullptr;
};

// One row holds the arguments of a call, then its expected result and the expected stored fields.
// Action and protocol are plain ints so that a row can carry values the service must refuse.
struct AddCase {
    const char* name;
    int action;
    int protocol;
    // This one argument has two uses. With protocol 17 it becomes the ICMP message; with protocols
    // 2 and 18 it becomes the source port.
    unsigned long portOrMessage;
    unsigned long destinationPort;
    const char* timeRange;
    const char* timeRangeName;
    HRESULT result;
    // A stored -1 means that the field does not apply to the protocol. Protocol 17 with 7 and 99
    // stores message 7 and drops the 99, leaving both ports at -1, while protocol 2 with 1024 and
    // 23 keeps both ports and has message -1.
    int icmp, storedSourcePort, storedDestinationPort;
    const char* storedRange;
    const char* storedName;
};

// The last three rows show that keyword and name are stored together or not at all. The keyword
// matches in any case and is stored in lower case, while the name keeps its spelling. A missing
// name or another keyword is no error: the record is added with both texts empty.
const AddCase kAddCases[] = {
    {"icmp message 0", 2, 17, 0, 0, "", "", E_INVALIDARG, 0, 0, 0, "", ""},
    {"icmp message 8", 2, 17, 8, 0, "", "", E_INVALIDARG, 0, 0, 0, "", ""},
    {"icmp message 7", 2, 17, 7, 99, "", "", S_OK, 7, -1, -1, "", ""},
    {"cu-seeme keeps no port", 3, 4, 80, 80, "", "", S_OK, -1, -1, -1, "", ""},
    {"tcp keeps both ports", 3, 2, 1024, 23, "", "", S_OK, -1, 1024, 23, "", ""},
    {"ip keeps both ports", 2, 18, 5, 6, "", "", S_OK, -1, 5, 6, "", ""},
    {"action 1", 1, 2, 0, 0, "", "", E_INVALIDARG, 0, 0, 0, "", ""},
    {"protocol 1", 2, 1, 0, 0, "", "", E_INVALIDARG, 0, 0, 0, "", ""},
    {"protocol 20", 2, 20, 0, 0, "", "", E_INVALIDARG, 0, 0, 0, "", ""},
    {"keyword in capitals", 2, 18, 0, 0, "TIME-Range", "TIME", S_OK, -1, 0, 0, "time-range", "TIME"},
    {"keyword without name", 2, 18, 0, 0, "time-range", "", S_OK, -1, 0, 0, "", ""},
    {"other keyword", 2, 18, 0, 0, "periodic", "TIME", S_OK, -1, 0, 0, "", ""},
};

TEST_F(IPAccessListTest, AddByValuesChecksAndFillsPerProtocol)
{
    for (const AddCase& c : kAddCases) {
        SCOPED_TRACE(c.name);
        // All rows add to the same list, so each one is judged by the change in the count and not
        // by a fixed number.
        int before = 0, after = 0;
        m_list->GetNumberOfProtocols(&before);
        // Clearing here makes the total below cover this one call. Adding by values must send no
        // message, whether it succeeds or is refused.
        m_listener->Clear();
        HRESULT hr = m_list->AddProtocol(static_cast<PERMIT_OR_DENY_TYPE>(c.action),
                                         static_cast<SERVER_PROTOCOL_TYPE>(c.protocol), "1.2.3.4", "0.0.0.0",
                                         "0.0.0.0", "255.255.255.255", c.portOrMessage, c.destinationPort,
                                         c.timeRange, c.timeRangeName);
        EXPECT_EQ(hr, c.result);
        m_list->GetNumberOfProtocols(&after);
        EXPECT_EQ(m_listener->Total(), 0);
        // A refused row must leave the count as it was. There is no new record to inspect, so the
        // row's stored fields are not read.
        if (FAILED(c.result)) {
            EXPECT_EQ(after, before);
            continue;
        }
        ASSERT_EQ(after, before + 1);
        // New records go to the end, so the one just added has index after - 1. The ASSERT on the
        // count keeps this index valid.
        CIPAccessListProtocol* e = Entry(m_list, after - 1);
        EXPECT_EQ(e->PermitOrDeny, c.action);
        EXPECT_EQ(e->Protocol, c.protocol);
        EXPECT_STREQ(e->Source, "1.2.3.4");
        EXPECT_STREQ(e->DestinationMask, "255.255.255.255");
        EXPECT_EQ(e->ICMPMessage, c.icmp);
        EXPECT_EQ(e->SourcePort, c.storedSourcePort);
        EXPECT_EQ(e->DestinationPort, c.storedDestinationPort);
        EXPECT_STREQ(e->TimeRange, c.storedRange);
        EXPECT_STREQ(e->TimeRangeName, c.storedName);
    }
}

// A null text answers E_POINTER and a forbidden character answers E_INVALIDARG. The nulls are
// tried in different argument positions, because a check of the first text alone would pass the
// first call.
TEST_F(IPAccessListTest, AddByValuesRefusesMissingTexts)
{
    EXPECT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, nullptr, "", "", "", 0, 0, "", ""),
              E_POINTER);
    EXPECT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, "", "", "", nullptr, 0, 0, "", ""),
              E_POINTER);
    EXPECT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, "", "", "", "", 0, 0, nullptr, ""),
              E_POINTER);
    // A line break inside an address is refused as bad content, although the pointer itself is
    // fine. The vertical bar in the time range name below gets the same answer.
    EXPECT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, "1.1.1.1\nreload", "", "", "", 0, 0, "",
                                  ""),
              E_INVALIDARG);
    EXPECT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, "", "", "", "", 0, 0, "time-range",
                                  "TIME|x"),
              E_INVALIDARG);
    // The count starts at -1 so that a getter which wrote nothing could not pass for an empty
    // list. Zero shows that no refused call left a partial record behind.
    int count = -1;
    m_list->GetNumberOfProtocols(&count);
    EXPECT_EQ(count, 0);
}

TEST_F(IPAccessListTest, ListOperationsKeepOrderAndAnswerTheCommonCodes)
{
    // This address is only compared, not dereferenced. If it is still in out after a failed
    // lookup, the call left the output alone instead of setting it to null.
    CIPAccessListProtocol* sentinel = reinterpret_cast<CIPAccessListProtocol*>(0x1);
    CIPAccessListProtocol* out = sentinel;
    EXPECT_EQ(m_list->GetProtocol(0, &out), E_INVALIDARG);
    EXPECT_EQ(out, sentinel);
    EXPECT_EQ(m_list->GetProtocol(0, nullptr), E_POINTER);
    EXPECT_EQ(m_list->AddProtocol(static_cast<CIPAccessListProtocol**>(nullptr)), E_POINTER);

    // The source ports act as labels for the positions, so the checks after each removal can tell
    // which records are left.
    for (int port : {1, 2, 3})
        ASSERT_EQ(AddTcp(port, 0), S_OK);
    // With three records the valid indexes are 0 to 2, so -1 and 3 are the nearest misses on both
    // sides. The same bad index answers E_INVALIDARG on lookup but E_FAIL on removal.
    EXPECT_EQ(m_list->GetProtocol(-1, &out), E_INVALIDARG);
    EXPECT_EQ(m_list->GetProtocol(3, &out), E_INVALIDARG);
    EXPECT_EQ(out, sentinel);
    EXPECT_EQ(m_list->RemoveProtocol(3), E_FAIL);
    EXPECT_EQ(m_list->RemoveProtocol(-1), E_FAIL);

    // A record of another list is not this list's: removal by pointer is S_OK and changes nothing.
    CIPAccessListProtocol stranger(Root());
    EXPECT_EQ(m_list->RemoveProtocol(&stranger), S_OK);
    EXPECT_EQ(m_list->RemoveProtocol(static_cast<CIPAccessListProtocol*>(nullptr)), E_POINTER);

    // Removing the middle record by pointer turns 1, 2, 3 into 1, 3. The later record moves down,
    // so index 1 now finds port 3.
    EXPECT_EQ(m_list->RemoveProtocol(Entry(m_list, 1)), S_OK);
    int count = 0;
    m_list->GetNumberOfProtocols(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(Entry(m_list, 0)->SourcePort, 1);
    EXPECT_EQ(Entry(m_list, 1)->SourcePort, 3);
    // The literal 0 is an int, so this picks the overload taking an index and not the one taking a
    // pointer. Only port 3 is left afterwards.
    EXPECT_EQ(m_list->RemoveProtocol(0), S_OK);
    EXPECT_EQ(Entry(m_list, 0)->SourcePort, 3);
}

TEST_F(IPAccessListTest, NodeListsHoldReferencesOnly)
{
    CInterface* eth = AddInterface(INTERFACE_ETHERNET, 0);
    CLayer2Node* node = AddNode(eth, LAYER_2_ETHERNET);
    // A null address and the address of a null pointer are both refused with E_POINTER.
    EXPECT_EQ(m_list->AddInsideLayer2Node(nullptr), E_POINTER);
    CLayer2Node* none = nullptr;
    EXPECT_EQ(m_list->AddInsideLayer2Node(&none), E_POINTER);
    CLayer2Node* arg = node;
    EXPECT_EQ(m_list->AddInsideLayer2Node(&arg), S_OK);
    EXPECT_EQ(arg, node);
    // Duplicates are accepted: the second add of the same node makes the inside count 2, and the
    // same node may stand on the outside list too.
    EXPECT_EQ(m_list->AddInsideLayer2Node(&arg), S_OK);
    EXPECT_EQ(m_list->AddOutsideLayer2Node(&arg), S_OK);
    int inside = 0, outside = 0;
    m_list->GetNumberOfInsideLayer2Nodes(&inside);
    m_list->GetNumberOfOutsideLayer2Nodes(&outside);
    EXPECT_EQ(inside, 2);
    EXPECT_EQ(outside, 1);

    // Removal by pointer takes out one occurrence, so the inside count drops from 2 to 1 and not
    // to 0.
    EXPECT_EQ(m_list->RemoveInsideLayer2Node(node), S_OK);
    EXPECT_EQ(m_list->RemoveOutsideLayer2Node(0), S_OK);
    // The outside list had a single node, so index 0 no longer exists the second time.
    EXPECT_EQ(m_list->RemoveOutsideLayer2Node(0), E_FAIL);
    m_list->GetNumberOfInsideLayer2Nodes(&inside);
    EXPECT_EQ(inside, 1);
    // The node still belongs to its interface and is alive.
    int nodes = 0;
    eth->GetNumberOfLayer2Nodes(&nodes);
    EXPECT_EQ(nodes, 1);
    // Starting from the unknown type means that the expected value must come from the node itself,
    // which therefore has to be usable after both removals.
    LAYER_2_TYPE type = LAYER_2_UNKNOWN;
    EXPECT_EQ(node->GetType(&type), S_OK);
    EXPECT_EQ(type, LAYER_2_ETHERNET);
}

TEST_F(IPAccessListTest, CopyCarriesEntriesWithIdentitiesAndComparesEqualUntilChanged)
{
    CInterface* eth = AddInterface(INTERFACE_ETHERNET, 0);
    CLayer2Node* node = AddNode(eth, LAYER_2_ETHERNET);
    ASSERT_EQ(m_list->AddInsideLayer2Node(&node), S_OK);
    ASSERT_EQ(AddTcp(10, 20), S_OK);
    ASSERT_EQ(AddTcp(30, 40, "10.9.9.9"), S_OK);
    // AddProtocol has no argument for Established, so the test sets it on the stored record.
    Entry(m_list, 0)->Established = 1;

    auto* copy = AddService<CIPAccessListService>(SERVICE_IPACCESSLIST);
    // The casts select the assignment from CAccessListService&, which carries the entries. The one
    // from CService& further down does not.
    static_cast<CAccessListService&>(*copy) = static_cast<CAccessListService&>(*m_list);
    EXPECT_EQ(ID(copy), ID(m_list));
    int count = 0;
    copy->GetNumberOfProtocols(&count);
    ASSERT_EQ(count, 2);
    // The addresses differ and the identities match: the copy owns records of its own that stand
    // for the same entries.
    EXPECT_NE(Entry(copy, 0), Entry(m_list, 0));
    EXPECT_EQ(ID(Entry(copy, 0)), ID(Entry(m_list, 0)));
    EXPECT_EQ(Entry(copy, 0)->Established, 1);
    EXPECT_TRUE(copy->operator==(static_cast<CAccessListService&>(*m_list)));

    // Established takes no part in the comparison.
    Entry(copy, 0)->Established = 0;
    EXPECT_TRUE(copy->operator==(static_cast<CAccessListService&>(*m_list)));
    // One changed port, 40 to 41, is enough to make the lists unequal. It is put back before the
    // next step so that the removed record alone explains the second inequality.
    Entry(copy, 1)->DestinationPort = 41;
    EXPECT_FALSE(copy->operator==(static_cast<CAccessListService&>(*m_list)));
    Entry(copy, 1)->DestinationPort = 40;
    ASSERT_EQ(copy->RemoveProtocol(1), S_OK);
    EXPECT_FALSE(copy->operator==(static_cast<CAccessListService&>(*m_list)));

    // The assignment from CService& takes the node lists and service part, not the entries.
    auto* other = AddService<CIPAccessListService>(SERVICE_IPACCESSLIST);
    static_cast<CService&>(*other) = static_cast<CService&>(*m_list);
    other->GetNumberOfProtocols(&count);
    EXPECT_EQ(count, 0);
    other->GetNumberOfInsideLayer2Nodes(&count);
    EXPECT_EQ(count, 1);
    // The lists compare equal here although one has two entries and the other none, so a
    // comparison through CService& does not look at entries.
    EXPECT_TRUE(other->operator==(static_cast<CService&>(*m_list)));
}

// Established separates the ways of copying a record: the copy constructor and the assignment
// through the base class leave it at 0, while plain assignment between two records carries the 1
// across.
TEST_F(IPAccessListTest, RecordCopiesFollowTheirOwnRules)
{
    CIPAccessListProtocol source(Root());
    source.Source = "10.1.1.1";
    source.DestinationPort = 80;
    source.Established = 1;
    source.TimeRange = "time-range";

    CIPAccessListProtocol constructed(source);
    EXPECT_EQ(ID(&constructed), ID(&source));
    EXPECT_STREQ(constructed.Source, "10.1.1.1");
    EXPECT_EQ(constructed.Established, 0);

    CIPAccessListProtocol plain(Root());
    plain = source;
    EXPECT_EQ(plain.Established, 1);

    CIPAccessListProtocol virtualCopy(Root());
    static_cast<CUniqueListMember&>(virtualCopy) = static_cast<CUniqueListMember&>(source);
    EXPECT_EQ(virtualCopy.Established, 0);
    EXPECT_EQ(virtualCopy.DestinationPort, 80);
    // Equal although Established is 1 in the source and 0 in the copy, since the comparison
    // ignores that field.
    EXPECT_TRUE(virtualCopy.operator==(static_cast<CUniqueListMember&>(source)));

    // The heading has 20 characters and needs one more byte for the terminator. A buffer of 21
    // just fits and one of 20 is refused.
    char heading[21];
    EXPECT_EQ(source.GetConfigHeading(heading, sizeof heading), S_OK);
    EXPECT_STREQ(heading, "IPAccessListProtocol");
    char tight[20];
    // The fill pattern shows that the refused call did not start writing a shortened heading.
    std::memset(tight, 'x', sizeof tight);
    EXPECT_EQ(source.GetConfigHeading(tight, sizeof tight), E_INVALIDARG);
    EXPECT_EQ(tight[0], 'x');
}

TEST_F(IPAccessListTest, CfgRoundTripKeepsEntriesOrderIdentitiesAndNodes)
{
    // The inside and outside nodes sit on different interfaces, so swapped sides or a wrong parent
    // would show up after loading.
    CInterface* eth = AddInterface(INTERFACE_ETHERNET, 0);
    CInterface* bri = AddInterface(INTERFACE_BRI, 0);
    CLayer2Node* lan = AddNode(eth, LAYER_2_ETHERNET);
    CLayer2Node* wan = AddNode(bri, LAYER_2_PPP, DEST_ISP);
    ASSERT_EQ(m_list->AddInsideLayer2Node(&lan), S_OK);
    ASSERT_EQ(m_list->AddOutsideLayer2Node(&wan), S_OK);
    ASSERT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_DENY, SERVER_PROTOCOL_ICMP, "0.0.0.0", "255.255.255.255", "1.1.1.1",
                                  "0.0.0.0", 3, 0, "", ""),
              S_OK);
    // The three entries differ in shape: an ICMP message, a TCP record without a source port, and
    // an IP record with a time range.
    ASSERT_EQ(AddTcp(-1, 80), S_OK);
    ASSERT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, "0.0.0.0", "255.255.255.255", "0.0.0.0",
                                  "255.255.255.255", static_cast<unsigned long>(-1), static_cast<unsigned long>(-1),
                                  "time-range", "TIME"),
              S_OK);
    ASSERT_EQ(m_list->SetSkipTest(1), S_OK);

    auto* copy = CfgRoundTrip(m_list, SERVICE_IPACCESSLIST);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ID(copy), ID(m_list));
    int count = 0;
    copy->GetNumberOfProtocols(&count);
    ASSERT_EQ(count, 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CIPAccessListProtocol* a = Entry(m_list, i);
        CIPAccessListProtocol* b = Entry(copy, i);
        EXPECT_TRUE(b->operator==(static_cast<CUniqueListMember&>(*a)));
    }
    // These fields are also checked against literals, so the result does not rest on the record's
    // operator== alone.
    EXPECT_EQ(Entry(copy, 1)->DestinationPort, 80);
    EXPECT_EQ(Entry(copy, 1)->SourcePort, -1);
    EXPECT_STREQ(Entry(copy, 2)->TimeRangeName, "TIME");
    int skip = 0;
    copy->GetSkipTest(&skip);
    EXPECT_EQ(skip, 1);

    // The nodes are the fresh model's nodes with the same identities.
    CLayer2Node* in = nullptr;
    CLayer2Node* out = nullptr;
    ASSERT_EQ(copy->GetInsideLayer2Node(0, &in), S_OK);
    ASSERT_EQ(copy->GetOutsideLayer2Node(0, &out), S_OK);
    EXPECT_NE(in, lan);
    EXPECT_EQ(ID(in), ID(lan));
    EXPECT_EQ(ID(out), ID(wan));
    CInterface* parent = nullptr;
    // This comes from the other direction: the loaded interface with the old identity must list
    // the very node pointer that the service returned.
    ASSERT_EQ(m_fresh->GetInterfaceByID(ID(bri), &parent), S_OK);
    int position = -1;
    EXPECT_EQ(parent->GetLayer2NodesIndex(out, &position), S_OK);

    // The file's own keys name the records' sections.
    std::string section = SectionOf(m_list);
    CIniFile file(CfgPath().c_str());
    char value[256] = {};
    // The list's section names each record's section under a numbered key. That name is the record
    // heading with its index, followed by the list's own section name.
    file.ReadString(value, section.c_str(), "ProtocolMember(1)", "", sizeof value);
    EXPECT_EQ(std::string(value), "IPAccessListProtocol(1)" + section);
    int parentID = 0;
    // A node reference is stored along with its parent: this key holds the identity of the
    // interface, not of the node.
    file.ReadInt(&parentID, section.c_str(), "OutsideInterfaceMember(0)", 0);
    EXPECT_EQ(parentID, ID(bri));
}

TEST_F(IPAccessListTest, ReadingUnknownNodesStopsWithTheLookupCodeAndKeepsEntries)
{
    CInterface* eth = AddInterface(INTERFACE_ETHERNET, 0);
    CLayer2Node* lan = AddNode(eth, LAYER_2_ETHERNET);
    ASSERT_EQ(m_list->AddInsideLayer2Node(&lan), S_OK);
    ASSERT_EQ(AddTcp(1, 2), S_OK);
    std::string section = SectionOf(m_list);
    {
        // The inner scope ends this file object before a second one is opened on the same path.
        CIniFile file(CfgPath().c_str());
        ASSERT_EQ(m_list->SaveConfigFile(file, section.c_str()), S_OK);
        int done = 0;
        // The section is saved intact first, then only the node reference is overwritten, so the
        // failed lookup is the one thing wrong with it.
        file.WriteInt(&done, section.c_str(), "InsideLayer2NodeMember(0)", 99999);
    }
    auto* copy = AddService<CIPAccessListService>(SERVICE_IPACCESSLIST);
    CIniFile file(CfgPath().c_str());
    CFG_TYPE kind = CFG_BOTH;
    EXPECT_EQ(copy->ReadConfigFile(file, section.c_str(), kind), E_UNEXPECTED);
    int count = 0;
    copy->GetNumberOfProtocols(&count);
    // The entry is present although the read failed, so a failed read does not undo what it has
    // already loaded.
    EXPECT_EQ(count, 1);
}

TEST_F(IPAccessListTest, ArchiveRoundTripKeepsEverything)
{
    CInterface* bri = AddInterface(INTERFACE_BRI, 0);
    CLayer2Node* first = AddNode(bri, LAYER_2_PPP, DEST_ISP);
    CLayer2Node* second = AddNode(bri, LAYER_2_PPP, DEST_RCN);
    // The nodes are added in the reverse of their creation order. The loaded list must return
    // second and then first, which shows that the order comes from the list and not from the
    // interface.
    ASSERT_EQ(m_list->AddInsideLayer2Node(&second), S_OK);
    ASSERT_EQ(m_list->AddInsideLayer2Node(&first), S_OK);
    ASSERT_EQ(AddTcp(7, 8), S_OK);
    ASSERT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_DENY, SERVER_PROTOCOL_UDP, "0.0.0.0", "255.255.255.255", "0.0.0.0",
                                  "255.255.255.255", 137, static_cast<unsigned long>(-1), "Time-Range", "TIME"),
              S_OK);
    ASSERT_EQ(m_list->SetServiceEnabled(0), S_OK);

    auto* copy = ArchiveRoundTrip(m_list, SERVICE_IPACCESSLIST);
    EXPECT_EQ(ID(copy), ID(m_list));
    // Starting at 1 makes sure that the 0 expected below was really read from the copy.
    int count = 0, enabled = 1;
    copy->GetNumberOfProtocols(&count);
    ASSERT_EQ(count, 2);
    EXPECT_TRUE(Entry(copy, 0)->operator==(static_cast<CUniqueListMember&>(*Entry(m_list, 0))));
    EXPECT_TRUE(Entry(copy, 1)->operator==(static_cast<CUniqueListMember&>(*Entry(m_list, 1))));
    copy->GetServiceEnabled(&enabled);
    EXPECT_EQ(enabled, 0);
    CLayer2Node* node = nullptr;
    ASSERT_EQ(copy->GetInsideLayer2Node(0, &node), S_OK);
    EXPECT_EQ(ID(node), ID(second));
    ASSERT_EQ(copy->GetInsideLayer2Node(1, &node), S_OK);
    EXPECT_EQ(ID(node), ID(first));
}

TEST_F(IPAccessListTest, DamagedArchiveIsAnErrorNotACrash)
{
    ASSERT_EQ(AddTcp(7, 8), S_OK);
    ASSERT_EQ(AddTcp(9, 10), S_OK);
    // Different cut lengths end the data at different points of the read. Each round loads into a
    // new service, so nothing half read carries over to the next.
    for (size_t drop : {1u, 5u, 20u, 60u}) {
        SCOPED_TRACE(drop);
        std::vector<BYTE> bytes = TruncatedArchive(*m_list, drop);
        auto* target = AddService<CIPAccessListService>(SERVICE_IPACCESSLIST);
        CArchiver in;
        // Opening a shortened archive still succeeds. The damage shows only during extraction, as
        // a CArchiveException.
        ASSERT_EQ(in.OpenForMemoryIn(bytes), S_OK);
        EXPECT_THROW(in >> static_cast<CArchiveObject&>(*target), CArchiveException);
    }
}

}  // namespace
