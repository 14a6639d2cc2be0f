// The three ISDN number pages in the real host and frame, headless: the analog ports' numbers,
// the line's local numbers and the remote numbers a connection dials. Each pair is checked by its
// digits against itself and against the router's other numbers, and stored only when it passes.
#include "Devstore/BRIInterface.h"
#include "Devstore/POTSService.h"
#include "Devstore/PPPNode.h"
#include "Stagelink/PhonePages.h"
#include "LinkPageTest.h"

#include <string>

namespace {

using link_test::kEnd;

enum class Kind { Ports, Local, Remote };

struct PageIds {
    const char* state;
    int field1, field2, indicator1, indicator2;
};

PageIds IdsOf(Kind kind)
{
    switch (kind) {
    case Kind::Ports:
        return {"SetupLayer12\\POTSDState", 1030, 1031, 1032, 1033};
    case Kind::Local:
        return {"SetupLayer12\\LDNDState", 1035, 1036, 1037, 1038};
    case Kind::Remote:
        break;
    }
    return {"SetupLayer12\\ISDNPhoneDState", 1020, 1021, 1022, 1023};
}

const char* NameOf(Kind kind)
{
    return kind == Kind::Ports ? "ports" : kind == Kind::Local ? "local" : "remote";
}

class PhonePagesTest : public link_test::LinkPageTest {
protected:
    // A US router whose first BRI interface carries the connection (with the analog port service
    // for the port page, with detection for the local numbers page), and a second BRI line whose
    // first local number is "555-0001" and whose connection dials "555 0002".
    void OpenPage(Kind kind, const char* stored1 = "", const char* stored2 = "")
    {
        Prepare("United States");
        if (kind == Kind::Ports) {
            CService* service = nullptr;
            RouterData().AddSupportedService(SERVICE_POTS);
            ASSERT_EQ(RouterData().AddService(SERVICE_POTS, &service), S_OK);
            m_pots = dynamic_cast<CPOTSService*>(service);
            ASSERT_NE(m_pots, nullptr);
            ASSERT_EQ(m_pots->SetBRIInterface(dynamic_cast<CBRIInterface*>(itf)), S_OK);
        }
        if (kind == Kind::Local)
            RouterData().AddSupportedService(SERVICE_AUTO_SPID);
        CInterface* other = nullptr;
        ASSERT_EQ(RouterData().AddInterface(INTERFACE_BRI, &other), S_OK);
        other->SetInterfaceNumber(1);
        ASSERT_EQ(Channel(1, other)->SetLDN("555-0001"), S_OK);
        CLayer2Node* dialling = nullptr;
        ASSERT_EQ(other->AddLayer2Node(LAYER_2_PPP, &dialling), S_OK);
        ASSERT_EQ(dynamic_cast<CPPPNode*>(dialling)->SetPhoneNumber1("555 0002"), S_OK);
        Store(kind, stored1, stored2);
        ASSERT_EQ(Open(IdsOf(kind).state), S_OK);
        ASSERT_EQ(Current(), IdsOf(kind).state);
    }
    void Store(Kind kind, const char* one, const char* two)
    {
        if (kind == Kind::Ports) {
            ASSERT_EQ(m_pots->SetPhoneNumber1(one), S_OK);
            ASSERT_EQ(m_pots->SetPhoneNumber2(two), S_OK);
        }
        if (kind != Kind::Remote) {
            ASSERT_EQ(Channel(1)->SetLDN(one), S_OK);
            ASSERT_EQ(Channel(2)->SetLDN(two), S_OK);
        } else {
            ASSERT_EQ(dynamic_cast<CPPPNode*>(node)->SetPhoneNumber1(one), S_OK);
            ASSERT_EQ(dynamic_cast<CPPPNode*>(node)->SetPhoneNumber2(two), S_OK);
        }
    }
    // The pair as stored for the page's kind, "one|two".
    std::string Stored(Kind kind)
    {
        char one[64] = {}, two[64] = {};
        if (kind == Kind::Remote) {
            dynamic_cast<CPPPNode*>(node)->GetPhoneNumber1(one, sizeof one, 0);
            dynamic_cast<CPPPNode*>(node)->GetPhoneNumber2(two, sizeof two, 0);
        } else {
            Channel(1)->GetLDN(one, sizeof one, 0);
            Channel(2)->GetLDN(two, sizeof two, 0);
        }
        return std::string(one) + "|" + two;
    }

    CPOTSService* m_pots = nullptr;
};

TEST_F(PhonePagesTest, EachPairIsCheckedByItsDigitsAndStoredOnlyWhenItPasses)
{
    const struct {
        Kind kind;
        const char *one, *two;
        UINT help;  // 0: accepted
        int field;  // the field marked (3: both, the first with the focus)
    } cases[] = {
        // Not a number: told so, never "the same" or "in use".
        {Kind::Ports, "---", "", 8084, 1},
        {Kind::Local, "---", "", 8104, 1},
        {Kind::Local, "555 0100", "()", 8105, 2},
        {Kind::Remote, "---", "", 8045, 1},
        {Kind::Remote, "", "", 8045, 1},
        {Kind::Remote, "555 0100", "-", 8044, 2},
        // A second number needs a first one; the two differ by more than their separators.
        {Kind::Ports, "", "5550100", 8086, 1},
        {Kind::Local, "", "5550100", 8106, 1},
        {Kind::Ports, "555-0100", "(555) 0100", 8087, 3},
        {Kind::Local, "555-0100", "5550100", 8107, 3},
        {Kind::Remote, "555-0100", "555 0100", 8046, 3},
        // A number the router uses elsewhere, however it is written.
        {Kind::Ports, "5550001", "", 8090, 1},
        {Kind::Local, "555.0001", "", 8108, 1},
        {Kind::Remote, "(555) 0001", "", 8049, 1},
        {Kind::Ports, "", "", 0, 0},
        {Kind::Ports, "5550100", "555 0002", 8093, 2},
        {Kind::Local, "5550100", "555-0002", 8113, 2},
        {Kind::Remote, "5550100", "5550002", 8052, 2},
        // Accepted, as typed.
        {Kind::Ports, "555-0100", "555-0101", 0, 0},
        {Kind::Local, "", "", 0, 0},
        {Kind::Local, "555-0100", "", 0, 0},
        {Kind::Remote, "555-0100", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.kind)) + " [" + c.one + "] [" + c.two + "]");
        OpenPage(c.kind, "5551111", "");
        const PageIds ids = IdsOf(c.kind);
        Replace(ids.field1, c.one);
        Replace(ids.field2, c.two);
        Next();
        if (c.help) {
            EXPECT_EQ(Current(), ids.state);
            EXPECT_EQ(Page()->ShownRtfID(), static_cast<int>(c.help)) << HelpText();
            EXPECT_EQ(Shown(ids.indicator1), (c.field & 1) != 0);
            EXPECT_EQ(Shown(ids.indicator2), (c.field & 2) != 0);
            EXPECT_EQ(Stored(c.kind), "5551111|");
        } else {
            EXPECT_EQ(Current(), kEnd) << HelpText();
            EXPECT_EQ(Stored(c.kind), std::string(c.one) + "|" + c.two);
        }
        if (c.kind == Kind::Ports && !c.help) {
            int enabled = -1;
            m_pots->GetServiceEnabled(&enabled);
            EXPECT_EQ(enabled, *c.one ? 1 : 0);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(PhonePagesTest, SwappingThePortOrLocalPairIsAcceptedButSwappingTheRemotePairIsNot)
{
    for (Kind kind : {Kind::Ports, Kind::Local, Kind::Remote}) {
        SCOPED_TRACE(NameOf(kind));
        OpenPage(kind, "5550100", "5550101");
        const PageIds ids = IdsOf(kind);
        EXPECT_EQ(Text(ids.field1), "5550100");
        Replace(ids.field1, "5550101");
        Replace(ids.field2, "5550100");
        Next();
        if (kind == Kind::Remote) {
            EXPECT_EQ(Current(), ids.state);
            EXPECT_EQ(Page()->ShownRtfID(), 8051);
            EXPECT_EQ(Stored(kind), "5550100|5550101");
        } else {
            EXPECT_EQ(Current(), kEnd);
            EXPECT_EQ(Stored(kind), "5550101|5550100");
        }
        TearDown();
        SetUp();
    }
}

}  // namespace
