/*
 * Tests the address translation service in its two kinds, NAT and PAT: setters, static
 * translations, pools, inside and outside nodes, copying and storage. Services and nodes are
 * created in the fixture's root, and the helpers turn a service's lists into plain values that can
 * be compared as a whole. Copies made by file, archive or assignment refer to the same live nodes
 * as their source, so node lists are compared by pointer. Pools need a comparison of their own,
 * because the service's operator== does not cover them.
 */
#include "ProtectionTestSupport.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelErrors.h"
#include "Localsys/IniFile.h"
#include "Parcelo/Archiver.h"

using namespace protection_test;

namespace {

class NATTest : public ProtectionTest {
protected:
    // A value copy of one static translation. Two services hold separate entry objects, so only
    // their contents can be compared.
    struct Translation {
        std::string inside;
        int insidePort;
        std::string outside;
        int outsidePort;
        bool operator==(const Translation&) const = default;
    };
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
    // Reads any of the text getters through a member pointer. The result code is dropped; as the
    // buffer starts zeroed, a getter that writes nothing yields an empty string.
    static std::string Text(CNATService* nat, HRESULT (CNATService::*get)(char*, unsigned long))
    {
        char buffer[128] = {};
        (nat->*get)(buffer, sizeof buffer);
        return buffer;
    }
};

TEST_F(NATTest, SettersRefuseEmptyTextsWithTheirCodes)
{
    auto* nat = AddNAT("200.1.1.10", "200.1.1.20", "255.255.255.0", "pool");
    // Removes the messages sent while AddNAT filled the service, so that the later count of 0
    // speaks for the refused calls alone.
    m_log->Clear();
    // Empty pool addresses have an error code of their own, while an empty mask or name gives the
    // general E_INVALIDARG.
    EXPECT_EQ(nat->SetPoolStart(""), E_NAT_POOL_ADDRESS_EMPTY);
    EXPECT_EQ(nat->SetPoolEnd(""), E_NAT_POOL_ADDRESS_EMPTY);
    EXPECT_EQ(nat->SetSubnetMask(""), E_INVALIDARG);
    EXPECT_EQ(nat->SetPoolName(""), E_INVALIDARG);
    EXPECT_EQ(nat->SetPoolName("p\nq"), E_INVALIDARG);
    EXPECT_EQ(nat->SetPoolStart(nullptr), E_POINTER);
    EXPECT_EQ(Text(nat, &CNATService::GetPoolStart), "200.1.1.10");
    EXPECT_EQ(Text(nat, &CNATService::GetPoolName), "pool");
    // A refused value neither replaces the old one nor sends a message.
    EXPECT_EQ(m_log->Messages().size(), 0u);
    EXPECT_EQ(nat->SetPoolName("other"), S_OK);
    EXPECT_EQ(m_log->Count(MT_DATA_NAT_SERVICE_POOL_NAME_CHANGED, nat), 1);
}

TEST_F(NATTest, OutsideNodeFlagsAndLists)
{
    CLayer2Node* isp = AddISP(0, "200.1.1.2", "255.255.255.252");
    CLayer2Node* lan = AddLAN(0, "10.0.0.1", "255.255.255.0");
    auto* nat = AddService<CNATService>(SERVICE_NAT);
    auto* pat = AddService<CNATService>(SERVICE_PAT);
    int flag = -1;
    // The flag follows from the service type alone: nothing has been set on either service yet.
    nat->GetOverloaded(&flag);
    EXPECT_EQ(flag, 0);
    pat->GetOverloaded(&flag);
    EXPECT_EQ(flag, 1);

    // The invalid start value shows that the getter clears the pointer when no outside node is
    // set, in addition to failing.
    CLayer2Node* node = reinterpret_cast<CLayer2Node*>(0x1);
    EXPECT_TRUE(FAILED(nat->GetOutsideLayer2Node(&node)));
    EXPECT_EQ(node, nullptr);
    m_log->Clear();
    ASSERT_EQ(nat->SetOutsideLayer2Node(isp), S_OK);
    ASSERT_EQ(nat->SetOutsideLayer2Node(isp), S_OK);
    // Setting the same node again succeeds without a second message.
    EXPECT_EQ(m_log->Count(MT_DATA_NAT_SERVICE_OUTSIDE_LAYER2_NODE_CHANGED), 1);
    ASSERT_EQ(nat->GetOutsideLayer2Node(&node), S_OK);
    EXPECT_EQ(node, isp);

    EXPECT_EQ(nat->AddStaticTranslation("10.0.0.5", -1, "200.1.1.15", 80), E_INVALIDARG);
    EXPECT_EQ(nat->AddStaticTranslation(nullptr, 80, "200.1.1.15", 80), E_INVALIDARG);
    // The cast picks the overload that returns the new entry; a bare null pointer has to be
    // refused before anything is added.
    EXPECT_EQ(nat->AddStaticTranslation(static_cast<CStaticTranslation**>(nullptr)), E_INVALIDARG);
    EXPECT_EQ(nat->AddNATPool(static_cast<CNatPool**>(nullptr)), E_INVALIDARG);
    EXPECT_EQ(nat->AddNATPool("a", nullptr, "c", "d"), E_INVALIDARG);
    // None of the refused calls may leave a half-filled translation behind.
    EXPECT_TRUE(Translations(nat).empty());

    ASSERT_EQ(nat->AddInsideLayer2Node(lan), S_OK);
    ASSERT_EQ(nat->AddInsideLayer2Node(isp), S_OK);
    ASSERT_EQ(nat->AddInsideLayer2Node(lan), S_OK);
    EXPECT_EQ(nat->RemoveInsideLayer2Node(lan), S_OK);
    // lan was added twice and removed once, and no trace of it remains, while isp keeps its place.
    EXPECT_EQ(Inside(nat), (std::vector<CLayer2Node*>{isp}));
    EXPECT_EQ(nat->RemoveInsideLayer2Node(5), E_FAIL);
}

TEST_F(NATTest, PATPoolTakesRangeAndLANNodesAndFallsBackToClassMask)
{
    CLayer2Node* lan0 = AddLAN(0, "10.0.0.1", "255.255.255.0");
    CLayer2Node* lan1 = AddLAN(1, "10.0.1.1", "255.255.255.0");
    AddISP(0, "200.1.1.2", "255.255.255.252");
    struct Case {
        const char* mask;
        const char* poolMask;
    } cases[] = {{"255.255.255.0", "255.255.255.0"}, {"255.0.255.0", "255.255.255.0"}};
    for (const Case& c : cases) {
        // Each case gets a fresh service, so the pool list holds just the one pool generated for
        // that case.
        auto* pat = AddService<CNATService>(SERVICE_PAT);
        ASSERT_EQ(pat->SetPoolStart("200.1.1.10"), S_OK);
        ASSERT_EQ(pat->SetPoolEnd("200.1.1.20"), S_OK);
        ASSERT_EQ(pat->SetSubnetMask(c.mask), S_OK);
        ASSERT_EQ(pat->SetPoolName("ovl"), S_OK);
        ASSERT_EQ(pat->GeneratePATPool(), S_OK);
        EXPECT_EQ(Pools(pat), (std::vector<Pool>{{"200.1.1.10", "200.1.1.20", c.poolMask, "ovl"}})) << c.mask;
        // The Ethernet nodes are entered as inside nodes without being named by the caller; the
        // provider's node stays out.
        EXPECT_EQ(Inside(pat), (std::vector<CLayer2Node*>{lan0, lan1}));
    }
}

TEST_F(NATTest, ConfigFileRoundTripKeepsEachServicesRange)
{
    CLayer2Node* lan = AddLAN(0, "10.0.0.1", "255.255.255.0");
    CLayer2Node* isp = AddISP(0, "200.1.1.2", "255.255.255.252");
    auto* nat = AddNAT("200.1.1.10", "200.1.1.20", "255.255.255.0", "pool");
    ASSERT_EQ(nat->SetOutsideLayer2Node(isp), S_OK);
    ASSERT_EQ(nat->AddStaticTranslation("10.0.0.5", 80, "200.1.1.15", 8080), S_OK);
    ASSERT_EQ(nat->AddInsideLayer2Node(lan), S_OK);
    ASSERT_EQ(nat->AddNATPool("200.1.1.10", "200.1.1.14", "255.255.255.0", "pool0"), S_OK);
    ASSERT_EQ(nat->AddNATPool("200.1.1.16", "200.1.1.20", "255.255.255.0", "pool"), S_OK);
    // The second service has a different range and goes into the same file. If the range came only
    // from the common "NAT Settings" section, both services would read back the same addresses.
    auto* pat = AddService<CNATService>(SERVICE_PAT);
    ASSERT_EQ(pat->SetPoolStart("200.9.9.1"), S_OK);
    ASSERT_EQ(pat->SetPoolEnd("200.9.9.9"), S_OK);

    CIniFile file(Path("nat.cfg").c_str());
    ASSERT_EQ(nat->SaveConfigFile(file, "SERVICE_NAT(0)"), S_OK);
    ASSERT_EQ(pat->SaveConfigFile(file, "SERVICE_PAT(1)"), S_OK);
    std::string text = FileText("nat.cfg");
    EXPECT_NE(text.find("[NAT Settings]"), std::string::npos);
    // Each list item names a section built from its own label and the section of its service,
    // which keeps item 0 of one service apart from item 0 of another.
    EXPECT_NE(text.find("StaticTranslationListItem(0)=StaticTranslation(0)SERVICE_NAT(0)"), std::string::npos);
    EXPECT_NE(text.find("NatPoolListItem(1)=NAT Pool(1)SERVICE_NAT(0)"), std::string::npos);

    CRouterData* root = m_pRoot;
    CNATService back(&root, 0);
    CFG_TYPE kind = CFG_BOTH;
    ASSERT_EQ(back.ReadConfigFile(file, "SERVICE_NAT(0)", kind), S_OK);
    // operator== takes a CService, hence the cast. The getters and lists are checked separately
    // below.
    EXPECT_TRUE(back == static_cast<CService&>(*nat));
    EXPECT_EQ(Text(&back, &CNATService::GetPoolStart), "200.1.1.10");
    EXPECT_EQ(Text(&back, &CNATService::GetPoolEnd), "200.1.1.20");
    EXPECT_EQ(Pools(&back), Pools(nat));
    EXPECT_EQ(Translations(&back), (std::vector<Translation>{{"10.0.0.5", 80, "200.1.1.15", 8080}}));
    // The list holds the very node of the live root: the file refers to it, and reading finds it
    // again instead of making a new one.
    EXPECT_EQ(Inside(&back), (std::vector<CLayer2Node*>{lan}));

    CNATService patBack(&root, 1);
    ASSERT_EQ(patBack.ReadConfigFile(file, "SERVICE_PAT(1)", kind), S_OK);
    EXPECT_EQ(Text(&patBack, &CNATService::GetPoolStart), "200.9.9.1");
    EXPECT_TRUE(patBack == static_cast<CService&>(*pat));

    // A template file gives the range through "NAT Settings" alone.
    CIniFile templ(Path("template.cfg").c_str());
    int done = 0;
    templ.WriteString(&done, "NAT Settings", "FirstAddress", "198.51.100.1");
    templ.WriteString(&done, "NAT Settings", "LastAddress", "198.51.100.9");
    CFG_TYPE templKind = CFG_2_3_FORMAT;
    CNATService fromTemplate(&root, 0);
    // The template has no section SERVICE_NAT(0). The read still succeeds and falls back to the
    // common section for both ends of the range.
    ASSERT_EQ(fromTemplate.ReadConfigFile(templ, "SERVICE_NAT(0)", templKind), S_OK);
    EXPECT_EQ(Text(&fromTemplate, &CNATService::GetPoolStart), "198.51.100.1");
    EXPECT_EQ(Text(&fromTemplate, &CNATService::GetPoolEnd), "198.51.100.9");
}

TEST_F(NATTest, CopyTakesTranslationsAndNodesButKeepsOwnPools)
{
    CLayer2Node* lan = AddLAN(0, "10.0.0.1", "255.255.255.0");
    auto* source = AddNAT("200.1.1.10", "200.1.1.20", "255.255.255.0", "pool");
    ASSERT_EQ(source->AddStaticTranslation("10.0.0.5", 25, "200.1.1.15", 25), S_OK);
    ASSERT_EQ(source->AddInsideLayer2Node(lan), S_OK);
    ASSERT_EQ(source->AddNATPool("1.1.1.1", "1.1.1.2", "255.0.0.0", "theirs"), S_OK);
    CRouterData* root = m_pRoot;
    CNATService copy(&root, 0);
    // Gives the target a pool of its own before the assignment, so that keeping it can be told
    // apart from merely not copying the source's pool.
    ASSERT_EQ(copy.AddNATPool("2.2.2.1", "2.2.2.2", "255.0.0.0", "mine"), S_OK);
    copy = static_cast<CService&>(*source);
    EXPECT_EQ(Translations(&copy), Translations(source));
    EXPECT_EQ(Inside(&copy), (std::vector<CLayer2Node*>{lan}));
    EXPECT_EQ(Pools(&copy), (std::vector<Pool>{{"2.2.2.1", "2.2.2.2", "255.0.0.0", "mine"}}));
    // Neither has an outside node: they still compare equal, and each equals itself.
    EXPECT_TRUE(copy == static_cast<CService&>(*source));
    // Comparing a service with itself must also work when its outside node is unset.
    EXPECT_TRUE(*source == static_cast<CService&>(*source));
}

TEST_F(NATTest, ArchiveRoundTrip)
{
    CLayer2Node* lan = AddLAN(0, "10.0.0.1", "255.255.255.0");
    CLayer2Node* isp = AddISP(0, "200.1.1.2", "255.255.255.252");
    auto* nat = AddNAT("200.1.1.10", "200.1.1.20", "255.255.255.0", "pool");
    ASSERT_EQ(nat->SetOutsideLayer2Node(isp), S_OK);
    ASSERT_EQ(nat->AddStaticTranslation("10.0.0.5", 21, "200.1.1.15", 21), S_OK);
    ASSERT_EQ(nat->AddInsideLayer2Node(lan), S_OK);
    ASSERT_EQ(nat->AddNATPool("200.1.1.10", "200.1.1.20", "255.255.255.0", "pool"), S_OK);

    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    out << static_cast<CArchiveObject&>(*nat);
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    CRouterData* root = m_pRoot;
    // Built with 1, like the PAT copy in the file test, yet it equals the NAT service after
    // restoring: what the archive holds wins over the constructor's argument.
    CNATService back(&root, 1);
    in >> static_cast<CArchiveObject&>(back);
    EXPECT_TRUE(back == static_cast<CService&>(*nat));
    // Checked apart from operator==, which ignores pools: in the copy test two services with the
    // pools "mine" and "theirs" compare equal.
    EXPECT_EQ(Pools(&back), Pools(nat));
}

}  // namespace
