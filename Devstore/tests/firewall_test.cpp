/*
 * Checks a firewall service both as stored data and as the source of derived router settings. The
 * first tests set protocols, timeouts, name and node lists, then carry them through assignment, a
 * configuration file and a memory archive. The later ones build LAN and ISP nodes first, may call
 * GenerateFirewall to fill the inside nodes, name and protocols, and then generate access lists
 * from the model. A successful run with an ISP moves the service from inside nodes to outside
 * nodes, so the order of the calls and of the checks between them matters.
 */
#include "ProtectionTestSupport.h"

#include "Devstore/DataMessages.h"
#include "Devstore/KVTSettings.h"
#include "Localsys/IniFile.h"
#include "Parcelo/Archiver.h"

#include <cstring>

using namespace protection_test;

namespace {

class FirewallTest : public ProtectionTest {
protected:
    // Returns the types in list order and checks on the way that every entry has no timeout and no
    // maximum. It therefore suits only lists whose entries were added with -1.
    std::vector<int> ProtocolTypes(CFirewallService* fw)
    {
        std::vector<int> out;
        int n = 0;
        fw->GetNumberOfInspectedProtocols(&n);
        for (int i = 0; i < n; ++i) {
            CFirewallProtocol* p = nullptr;
            fw->GetInspectedProtocol(i, &p);
            out.push_back(p->ProtocolType);
            EXPECT_EQ(p->TimeOut, -1);
            EXPECT_EQ(p->Maximum, -1);
        }
        return out;
    }
    // The buffer takes 127 characters and the terminator; the longest name used with it has 80.
    std::string Name(CFirewallService* fw)
    {
        char name[128] = {};
        fw->GetFirewallName(name, sizeof name);
        return name;
    }
};

// The protocol types GenerateFirewall is expected to fill in, in this exact order. The list is not
// sorted: 19 comes second, and 2 and 3 come last.
const std::vector<int> kThirteen = {4, 19, 5, 6, 7, 9, 11, 12, 13, 14, 15, 2, 3};

TEST_F(FirewallTest, InspectedProtocolTypesAreCheckedAndFoundByType)
{
    auto* fw = AddService<CFirewallService>(SERVICE_FIREWALL);
    // The cases sit on both ends of the accepted range: 1 and 21 are refused, 2 and 20 are taken.
    // A refused type must leave no entry, so the list afterwards is 2, 20, 19 in the order of the
    // calls.
    struct Case {
        int type;
        HRESULT expected;
    } cases[] = {{1, E_INVALIDARG}, {21, E_INVALIDARG}, {0, E_INVALIDARG}, {2, S_OK}, {20, S_OK}, {19, S_OK}};
    for (const Case& c : cases)
        EXPECT_EQ(fw->AddInspectedProtocol(static_cast<SERVER_PROTOCOL_TYPE>(c.type), -1), c.expected) << c.type;
    EXPECT_EQ(ProtocolTypes(fw), (std::vector<int>{2, 20, 19}));

    CFirewallProtocol* found = nullptr;
    // An argument of the enum type searches by protocol type, not by position. The result points
    // at the entry in the list itself, not at a copy.
    ASSERT_EQ(fw->GetInspectedProtocol(SERVER_PROTOCOL_FRAGMENT, &found), S_OK);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ProtocolType, SERVER_PROTOCOL_FRAGMENT);
    EXPECT_EQ(found->WaitTime, -1);
    EXPECT_EQ(found->JavaList, -1);

    // A type that is not in the list still gives S_OK and leaves the pointer as it was. The odd
    // start value tells "not written" from "set to null", so a caller has to initialise the
    // pointer and test it afterwards.
    CFirewallProtocol* untouched = reinterpret_cast<CFirewallProtocol*>(0x1);
    EXPECT_EQ(fw->GetInspectedProtocol(SERVER_PROTOCOL_HTTP, &untouched), S_OK);
    EXPECT_EQ(untouched, reinterpret_cast<CFirewallProtocol*>(0x1));

    // Removal by record matches by value (identity and members) and deletes the entry.
    CFirewallProtocol copy(*found);
    // After this call found points at a deleted entry and must not be used again; the copy was
    // made beforehand for that reason.
    EXPECT_EQ(fw->RemoveInspectedProtocol(&copy), S_OK);
    EXPECT_EQ(ProtocolTypes(fw), (std::vector<int>{2, 20}));
    // A plain number is a position here. Type 2 is still in the list, but with two entries left
    // the valid positions are 0 and 1, so the call fails.
    EXPECT_EQ(fw->RemoveInspectedProtocol(2), E_FAIL);
}

TEST_F(FirewallTest, SettersCheckValuesAndAnnounceOnlyChanges)
{
    auto* fw = AddService<CFirewallService>(SERVICE_FIREWALL);
    m_log->Clear();
    // A new service already holds -1, so this call succeeds without a message.
    EXPECT_EQ(fw->SetTCPIdleTime(-1), S_OK);
    EXPECT_EQ(m_log->Count(MT_DATA_FIREWALL_SERVICE_TCP_IDLE_TIME_CHANGED), 0);
    EXPECT_EQ(fw->SetTCPIdleTime(3600), S_OK);
    // -1 is the lowest value accepted. The refused -2 must leave 3600 in place and send nothing,
    // which keeps the count below at 1.
    EXPECT_EQ(fw->SetTCPIdleTime(-2), E_INVALIDARG);
    int value = 0;
    fw->GetTCPIdleTime(&value);
    EXPECT_EQ(value, 3600);
    EXPECT_EQ(m_log->Count(MT_DATA_FIREWALL_SERVICE_TCP_IDLE_TIME_CHANGED, fw), 1);
    EXPECT_EQ(fw->SetDNSTimeout(-2), E_INVALIDARG);
    // Zero is a real value, distinct from the initial -1, so setting it counts as a change.
    EXPECT_EQ(fw->SetUDPIdleTime(0), S_OK);
    EXPECT_EQ(m_log->Count(MT_DATA_FIREWALL_SERVICE_UDP_IDLE_TIME_CHANGED, fw), 1);

    EXPECT_EQ(fw->SetFirewallName("guard"), S_OK);
    EXPECT_EQ(fw->SetFirewallName(""), E_INVALIDARG);
    EXPECT_EQ(fw->SetFirewallName("guard\nip route"), E_INVALIDARG);
    EXPECT_EQ(fw->SetFirewallName(nullptr), E_POINTER);
    // Setting the same name again succeeds silently. Together with the refused names above, this
    // leaves one message for the five calls.
    EXPECT_EQ(fw->SetFirewallName("guard"), S_OK);
    EXPECT_EQ(Name(fw), "guard");
    EXPECT_EQ(m_log->Count(MT_DATA_FIREWALL_SERVICE_FIREWALL_NAME_CHANGED, fw), 1);
}

TEST_F(FirewallTest, CopyCarriesWholeNameAndKeepsTargetNameForEmptySource)
{
    CLayer2Node* lan = AddLAN(0, "10.0.0.1", "255.255.255.0");
    auto* source = AddService<CFirewallService>(SERVICE_FIREWALL);
    CRouterData* root = m_pRoot;
    // The target stands outside the model and is built on the address of a local root pointer,
    // which is declared first so that it outlives the service.
    CFirewallService target(&root);
    ASSERT_EQ(target.SetFirewallName("mine"), S_OK);
    // The source has no name yet. Assignment passes over the empty name, so the target keeps
    // "mine".
    target = static_cast<CService&>(*source);
    EXPECT_EQ(Name(&target), "mine");

    std::string longName(80, 'n');
    ASSERT_EQ(source->SetFirewallName(longName.c_str()), S_OK);
    ASSERT_EQ(source->AddInspectedProtocol(SERVER_PROTOCOL_FTP, 30), S_OK);
    ASSERT_EQ(source->AddInsideLayer2Node(&lan), S_OK);
    target = static_cast<CService&>(*source);
    EXPECT_EQ(Name(&target), longName);
    EXPECT_TRUE(target == static_cast<CService&>(*source));
    // The node added to the source can be removed from the target by the same pointer. The two
    // then differ, which shows that the node list was copied, not shared, and that it takes part
    // in the comparison.
    EXPECT_EQ(target.RemoveInsideLayer2Node(lan), S_OK);
    EXPECT_FALSE(target == static_cast<CService&>(*source));
}

TEST_F(FirewallTest, ConfigFileKeepsKeysAndReadsBackEqual)
{
    CLayer2Node* lan = AddLAN(0, "10.0.0.1", "255.255.255.0");
    CLayer2Node* isp = AddISP(0, "200.1.1.2", "255.255.255.252");
    auto* fw = AddService<CFirewallService>(SERVICE_FIREWALL);
    ASSERT_EQ(fw->SetFirewallName("firewall"), S_OK);
    ASSERT_EQ(fw->SetDNSTimeout(5), S_OK);
    ASSERT_EQ(fw->AddInspectedProtocol(SERVER_PROTOCOL_FTP, -1), S_OK);
    CFirewallProtocol* rpc = nullptr;
    // This overload adds an empty entry and hands back a pointer to it, so the fields set below go
    // straight into the list and later reach the file.
    ASSERT_EQ(fw->AddInspectedProtocol(&rpc), S_OK);
    rpc->ProtocolType = SERVER_PROTOCOL_RPC;
    rpc->WaitTime = 3;
    rpc->ProgNum = 100003;
    ASSERT_EQ(fw->AddInsideLayer2Node(&lan), S_OK);
    ASSERT_EQ(fw->AddOutsideLayer2Node(&isp), S_OK);

    CIniFile file(Path("fw.cfg").c_str());
    ASSERT_EQ(fw->SaveConfigFile(file, "SERVICE_FIREWALL(0)"), S_OK);
    std::string text = FileText("fw.cfg");
    // The count key is also the stem of the entry keys: InspectedProtocolListCnt(0) holds the
    // entry's number joined with the name of the service's section. The keys are compared as exact
    // text, so spellings such as nNDNSTimeout must stay as they are.
    for (const char* key : {"InspectedProtocolListCnt=2", "InspectedProtocolListCnt(0)=FirewallProtocol(0)SERVICE_FIREWALL(0)",
                            "InspectedProtocolListCnt(1)=FirewallProtocol(1)SERVICE_FIREWALL(0)",
                            "nNDNSTimeout=5", "InsideLayer2NodeListCnt=1", "InsideInterfaceMember(0)",
                            "InsideLayer2NodeMember(0)", "OutsideLayer2NodeListCnt=1", "OutsideInterfaceMember(0)",
                            "OutsideLayer2NodeMember(0)", "ProgNum=100003"})
        EXPECT_NE(text.find(key), std::string::npos) << key;

    CRouterData* root = m_pRoot;
    // Built on the same root, because the file refers to nodes and the reader has to find them
    // again in the model.
    CFirewallService back(&root);
    CFG_TYPE kind = CFG_BOTH;
    ASSERT_EQ(back.ReadConfigFile(file, "SERVICE_FIREWALL(0)", kind), S_OK);
    EXPECT_TRUE(back == static_cast<CService&>(*fw));
    // Compared in both directions, since a comparison that walked only its left side's lists would
    // miss extra entries on the right.
    EXPECT_TRUE(*fw == static_cast<CService&>(back));

    // A name that would break the router's commands is not taken from a file.
    int done = 0;
    file.WriteString(&done, "SERVICE_FIREWALL(0)", "sFirewallName", "x\x01y");
    // The read as a whole still succeeds. The value with the control character is passed over, and
    // the name from the previous read stays.
    ASSERT_EQ(back.ReadConfigFile(file, "SERVICE_FIREWALL(0)", kind), S_OK);
    EXPECT_EQ(Name(&back), "firewall");
}

TEST_F(FirewallTest, ReaderStopsAtUnknownNodeBeforeServicePart)
{
    AddLAN(0, "10.0.0.1", "255.255.255.0");
    CIniFile file(Path("bad.cfg").c_str());
    int done = 0;
    file.WriteString(&done, "S", "InsideLayer2NodeListCnt", "1");
    // No node of the model answers to these numbers, so the reader fails at the first inside node.
    file.WriteString(&done, "S", "InsideInterfaceMember(0)", "9999");
    file.WriteString(&done, "S", "InsideLayer2NodeMember(0)", "9998");
    file.WriteString(&done, "S", "ServiceEnabled", "0");
    file.WriteString(&done, "S", "nTCPIdleTime", "77");
    auto* fw = AddService<CFirewallService>(SERVICE_FIREWALL);
    CFG_TYPE kind = CFG_ROUTER_DATA;
    // A failed read is not rolled back. The idle time 77 is already taken because it is read
    // before the node lists, while ServiceEnabled comes after them and keeps its initial 1.
    EXPECT_TRUE(FAILED(fw->ReadConfigFile(file, "S", kind)));
    int value = 0;
    fw->GetTCPIdleTime(&value);
    EXPECT_EQ(value, 77);
    fw->GetServiceEnabled(&value);
    EXPECT_EQ(value, 1);
}

TEST_F(FirewallTest, ArchiveRoundTrip)
{
    CLayer2Node* lan = AddLAN(0, "10.0.0.1", "255.255.255.0");
    CLayer2Node* isp = AddISP(0, "200.1.1.2", "255.255.255.252");
    auto* fw = AddService<CFirewallService>(SERVICE_FIREWALL);
    ASSERT_EQ(fw->SetFirewallName("firewall"), S_OK);
    ASSERT_EQ(fw->SetUDPIdleTime(30), S_OK);
    ASSERT_EQ(fw->AddInspectedProtocol(SERVER_PROTOCOL_HTTP, 10), S_OK);
    ASSERT_EQ(fw->AddInsideLayer2Node(&lan), S_OK);
    ASSERT_EQ(fw->AddOutsideLayer2Node(&isp), S_OK);
    // A new service is enabled, so 0 shows whether the archive also carries the part that belongs
    // to the common service.
    ASSERT_EQ(fw->SetServiceEnabled(0), S_OK);

    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    out << static_cast<CArchiveObject&>(*fw);
    CArchiver in;
    // The input archive is opened on the bytes of the finished output, so everything must be
    // written before this point.
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    CRouterData* root = m_pRoot;
    CFirewallService back(&root);
    in >> static_cast<CArchiveObject&>(back);
    EXPECT_TRUE(back == static_cast<CService&>(*fw));
}

// ---- derivation ----

TEST_F(FirewallTest, TwoLANsWithISPBackupAndDHCPGiveThreeListsAndISPOutside)
{
    // The last argument turns on DHCP for this LAN. Only its access list gets the extra entry with
    // 67; lan1 has just the permit for its own network.
    CLayer2Node* lan0 = AddLAN(0, "10.0.0.1", "255.255.255.0", true);
    CLayer2Node* lan1 = AddLAN(1, "10.0.1.1", "255.255.255.0");
    CLayer2Node* isp = AddISP(0, "200.1.1.2", "255.255.255.252");
    CLayer2Node* backup = AddBackup(isp);
    auto* nat = AddNAT("200.1.1.10", "200.1.1.20", "255.255.255.0", "pool");
    auto* fw = AddService<CFirewallService>(SERVICE_FIREWALL);

    // Has to run first here: it collects both LANs as inside nodes and sets the name and the
    // protocols, which are checked before the next step changes the node lists.
    ASSERT_EQ(fw->GenerateFirewall(), S_OK);
    EXPECT_EQ(Inside(fw), (std::vector<CLayer2Node*>{lan0, lan1}));
    EXPECT_EQ(Name(fw), "firewall");
    EXPECT_EQ(ProtocolTypes(fw), kThirteen);

    ASSERT_EQ(fw->GenerateAccessListForISPSimple(), S_OK);
    auto lists = AccessLists();
    // One list for the ISP side and one for each of the two LANs. The backup shares the ISP's
    // list, so there are three and not four.
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(InsideOf(lists[0]), (std::vector<CLayer2Node*>{isp, backup}));
    EXPECT_EQ(EntriesOf(lists[0]), IcmpPermits());
    EXPECT_EQ(InsideOf(lists[1]), (std::vector<CLayer2Node*>{lan0}));
    EXPECT_EQ(EntriesOf(lists[1]), (std::vector<Entry>{Permit(18, "10.0.0.0", "0.0.0.255", kAny, kAnyMask),
                                                        Permit(3, kAny, kAnyMask, kAny, kAnyMask, -1, 67)}));
    EXPECT_EQ(InsideOf(lists[2]), (std::vector<CLayer2Node*>{lan1}));
    EXPECT_EQ(EntriesOf(lists[2]), (std::vector<Entry>{Permit(18, "10.0.1.0", "0.0.0.255", kAny, kAnyMask)}));
    // Once the lists are made, the service itself has no inside nodes left, and the ISP node and
    // its backup become its outside nodes.
    EXPECT_TRUE(Inside(fw).empty());
    EXPECT_EQ(Outside(fw), (std::vector<CLayer2Node*>{isp, backup}));

    EXPECT_EQ(Inside(nat), (std::vector<CLayer2Node*>{lan0, lan1}));
    EXPECT_EQ(Pools(nat), (std::vector<Pool>{{"200.1.1.10", "200.1.1.20", "255.255.255.0", "pool"}}));
}

TEST_F(FirewallTest, TimeRangeVariantMarksEveryEntry)
{
    AddLAN(0, "10.0.0.1", "255.255.255.0", true);
    AddISP(0, "200.1.1.2", "255.255.255.252");
    auto* fw = AddService<CFirewallService>(SERVICE_FIREWALL);
    // Called without GenerateFirewall before it: the lists come from the model's nodes, not from
    // the service's inside list. The trailing true in the expected entries marks the time range,
    // which the ICMP permits must carry as well.
    ASSERT_EQ(fw->GenerateAccessListForISPSimpleForTimeRange(), S_OK);
    auto lists = AccessLists();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(EntriesOf(lists[0]), IcmpPermits(true));
    EXPECT_EQ(EntriesOf(lists[1]),
              (std::vector<Entry>{Permit(18, "10.0.0.0", "0.0.0.255", kAny, kAnyMask, -1, -1, true),
                                  Permit(3, kAny, kAnyMask, kAny, kAnyMask, -1, 67, true)}));
}

TEST_F(FirewallTest, NetbiosVariantDeniesNetbiosFirstOnFilteredEthernetOnly)
{
    AddLAN(0, "10.0.0.1", "255.255.255.0");
    AddLAN(1, "10.0.1.1", "255.255.255.0");
    AddISP(0, "200.1.1.2", "255.255.255.252");
    CKVTSettings* settings = nullptr;
    ASSERT_EQ(m_root->GetKVTSettings(&settings), S_OK);
    // The filter is off for the first LAN and on for the second, so lists[1] must have no denies
    // and lists[2] must have them.
    ASSERT_EQ(settings->SetNetbiosFilterOnE0Enabled(0), S_OK);
    ASSERT_EQ(settings->SetNetbiosFilterOnE1Enabled(1), S_OK);
    auto* fw = AddService<CFirewallService>(SERVICE_FIREWALL);
    ASSERT_EQ(fw->GenerateAccessListForISPSimpleForNetbiosWithTimeRange(), S_OK);
    auto lists = AccessLists();
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(EntriesOf(lists[1]),
              (std::vector<Entry>{Permit(18, "10.0.0.0", "0.0.0.255", kAny, kAnyMask, -1, -1, true)}));
    // The denies must stand before the permit. A router acts on the first entry that matches, so a
    // permit for the whole network placed ahead of them would let the NetBIOS traffic through.
    std::vector<Entry> filtered = NetbiosDenies();
    filtered.push_back(Permit(18, "10.0.1.0", "0.0.0.255", kAny, kAnyMask, -1, -1, true));
    EXPECT_EQ(EntriesOf(lists[2]), filtered);
}

TEST_F(FirewallTest, ISPWithoutAddressKeepsListsAndInsideNodes)
{
    CLayer2Node* lan0 = AddLAN(0, "10.0.0.1", "255.255.255.0", true);
    CLayer2Node* lan1 = AddLAN(1, "10.0.1.1", "255.255.255.0");
    CLayer2Node* isp = AddISP(0, "", "");
    AddBackup(isp);
    auto* fw = AddService<CFirewallService>(SERVICE_FIREWALL);
    ASSERT_EQ(fw->GenerateFirewall(), S_OK);
    // The ISP has no address, so the call fails, but only after the three lists are made. They
    // stay, and the nodes are not moved: both LANs remain inside and the outside list remains
    // empty.
    EXPECT_TRUE(FAILED(fw->GenerateAccessListForISPSimple()));
    EXPECT_EQ(AccessLists().size(), 3u);
    EXPECT_EQ(Inside(fw), (std::vector<CLayer2Node*>{lan0, lan1}));
    EXPECT_TRUE(Outside(fw).empty());
}

TEST_F(FirewallTest, ProtectedLANWithoutISPIsTheOnlyInsideNode)
{
    CLayer2Node* lan0 = AddLAN(0, "10.0.0.1", "255.255.255.0");
    AddLAN(1, "10.0.1.1", "255.255.255.0");
    CInterface* itf = nullptr;
    ASSERT_EQ(m_root->GetLANInterface(0, &itf), S_OK);
    // With no ISP, the protected mark decides which LANs become inside nodes, so the second LAN is
    // left out.
    ASSERT_EQ(itf->SetProtected(1), S_OK);
    auto* nat = AddNAT("200.1.1.10", "200.1.1.20", "255.255.255.0", "pool");
    auto* fw = AddService<CFirewallService>(SERVICE_FIREWALL);
    ASSERT_EQ(fw->GenerateFirewall(), S_OK);
    EXPECT_EQ(Inside(fw), (std::vector<CLayer2Node*>{lan0}));
    EXPECT_EQ(ProtocolTypes(fw), kThirteen);
    // Without an ISP there is nothing to build lists for. The call still succeeds, makes no list
    // and, unlike a run with an ISP, keeps the inside node.
    EXPECT_EQ(fw->GenerateAccessListForISPSimple(), S_OK);
    EXPECT_TRUE(AccessLists().empty());
    EXPECT_EQ(Inside(fw), (std::vector<CLayer2Node*>{lan0}));
    // The NAT work happens even without an ISP connection.
    EXPECT_EQ(Inside(nat).size(), 2u);
    // NAT keeps its single pool and takes both LANs, protected or not, where the firewall took
    // one.
    EXPECT_EQ(Pools(nat).size(), 1u);
}

TEST_F(FirewallTest, NothingProtectedAndNoISPChangesNothing)
{
    AddLAN(0, "10.0.0.1", "255.255.255.0");
    auto* fw = AddService<CFirewallService>(SERVICE_FIREWALL);
    // The old name serves as a marker: a run that finds something to protect would replace it with
    // "firewall" and fill in the protocols.
    ASSERT_EQ(fw->SetFirewallName("old"), S_OK);
    ASSERT_EQ(fw->GenerateFirewall(), S_OK);
    EXPECT_TRUE(Inside(fw).empty());
    EXPECT_TRUE(ProtocolTypes(fw).empty());
    EXPECT_EQ(Name(fw), "old");
}

}  // namespace
