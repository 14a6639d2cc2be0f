// The PPP authentication and Frame Relay DLCI pages in the real host and frame, headless.
#include "Devstore/FrameRelayNode.h"
#include "Devstore/PPPNode.h"
#include "Stagelink/FrameRelayDlg.h"
#include "Stagelink/LinkCodes.h"
#include "Stagelink/PPPDlg.h"
#include "LinkPageTest.h"

#include "Window/Controls.h"

namespace {

using link_test::kEnd;
// Next from either page, once its answers are accepted, leads to kEnd, so the tests tell
// acceptance from refusal by whether Current() is kEnd or still the page's own state name.
constexpr const char* kDlciPage = "SetupLayer12\\FrameRelayDState";
constexpr const char* kPppPage = "SetupLayer12\\PPPDState";

// Fixture for the DLCI page. Its getters read the connection itself and not the dialog, so a test
// can tell what was stored from what the page shows.
class DlciTest : public link_test::LinkPageTest {
protected:
    // A serial interface with a Frame Relay connection of DLCI 100 and, when asked, a second one
    // of DLCI 200.
    void OpenDlci(bool second = false)
    {
        // Prepare has to come first: Fr() casts the node it sets up, and the second connection is
        // added to the interface it leaves in itf.
        Prepare("United States", INTERFACE_SERIAL, LAYER_2_FRAME_RELAY);
        Fr()->SetDLCI(100);
        // An accepted page writes LMI_TYPE_5. Starting from LMI_TYPE_1 shows whether the page
        // stored anything, even when the DLCI itself stays the same.
        Fr()->SetLMIType(LMI_TYPE_1);
        if (second) {
            CLayer2Node* other = nullptr;
            ASSERT_EQ(itf->AddLayer2Node(LAYER_2_FRAME_RELAY, &other), S_OK);
            dynamic_cast<CFrameRelayNode*>(other)->SetDLCI(200);
        }
        ASSERT_EQ(Open(kDlciPage), S_OK);
        ASSERT_EQ(Current(), kDlciPage);
    }
    CFrameRelayNode* Fr() { return dynamic_cast<CFrameRelayNode*>(node); }
    int Dlci()
    {
        // Starts at -1, which is also the value the tests expect from a connection that has no
        // DLCI yet.
        int dlci = -1;
        Fr()->GetDLCI(&dlci);
        return dlci;
    }
    LMI_TYPE Lmi()
    {
        LMI_TYPE lmi{};
        Fr()->GetLMIType(&lmi);
        return lmi;
    }
};

TEST_F(DlciTest, TheDlciIsCheckedForRangeEmptinessAndTheInterfacesOtherConnection)
{
    // 15 and 1008 lie just outside the range, 16 and 1007 are its two ends. Text without a leading
    // number is refused with the range code 8073, an empty field has its own code 8074, and 200
    // gives 8075 because the second connection holds it. "42x" is accepted as 42, so trailing
    // characters after the digits are dropped. Each refused row expects the stored 100 to be
    // untouched.
    const struct {
        const char* text;
        UINT help;  // 0: accepted
        int stored;
    } cases[] = {
        {"15", 8073, 100}, {"1008", 8073, 100}, {"", 8074, 100}, {"abc", 8073, 100}, {"200", 8075, 100},
        {"16", 0, 16},     {"1007", 0, 1007},   {"42x", 0, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OpenDlci(true);
        Replace(CFrameRelayDlg::kDlci, c.text);
        Next();
        EXPECT_EQ(Current(), c.help ? kDlciPage : kEnd);
        if (c.help) {
            EXPECT_EQ(Page()->ShownRtfID(), static_cast<int>(c.help));
            EXPECT_TRUE(Shown(CFrameRelayDlg::kIndicator));
            // A refusal must leave the whole connection alone, so the LMI type is checked along
            // with the DLCI.
            EXPECT_EQ(Lmi(), LMI_TYPE_1);
        } else {
            EXPECT_EQ(Lmi(), LMI_TYPE_5);
        }
        EXPECT_EQ(Dlci(), c.stored);
        // Every row needs a new host and frame. The loop ends with SetUp because gtest runs
        // TearDown once more after the test body.
        TearDown();
        SetUp();
    }
}

TEST_F(DlciTest, ANewConnectionTakesOnlyADlciInTheRange)
{
    // A connection without a DLCI yet, and another one on the interface without one either: a
    // number outside 16..1007 is refused as such, never taken as "unchanged" or as the other's.
    for (const char* text : {"-1", "0", "-20", "2000"}) {
        SCOPED_TRACE(text);
        Prepare("United States", INTERFACE_SERIAL, LAYER_2_FRAME_RELAY);
        Fr()->SetLMIType(LMI_TYPE_1);
        CLayer2Node* other = nullptr;
        ASSERT_EQ(itf->AddLayer2Node(LAYER_2_FRAME_RELAY, &other), S_OK);
        ASSERT_EQ(Open(kDlciPage), S_OK);
        ASSERT_EQ(Current(), kDlciPage);
        // An unset DLCI is shown as an empty field and not as its stored -1.
        EXPECT_EQ(Text(CFrameRelayDlg::kDlci), "");
        Replace(CFrameRelayDlg::kDlci, text);
        Next();
        EXPECT_EQ(Current(), kDlciPage);
        EXPECT_EQ(Page()->ShownRtfID(), 8073);
        EXPECT_TRUE(Shown(CFrameRelayDlg::kIndicator));
        // The stored value is -1 as well, so typing "-1" matches it exactly. The page must check
        // the range before it compares with the stored number or with the other connection, or
        // this row would pass as unchanged.
        EXPECT_EQ(Dlci(), -1);
        EXPECT_EQ(Lmi(), LMI_TYPE_1);
        TearDown();
        SetUp();
    }
}

TEST_F(DlciTest, AnUnchangedDlciOnlyRewritesTheLmiTypeAndThePromptNamesTheOtherEnd)
{
    OpenDlci();
    EXPECT_EQ(Text(CFrameRelayDlg::kDlci), "100");
    // rfind with position 0 can match only at the start of the text, so this is a "starts with"
    // test and whatever follows the sentence is left open.
    EXPECT_EQ(Text(CFrameRelayDlg::kPrompt).rfind("Enter the DLCI number to your Internet Service Provider.", 0), 0u);
    Next();
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(Dlci(), 100);
    // Going on with the connection's own 100 is not refused as a number in use, and the LMI type
    // still moves from type 1 to type 5.
    EXPECT_EQ(Lmi(), LMI_TYPE_5);

    // For a new network the node number chooses the routers named: number 0 reads from Router 1 to
    // Router 2, while 1 and 2 read from Router 2 and Router 3 back to Router 1. An existing
    // network is called the corporate network instead.
    const struct {
        DEST_TYPE dest;
        RCN_TYPE rcn;
        int number;
        const char* starts;
    } prompts[] = {
        {DEST_RCN, RCN_EXISTING_NETWORK, 0, "Enter the DLCI number to your corporate network."},
        {DEST_RCN, RCN_NEW_NETWORK, 0, "Enter the DLCI number from Router 1 to Router 2."},
        {DEST_RCN, RCN_NEW_NETWORK, 1, "Enter the DLCI number from Router 2 to Router 1."},
        {DEST_RCN, RCN_NEW_NETWORK, 2, "Enter the DLCI number from Router 3 to Router 1."},
    };
    for (const auto& p : prompts) {
        SCOPED_TRACE(p.starts);
        // The round starts with TearDown because the page from the part above, or from the
        // previous prompt, is still open. The last round stays up for gtest's own TearDown.
        TearDown();
        SetUp();
        Prepare("United States", INTERFACE_SERIAL, LAYER_2_FRAME_RELAY);
        // Destination, network type and number are set before Open, since the prompt is read
        // straight after the page appears.
        node->SetDestinationType(p.dest);
        node->SetRCNType(p.rcn);
        node->SetNodeNumber(p.number);
        ASSERT_EQ(Open(kDlciPage), S_OK);
        EXPECT_EQ(Text(CFrameRelayDlg::kPrompt).rfind(p.starts, 0), 0u) << Text(CFrameRelayDlg::kPrompt);
    }
}

TEST_F(DlciTest, TheInactiveDlciResultIsClaimedAndMarksTheField)
{
    OpenDlci();
    Next();
    ASSERT_EQ(Current(), kEnd);
    // Claim gives 1 for a result that the page leaves alone and 0 for one that it takes. The PPP
    // failure is offered first to show that the DLCI page does not take every test result.
    EXPECT_EQ(Claim(kDlciPage, MT_TEST_PPP_FAILED), 1);
    EXPECT_EQ(Claim(kDlciPage, MT_TEST_DLCI_INACTIVE), 0);
    // The result is claimed while the wizard is already past the page. The mark and the help text
    // are looked for once Back has opened the page again.
    Back();
    ASSERT_EQ(Current(), kDlciPage);
    EXPECT_EQ(Page()->ShownRtfID(), 8072);
    EXPECT_TRUE(Shown(CFrameRelayDlg::kIndicator));
}

// Fixture for the PPP page. Fill types all three answers, so a test that wants a field empty
// passes "" for it.
class PppTest : public link_test::LinkPageTest {
protected:
    CPPPNode* Ppp() { return dynamic_cast<CPPPNode*>(node); }
    // Takes the getter as a member pointer, so one helper serves the user name, the central name
    // and both passwords. The buffer is zeroed first, so a getter that writes nothing reads as "".
    std::string Read(HRESULT (CPPPNode::*get)(char*, unsigned long))
    {
        char text[80] = {};
        (Ppp()->*get)(text, sizeof text);
        return text;
    }
    AUTHENTICATION_TYPE Auth()
    {
        AUTHENTICATION_TYPE type{};
        Ppp()->GetAuthenticationType(&type);
        return type;
    }
    void Fill(const char* user, const char* password, const char* central)
    {
        Replace(CPPPDlg::kUserName, user);
        Replace(CPPPDlg::kPassword, password);
        Replace(CPPPDlg::kCentral, central);
    }
};

TEST_F(PppTest, ALeasedLineMayGoWithoutAuthenticationButIsdnMayNot)
{
    // A serial line may leave all three fields empty, but once a user name is given it needs the
    // password (8066) and then the central name (8069). A BRI line must have a user name (8065)
    // and may omit the central one. The last row, equal user and central names, is refused with
    // 8122 yet expects CHAP_PAP: the authentication type is already stored when that refusal
    // comes.
    const struct {
        INTERFACE_TYPE kind;
        const char* user;
        const char* password;
        const char* central;
        UINT help;  // 0: accepted
        AUTHENTICATION_TYPE auth;
    } cases[] = {
        {INTERFACE_SERIAL, "", "", "", 0, AUTHENTICATION_UNKNOWN},
        {INTERFACE_BRI, "", "", "", 8065, AUTHENTICATION_UNKNOWN},
        {INTERFACE_SERIAL, "branch", "", "", 8066, AUTHENTICATION_UNKNOWN},
        {INTERFACE_SERIAL, "branch", "s3cret", "", 8069, AUTHENTICATION_UNKNOWN},
        {INTERFACE_SERIAL, "branch", "s3cret", "hub", 0, AUTHENTICATION_CHAP_PAP},
        {INTERFACE_BRI, "branch", "s3cret", "", 0, AUTHENTICATION_CHAP_PAP},
        {INTERFACE_SERIAL, "branch", "s3cret", "branch", 8122, AUTHENTICATION_CHAP_PAP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.central + " on " + std::to_string(c.kind));
        Prepare("United States", c.kind, LAYER_2_PPP);
        ASSERT_EQ(Open(kPppPage), S_OK);
        ASSERT_EQ(Current(), kPppPage);
        EXPECT_TRUE(Page()->GetDlgItem(CPPPDlg::kPassword)->GetStyle() & ES_PASSWORD);
        Fill(c.user, c.password, c.central);
        Next();
        EXPECT_EQ(Current(), c.help ? kPppPage : kEnd);
        if (c.help)
            EXPECT_EQ(Page()->ShownRtfID(), static_cast<int>(c.help));
        else
            EXPECT_EQ(Read(&CPPPNode::GetCHAPSecret), c.password);
        EXPECT_EQ(Auth(), c.auth);
        TearDown();
        SetUp();
    }
}

TEST_F(PppTest, TheCentralNameCannotBeTheRoutersOwnAndTheRouterKeepsItsName)
{
    Prepare("United States", INTERFACE_SERIAL, LAYER_2_PPP);
    RouterData().SetRouterName("Branch");
    ASSERT_EQ(Open(kPppPage), S_OK);
    // The central name differs from the user name "remote1", so the refusal for two equal names
    // (8122) cannot apply. Only the match with the router's own name is left to give 8123.
    Fill("remote1", "s3cret", "Branch");
    Next();
    EXPECT_EQ(Current(), kPppPage);
    EXPECT_EQ(Page()->ShownRtfID(), 8123);
    EXPECT_TRUE(Shown(CPPPDlg::kCentralIndicator));
    TearDown();
    SetUp();

    // An ISDN connection with a central router: the PPP user name is a name the router gives its
    // peer, not the router's own name, which stays what the user answered for it.
    for (const char* user : {"Office7", "user@isp.example"}) {
        SCOPED_TRACE(user);
        Prepare("United States", INTERFACE_BRI, LAYER_2_PPP);
        RouterData().SetRouterName("BranchA");
        ASSERT_EQ(Open(kPppPage), S_OK);
        Fill(user, "s3cret", "hq");
        Next();
        ASSERT_EQ(Current(), kEnd) << HelpText();
        char name[64] = {};
        RouterData().GetRouterName(name, sizeof name);
        EXPECT_STREQ(name, "BranchA");
        EXPECT_EQ(Read(&CPPPNode::GetUserName), user);
        // The page has one password field and fills two stored values from it: the PAP password
        // read here and the CHAP secret read in the test above.
        EXPECT_EQ(Read(&CPPPNode::GetPAPPassword), "s3cret");
        EXPECT_EQ(Read(&CPPPNode::GetCentralName), "hq");
        EXPECT_EQ(Auth(), AUTHENTICATION_CHAP_PAP);
        TearDown();
        SetUp();
    }
}

TEST_F(PppTest, ARefusedNameIsToldWithTheRuleItBroke)
{
    const struct {
        const char* user;
        const char* central;
        UINT help;
        int indicator;
        const char* rule;  // a piece of the help text that names the rule
    } cases[] = {
        {"john doe", "hq", 8063, CPPPDlg::kUserIndicator, "spaces"},
        {"john\"doe", "hq", 8063, CPPPDlg::kUserIndicator, "double quotes"},
        {"john|doe", "hq", 8063, CPPPDlg::kUserIndicator, "|"},
        {"branch", "hq.example", 8068, CPPPDlg::kCentralIndicator, "letters, digits and hyphens"},
        {"branch", "hq router", 8068, CPPPDlg::kCentralIndicator, "letters, digits and hyphens"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " / " + c.central);
        Prepare("United States", INTERFACE_SERIAL, LAYER_2_PPP);
        ASSERT_EQ(Open(kPppPage), S_OK);
        Fill(c.user, "s3cret", c.central);
        Next();
        EXPECT_EQ(Current(), kPppPage);
        EXPECT_EQ(Page()->ShownRtfID(), static_cast<int>(c.help));
        EXPECT_TRUE(Shown(c.indicator));
        EXPECT_NE(HelpText().find(c.rule), std::string::npos) << HelpText();
        TearDown();
        SetUp();
    }
}

// ISDN connections give one user name, and the refusal says so; a leased line gives its own.
TEST_F(PppTest, IsdnConnectionsShareTheirUserNameALeasedLineHasItsOwn)
{
    for (const INTERFACE_TYPE kind : {INTERFACE_BRI, INTERFACE_SERIAL}) {
        SCOPED_TRACE(kind);
        Prepare("United States", kind, LAYER_2_PPP);
        CInterface* other = nullptr;
        ASSERT_EQ(RouterData().AddInterface(INTERFACE_BRI, &other), S_OK);
        other->SetInterfaceNumber(1);
        CLayer2Node* dialer = nullptr;
        ASSERT_EQ(other->AddLayer2Node(LAYER_2_PPP, &dialer), S_OK);
        auto* ppp = dynamic_cast<CPPPNode*>(dialer);
        ASSERT_NE(ppp, nullptr);
        ppp->SetUserName("site1");
        // The central names "hq" and "branch" differ, and so do the user names site1 and site2.
        // With kind BRI the second user name is refused with 8121, because both connections are
        // ISDN; with a serial line the same answers pass.
        ppp->SetCentralName("hq");
        ASSERT_EQ(Open(kPppPage), S_OK);
        Fill("site2", "s3cret", "branch");
        Next();
        if (kind == INTERFACE_BRI) {
            EXPECT_EQ(Current(), kPppPage);
            EXPECT_EQ(Page()->ShownRtfID(), 8121);
            EXPECT_TRUE(Shown(CPPPDlg::kUserIndicator));
            EXPECT_NE(HelpText().find("ISDN"), std::string::npos) << HelpText();
        } else {
            EXPECT_EQ(Current(), kEnd) << HelpText();
        }
        TearDown();
        SetUp();
    }
}

TEST_F(PppTest, TheFailedPppResultMarksNameAndPassword)
{
    Prepare("United States", INTERFACE_BRI, LAYER_2_PPP);
    // The stored name and secret fill the page, so Next passes without typing. The central name
    // stays empty, which an ISDN line allows.
    Ppp()->SetUserName("branch");
    Ppp()->SetCHAPSecret("s3cret");
    ASSERT_EQ(Open(kPppPage), S_OK);
    EXPECT_EQ(Text(CPPPDlg::kUserName), "branch");
    Next();
    ASSERT_EQ(Current(), kEnd);
    EXPECT_EQ(Claim(kPppPage, MT_TEST_PPP_FAILED), 0);
    Back();
    ASSERT_EQ(Current(), kPppPage);
    EXPECT_EQ(Page()->ShownRtfID(), 5030);
    EXPECT_TRUE(Shown(CPPPDlg::kUserIndicator));
    EXPECT_TRUE(Shown(CPPPDlg::kPasswordIndicator));
}

TEST_F(PppTest, ThePageAppliesOnlyToPppConnections)
{
    Prepare("United States", INTERFACE_SERIAL, LAYER_2_HDLC);
    // Open succeeds even though the page does not apply. The wizard passes over it, which shows
    // only in the current state being kEnd.
    ASSERT_EQ(Open(kPppPage), S_OK);
    EXPECT_EQ(Current(), kEnd);
}

}  // namespace
