/*
 * Tests an IPX access list by adding entries through both overloads of AddProtocol, one ending in
 * two socket texts and one in a service number, and reading the stored fields back. The fixture
 * gives each test a new list, and its two helpers turn the list's out-parameter calls into return
 * values. The last two tests send a filled list through a configuration file, an archive and an
 * assignment, then compare the result with the source entry by entry at the same index.
 */
#include "ServiceTestSupport.h"

#include "Devstore/IPXAccessListService.h"

using namespace service_test;

namespace {

class IPXAccessListTest : public ServiceModelTest {
protected:
    // The fatal assertion keeps a test body from running with a null m_list.
    void SetUp() override
    {
        ServiceModelTest::SetUp();
        m_list = AddService<CIPXAccessListService>(SERVICE_IPXACCESSLIST);
        ASSERT_NE(m_list, nullptr);
    }
    // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value;
    // callers use the result unchecked, so i must be below Count.
    CIPXAccessListProtocol* Entry(CIPXAccessListService* list, int i)
    {
        CIPXAccessListProtocol* e = nullptr;
        EXPECT_EQ(list->GetProtocol(i, &e), S_OK);
        return e;
    }
    // Starts at -1, so a call that writes nothing cannot pass for an empty list.
    int Count(CIPXAccessListService* list)
    {
        int n = -1;
        list->GetNumberOfProtocols(&n);
        return n;
    }
    CIPXAccessListService* m_list = nullptr;
};

TEST_F(IPXAccessListTest, SocketAddChecksActionAndTexts)
{
    EXPECT_EQ(m_list->AddProtocol(static_cast<PERMIT_OR_DENY_TYPE>(1), "A", "B", "C", "D", "E", "F"), E_INVALIDARG);
    EXPECT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_DENY, "A", "B", "C", "D", "E", nullptr), E_POINTER);
    EXPECT_EQ(Count(m_list), 0);

    // Drops earlier messages, so that the total of 0 speaks for the successful add alone.
    m_listener->Clear();
    ASSERT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_DENY, "sNet", "sNode", "dNet", "dNode", "sSock", "dSock"), S_OK);
    EXPECT_EQ(m_listener->Total(), 0);
    CIPXAccessListProtocol* e = Entry(m_list, 0);
    EXPECT_EQ(e->PermitOrDeny, PERMIT_OR_DENY_DENY);
    // These two fields tell the kinds apart: SAP 0 with Service -1 for a socket entry, SAP 1 with
    // the given number for a service entry.
    EXPECT_EQ(e->SAP, 0);
    EXPECT_EQ(e->Service, -1);
    // Networks and nodes come first among the arguments, the sockets last.
    EXPECT_STREQ(e->SourceNetwork, "sNet");
    EXPECT_STREQ(e->SourceNode, "sNode");
    EXPECT_STREQ(e->DestinationNetwork, "dNet");
    EXPECT_STREQ(e->DestinationNode, "dNode");
    EXPECT_STREQ(e->SourceSocket, "sSock");
    EXPECT_STREQ(e->DestinationSocket, "dSock");
}

TEST_F(IPXAccessListTest, ServiceAddStoresSapAndServiceWithoutSockets)
{
    EXPECT_EQ(m_list->AddProtocol(static_cast<PERMIT_OR_DENY_TYPE>(4), "A", "B", "C", "D", 4), E_INVALIDARG);
    // Null and "" both read back as "" for a node, whereas a null destination socket in the other
    // overload gives E_POINTER.
    ASSERT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_PERMIT, "1A", nullptr, "2B", "", 0x47), S_OK);
    CIPXAccessListProtocol* e = Entry(m_list, 0);
    EXPECT_EQ(e->SAP, 1);
    EXPECT_EQ(e->Service, 0x47);
    EXPECT_STREQ(e->SourceNetwork, "1A");
    EXPECT_STREQ(e->SourceNode, "");
    EXPECT_STREQ(e->SourceSocket, "");
    EXPECT_STREQ(e->DestinationSocket, "");
}

TEST_F(IPXAccessListTest, CfgAndArchiveRoundTripsKeepEntriesInOrder)
{
    CInterface* eth = AddInterface(INTERFACE_ETHERNET, 1);
    CLayer2Node* node = AddNode(eth, LAYER_2_ETHERNET);
    ASSERT_EQ(m_list->AddOutsideLayer2Node(&node), S_OK);
    // A service entry sits between two socket entries, so a round trip that mixed up kinds or
    // order would show.
    ASSERT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_DENY, "AA", "0000.0c00.1234", "BB", "", "451", "452"), S_OK);
    ASSERT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_PERMIT, "-1", "", "-1", "", 4), S_OK);
    ASSERT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_PERMIT, "CC", "", "DD", "", "0", "0"), S_OK);

    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "cfg" : "archive");
        CIPXAccessListService* copy = way == 0 ? CfgRoundTrip(m_list, SERVICE_IPXACCESSLIST)
                                               : ArchiveRoundTrip(m_list, SERVICE_IPXACCESSLIST);
        ASSERT_EQ(Count(copy), 3);
        EXPECT_EQ(ID(copy), ID(m_list));
        for (int i = 0; i < 3; ++i) {
            CIPXAccessListProtocol* a = Entry(m_list, i);
            CIPXAccessListProtocol* b = Entry(copy, i);
            EXPECT_EQ(ID(b), ID(a)) << i;
            EXPECT_EQ(b->SAP, a->SAP) << i;
            EXPECT_EQ(b->Service, a->Service) << i;
            EXPECT_TRUE(b->operator==(static_cast<CUniqueListMember&>(*a))) << i;
        }
        CLayer2Node* out = nullptr;
        ASSERT_EQ(copy->GetOutsideLayer2Node(0, &out), S_OK);
        // Compared by ID, since the copy may refer to a node object of its own.
        EXPECT_EQ(ID(out), ID(node));
    }
}

TEST_F(IPXAccessListTest, CopyHoldsEqualEntriesAtTheSamePlaces)
{
    ASSERT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_DENY, "A", "B", "C", "D", "E", "F"), S_OK);
    ASSERT_EQ(m_list->AddProtocol(PERMIT_OR_DENY_PERMIT, "G", "H", "I", "J", 7), S_OK);
    auto* copy = AddService<CIPXAccessListService>(SERVICE_IPXACCESSLIST);
    // This entry must vanish: the assignment replaces the contents, so the count below is 2 and
    // not 3.
    ASSERT_EQ(copy->AddProtocol(PERMIT_OR_DENY_DENY, "old", "", "", "", "", ""), S_OK);
    static_cast<CAccessListService&>(*copy) = static_cast<CAccessListService&>(*m_list);
    ASSERT_EQ(Count(copy), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Entry(copy, i)->operator==(static_cast<CUniqueListMember&>(*Entry(m_list, i)))) << i;
    EXPECT_TRUE(copy->operator==(static_cast<CAccessListService&>(*m_list)));
    // Changes one field of the last entry, which proves that list equality looks into the entries
    // and not just at their number.
    Entry(copy, 1)->Service = 8;
    EXPECT_FALSE(copy->operator==(static_cast<CAccessListService&>(*m_list)));
}

}  // namespace
