// The access lists and the DHCP services travel with the whole model: through the root's
// ".cfg" and archive into a fresh model.
#include "ServiceTestSupport.h"

#include "Devstore/DHCPServerService.h"
#include "Devstore/DHCPService.h"
#include "Devstore/IPAccessListService.h"
#include "Devstore/IPXAccessListService.h"
#include "Devstore/NetBiosAccessListService.h"
#include "Devstore/TimeRangeAccListService.h"

using namespace service_test;

namespace {

// Fills one model with a LAN, a BRI connection, four access lists and two DHCP services, then
// compares it with a second model that received everything through storage. Services are paired by
// identity, because the stored and restored objects are separate and their pointers differ.
class WholeModelTest : public ServiceModelTest {
protected:
    // Interfaces come before services: the IP access list needs the isp node to exist, and the LAN
    // has its DHCP server enabled before GenerateDHCP runs. The method is void because the ASSERT
    // macros return from the function they stand in.
    void Build()
    {
        AddLAN(0, "192.168.1.1", "255.255.255.0", 1);
        CInterface* bri = AddInterface(INTERFACE_BRI, 0);
        CLayer2Node* isp = AddNode(bri, LAYER_2_PPP, DEST_ISP);

        auto* ip = AddService<CIPAccessListService>(SERVICE_IPACCESSLIST);
        ASSERT_EQ(ip->AddOutsideLayer2Node(&isp), S_OK);
        ASSERT_EQ(ip->AddProtocol(PERMIT_OR_DENY_DENY, SERVER_PROTOCOL_TCP, "0.0.0.0", "255.255.255.255", "192.168.1.5",
                                  "0.0.0.0", static_cast<unsigned long>(-1), 23, "", ""),
                  S_OK);
        auto* ipx = AddService<CIPXAccessListService>(SERVICE_IPXACCESSLIST);
        ASSERT_EQ(ipx->AddProtocol(PERMIT_OR_DENY_PERMIT, "AA", "", "BB", "", 7), S_OK);
        auto* netbios = AddService<CNetBiosAccessListService>(SERVICE_NETBIOSACCESSLIST);
        ASSERT_EQ(netbios->AddNetBiosFilter(), S_OK);
        auto* range = AddService<CTimeRangeAccListService>(SERVICE_TIMERANGEACCLIST);
        // ExpectSameEntries checks this start time again as a literal, so both places must change
        // together.
        range->SetStartTime("08:00");
        range->SetEndTime("18:00");
        ASSERT_EQ(range->GenerateTimeRangeAccessList(), S_OK);
        auto* server = AddService<CDHCPServerService>(SERVICE_DHCPSERVER);
        ASSERT_EQ(server->GenerateDHCP(), S_OK);
        ASSERT_EQ(server->AddExcludedAddressRange("192.168.1.2", "192.168.1.9"), S_OK);
        auto* relay = AddService<CDHCPService>(SERVICE_DHCP);
        ASSERT_EQ(relay->SetDHCPServer("10.9.8.7"), S_OK);
    }

    // Every service of the model has one in the other model with its identity, equal to it.
    void ExpectSameServices(CRouterData* other)
    {
        int count = 0, otherCount = 0;
        m_root->GetNumberOfServices(&count, SERVICE_UNKNOWN);
        other->GetNumberOfServices(&otherCount, SERVICE_UNKNOWN);
        // A differing count does not stop the comparison, so the loop can still show by its trace
        // which service has no partner.
        EXPECT_EQ(otherCount, count);
        for (int i = 0; i < count; ++i) {
            CService* mine = nullptr;
            m_root->GetService(i, &mine);
            SERVICE_TYPE type = SERVICE_UNKNOWN;
            mine->GetType(&type);
            SCOPED_TRACE(type);
            CService* theirs = nullptr;
            // Looking up by identity makes the order of the services irrelevant, but it fails if a
            // service came back under a new ID. The ASSERT leaves before theirs is used.
            ASSERT_EQ(other->GetServiceByID(ID(mine), &theirs), S_OK);
            auto* list = dynamic_cast<CAccessListService*>(mine);
            if (list == nullptr) {
                EXPECT_TRUE(theirs->operator==(*mine));
                continue;
            }
            // Access lists point to the other model's nodes: compare entry lists and node identities.
            auto* theirList = dynamic_cast<CAccessListService*>(theirs);
            ASSERT_NE(theirList, nullptr);
            int a = 0, b = 0;
            list->GetNumberOfInsideLayer2Nodes(&a);
            theirList->GetNumberOfInsideLayer2Nodes(&b);
            EXPECT_EQ(a, b);
            // The count check above lets the test go on, so both bounds are needed to keep n valid
            // in the shorter list.
            for (int n = 0; n < a && n < b; ++n) {
                CLayer2Node* x = nullptr;
                CLayer2Node* y = nullptr;
                list->GetInsideLayer2Node(n, &x);
                theirList->GetInsideLayer2Node(n, &y);
                EXPECT_EQ(ID(x), ID(y));
                // Equal IDs at different addresses show that the restored list points to a node of
                // its own model and not back into the source.
                EXPECT_NE(x, y);
            }
            list->GetNumberOfOutsideLayer2Nodes(&a);
            theirList->GetNumberOfOutsideLayer2Nodes(&b);
            EXPECT_EQ(a, b);
            ExpectSameEntries(mine, theirs);
        }
    }

    // S is the list class and E its entry class, since GetProtocol hands out a different entry
    // type for each list. Entries are compared by position, so their order counts. The ASSERT on
    // the counts keeps i valid in both lists.
    template <class S, class E>
    static void SameEntries(S* a, S* b)
    {
        int x = 0, y = 0;
        a->GetNumberOfProtocols(&x);
        b->GetNumberOfProtocols(&y);
        ASSERT_EQ(x, y);
        for (int i = 0; i < x; ++i) {
            E* p = nullptr;
            E* q = nullptr;
            a->GetProtocol(i, &p);
            b->GetProtocol(i, &q);
            // The cast selects the comparison that takes the base class CUniqueListMember.
            EXPECT_TRUE(q->operator==(static_cast<CUniqueListMember&>(*p))) << i;
        }
    }
    // Finds the concrete list class from a and casts b to the same one, so b must be of the same
    // kind as a. A new access list class needs its own branch here, or its entries go uncompared.
    static void ExpectSameEntries(CService* a, CService* b)
    {
        if (auto* ip = dynamic_cast<CIPAccessListService*>(a))
            SameEntries<CIPAccessListService, CIPAccessListProtocol>(ip, dynamic_cast<CIPAccessListService*>(b));
        else if (auto* ipx = dynamic_cast<CIPXAccessListService*>(a))
            SameEntries<CIPXAccessListService, CIPXAccessListProtocol>(ipx, dynamic_cast<CIPXAccessListService*>(b));
        else if (auto* nb = dynamic_cast<CNetBiosAccessListService*>(a))
            SameEntries<CNetBiosAccessListService, CNetBiosAccessListProtocol>(
                nb, dynamic_cast<CNetBiosAccessListService*>(b));
        else if (auto* tr = dynamic_cast<CTimeRangeAccListService*>(a)) {
            auto* other = dynamic_cast<CTimeRangeAccListService*>(b);
            SameEntries<CTimeRangeAccListService, CTimeRangeAccListProtocol>(tr, other);
            CString start;
            other->GetStartTime(start);
            EXPECT_STREQ(start, "08:00");
        }
    }
};

TEST_F(WholeModelTest, RootConfigurationFileCarriesTheServices)
{
    Build();
    CIniFile file(CfgPath().c_str());
    ASSERT_EQ(m_root->SaveConfigFile(&file), S_OK);
    m_fresh = std::make_unique<CRouterData>(CMessageTarget::NewGroup());
    // The fresh root gets neither interfaces nor a call to SupportEverything, so all that the
    // comparison finds must come from the file.
    ASSERT_EQ(m_fresh->ReadConfigFile(&file), S_OK);
    ExpectSameServices(m_fresh.get());
}

TEST_F(WholeModelTest, RootArchiveCarriesTheServices)
{
    Build();
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    // The cast picks the archive operator for CArchiveObject. As in the file test, the reading
    // root starts without interfaces or supported services of its own.
    ASSERT_NO_THROW(out << static_cast<CArchiveObject&>(*m_root));
    m_fresh = std::make_unique<CRouterData>(CMessageTarget::NewGroup());
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    ASSERT_NO_THROW(in >> static_cast<CArchiveObject&>(*m_fresh));
    ExpectSameServices(m_fresh.get());
}

}  // namespace
