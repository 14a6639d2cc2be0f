// The router security page in the real host and frame, headless, with each package.
#include "Devstore/Interface.h"
#include "Devstore/Line.h"
#include "Devstore/PPPNode.h"
#include "Devstore/routerdata.h"
#include "Stageextras/RouterSecurityDlg.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/ResourceText.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using page_test::Family;

constexpr const char* kPage = "SetupMisc\\RouterSecurity";

class RouterSecurityTest : public page_test::PageTest {
protected:
    // Puts known values into the router data before starting the page, because the tests compare
    // both the fields and the stored values with them. It returns void since the ASSERT macros
    // need a void function.
    void Open(Family family = Family::Wren)
    {
        UsePlugin("Stageextras");
        UsePackage(family);
        RouterData().SetRouterName("Branch-1");
        RouterData().SetPassword("Secret1");
        RouterData().SetEnablePassword("Enable1");
        ASSERT_EQ(Start(kPage), S_OK);
        ASSERT_EQ(Current(), kPage);
        ASSERT_NE(Page(), nullptr);
    }
    std::string Text(int id)
    {
        CString text;
        Page()->GetDlgItem(id)->GetWindowText(text);
        return text.Str();
    }
    bool Shown(int id) { return Page()->GetDlgItem(id)->IsWindowVisible() != FALSE; }
    // Takes the getter as a member pointer so that one helper reads the name and both passwords.
    // The buffer starts zeroed, so a getter that writes nothing yields an empty string.
    std::string Stored(HRESULT (CRouterData::*get)(char*, unsigned long))
    {
        char text[129] = {};
        (RouterData().*get)(text, sizeof text);
        return text;
    }
    void Next() { User().Click(CWizardNavBar::kNext); }
    // A BRI interface with these connections (a PPP connection's central name; "" none; "-" an
    // HDLC connection).
    void AddBri(std::initializer_list<const char*> connections)
    {
        // Must run before Start, so that the connections exist when the page is entered.
        CInterface* bri = nullptr;
        ASSERT_EQ(RouterData().AddInterface(INTERFACE_BRI, &bri), S_OK);
        for (const char* central : connections) {
            CLayer2Node* node = nullptr;
            // Converted to std::string because comparing the two char pointers would compare their
            // addresses and not their text.
            const bool ppp = std::string(central) != "-";
            ASSERT_EQ(bri->AddLayer2Node(ppp ? LAYER_2_PPP : LAYER_2_HDLC, &node), S_OK);
            // Only a PPP node takes a central name. An empty name skips the call, which leaves the
            // node unnamed, the state that the lock test tells apart from a named one.
            if (ppp && *central) {
                ASSERT_EQ(dynamic_cast<CPPPNode*>(node)->SetCentralName(central), S_OK);
            }
        }
    }
};

// The two tips differ only in the final full stop, which is enough to show that resource 5501
// comes from the package in use. Each pass ends with TearDown and SetUp, so the second package
// starts with its own host and router data.
TEST_F(RouterSecurityTest, ThePageShowsTheRoutersValuesItsFamilysTextsAndItsHelpFromThePackage)
{
    const struct {
        Family family;
        const char* intro;
        const char* tip;
    } cases[] = {
        {Family::Wren, "Enter the router name", "Router's name."},
        {Family::Heron, "Enter the router name", "Router's name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip);
        Open(c.family);
        EXPECT_EQ(Page()->GetDlgCtrlID(), 0);  // a page, not a control
        EXPECT_EQ(Text(CRouterSecurityDlg::kRouterName), "Branch-1");
        EXPECT_EQ(Text(CRouterSecurityDlg::kPassword), "Secret1");
        EXPECT_EQ(Text(CRouterSecurityDlg::kEnablePassword), "Enable1");
        for (int id : {CRouterSecurityDlg::kPassword, CRouterSecurityDlg::kEnablePassword})
            EXPECT_TRUE(Page()->GetDlgItem(id)->GetStyle() & ES_PASSWORD) << id;
        // The indicators are the shared one, hidden until a field is marked.
        for (int id : {CRouterSecurityDlg::kNameIndicator, CRouterSecurityDlg::kPasswordIndicator,
                       CRouterSecurityDlg::kEnableIndicator})
            EXPECT_FALSE(Shown(id)) << id;
        CString caption;
        Frame()->GetWindowText(caption);
        EXPECT_NE(caption.Str().find("Router Security"), std::string::npos) << caption.Str();
        EXPECT_EQ(Page()->ShownRtfID(), 8510);
        // rfind with position 0 matches only at the start, so this is a prefix test: the help must
        // begin with the title, whatever follows.
        EXPECT_EQ(HelpText().rfind("Router Security", 0), 0u) << HelpText();
        EXPECT_EQ(widgetry::LoadText(5501).Str(), c.tip);
        bool introFound = false;
        // The intro is looked up by its text and not by a control id: all children of the page are
        // walked, and one whose text begins with the intro is enough.
        for (CWnd* child = Page()->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
            CString text;
            child->GetWindowText(text);
            introFound = introFound || text.Str().rfind(c.intro, 0) == 0;
        }
        EXPECT_TRUE(introFound) << c.intro;
        TearDown();
        SetUp();
    }
}

// Each row spoils one more step of the checks. The first has an empty name and a bad password, yet
// the name is marked, which proves the order; from the fourth row on the name is valid and the
// passwords are reached. The page stays open between rows, so each refusal also has to replace the
// help and focus of the one before.
TEST_F(RouterSecurityTest, ChecksRunInOrderAndTheFirstRefusalMarksItsFieldWithItsHelpAndStoresNothing)
{
    const struct {
        const char* name;
        const char* password;
        const char* enable;
        int field, indicator;
        UINT help;
    } cases[] = {
        {"", "a|b", "", CRouterSecurityDlg::kRouterName, CRouterSecurityDlg::kNameIndicator, 8514},
        {"a*b", "", "", CRouterSecurityDlg::kRouterName, CRouterSecurityDlg::kNameIndicator, 8515},
        {"Main Office", "Good1", "Good2", CRouterSecurityDlg::kRouterName, CRouterSecurityDlg::kNameIndicator, 8515},
        {"Hub", "", "", CRouterSecurityDlg::kPassword, CRouterSecurityDlg::kPasswordIndicator, 8516},
        {"Hub", "pass|word", "", CRouterSecurityDlg::kPassword, CRouterSecurityDlg::kPasswordIndicator, 8517},
        {"Hub", "1bad", "", CRouterSecurityDlg::kPassword, CRouterSecurityDlg::kPasswordIndicator, 8517},
        {"Hub", "Good1", "", CRouterSecurityDlg::kEnablePassword, CRouterSecurityDlg::kEnableIndicator, 8518},
        {"Hub", "Good1", "en|able", CRouterSecurityDlg::kEnablePassword, CRouterSecurityDlg::kEnableIndicator, 8519},
    };
    // The administrator's setting that refuses passwords starting with a digit.
    hub_test::WriteFile(Cwd("trellan.ini"), "[TrellanAdmin]\nAllowLeadingNumeric=0\n");
    Open();
    auto* page = static_cast<CRouterSecurityDlg*>(Page());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.help);
        Replace(CRouterSecurityDlg::kRouterName, c.name);
        Replace(CRouterSecurityDlg::kPassword, c.password);
        Replace(CRouterSecurityDlg::kEnablePassword, c.enable);
        Next();
        EXPECT_EQ(Current(), kPage);
        EXPECT_EQ(page->ShownRtfID(), static_cast<int>(c.help));
        EXPECT_EQ(page->HelpPane().GetBackgroundColor(), CWizardTopic::m_RTF_ErrorColor);
        EXPECT_TRUE(Shown(c.indicator));
        EXPECT_EQ(::GetFocus(), page->GetDlgItem(c.field)->m_hWnd);
        // These are still the values from Open. In the row "Hub", "Good1", "" two fields are valid
        // and only the third is refused, so the page has to finish all its checks before it stores
        // the first value.
        EXPECT_EQ(Stored(&CRouterData::GetRouterName), "Branch-1");
        EXPECT_EQ(Stored(&CRouterData::GetPassword), "Secret1");
        EXPECT_EQ(Stored(&CRouterData::GetEnablePassword), "Enable1");
    }
}

TEST_F(RouterSecurityTest, TheFieldsTakeNoMoreThanTheRouterAccepts)
{
    Open();
    const struct {
        int id;
        size_t limit;
    } fields[] = {{CRouterSecurityDlg::kRouterName, 29},
                  {CRouterSecurityDlg::kPassword, 25},
                  {CRouterSecurityDlg::kEnablePassword, 25}};
    // Forty characters exceed every limit, so what remains in the field is its limit: 29 for the
    // name and 25 for each password.
    for (const auto& f : fields) {
        Replace(f.id, std::string(40, 'a'));
        EXPECT_EQ(Text(f.id), std::string(f.limit, 'a')) << f.id;
    }
}

TEST_F(RouterSecurityTest, AcceptedValuesAreStoredAndTheTerminalLinesLogInWithLocalAccounts)
{
    Open();
    Replace(CRouterSecurityDlg::kRouterName, "Hub-2");
    Replace(CRouterSecurityDlg::kPassword, "Telnet9");
    Replace(CRouterSecurityDlg::kEnablePassword, "Change9");
    Next();
    // The harness page that follows is reached only when the page lets go, so the stored values
    // below are read after a completed exit.
    EXPECT_EQ(Current(), "PageHarness\\End");
    EXPECT_EQ(Stored(&CRouterData::GetRouterName), "Hub-2");
    EXPECT_EQ(Stored(&CRouterData::GetPassword), "Telnet9");
    EXPECT_EQ(Stored(&CRouterData::GetEnablePassword), "Change9");
    CLine* vty = nullptr;
    ASSERT_EQ(RouterData().GetLine(&vty, LINE_VTY), S_OK);
    ASSERT_NE(vty, nullptr);
    // Starts at 0, so the 3 expected below has to come from the line and cannot be left over from
    // the initial value.
    int login = 0;
    EXPECT_EQ(vty->GetLoginType(&login), S_OK);
    EXPECT_EQ(login, 3);
}

// Unlike the refusals above, this one comes after storing: the page stays with help 8528, but the
// router data already holds the new name. The setup is written out instead of calling Open,
// because the BRI connection has to be added before the page starts.
TEST_F(RouterSecurityTest, ACentralNameEqualToTheRouterNameIsStoredAndThePageStays)
{
    UsePlugin("Stageextras");
    UsePackage(Family::Wren);
    AddBri({"Hub"});
    RouterData().SetPassword("Secret1");
    RouterData().SetEnablePassword("Enable1");
    ASSERT_EQ(Start(kPage), S_OK);
    Replace(CRouterSecurityDlg::kRouterName, "Hub");
    Next();
    EXPECT_EQ(Current(), kPage);
    EXPECT_EQ(Page()->ShownRtfID(), 8528);
    EXPECT_TRUE(Shown(CRouterSecurityDlg::kNameIndicator));
    EXPECT_EQ(Stored(&CRouterData::GetRouterName), "Hub");
}

// The lock needs both conditions. One named connection is too few, and two unnamed ones do not
// count as named, so both leave the field editable. An HDLC connection has no central name but
// still counts towards the two, so "Central" with "-" locks it.
TEST_F(RouterSecurityTest, TheRouterNameIsLockedByTwoBriConnectionsOneOfThemANamedPppConnection)
{
    const struct {
        const char* name;
        std::initializer_list<const char*> connections;
        bool bri, editable;
    } cases[] = {
        {"no BRI interface", {}, false, true},
        {"one named PPP connection", {"Central"}, true, true},
        {"two PPP connections, one named", {"", "Central"}, true, false},
        {"a named PPP and an HDLC connection", {"Central", "-"}, true, false},
        {"two PPP connections, none named", {"", ""}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UsePlugin("Stageextras");
        UsePackage(Family::Heron);
        // An empty list would still make AddBri create an interface, so the case without BRI has
        // to skip the call.
        if (c.bri)
            AddBri(c.connections);
        ASSERT_EQ(Start(kPage), S_OK);
        // IsWindowEnabled returns a BOOL; comparing it with FALSE gives a bool that can be matched
        // with the expected one.
        EXPECT_EQ(Page()->GetDlgItem(CRouterSecurityDlg::kRouterName)->IsWindowEnabled() != FALSE, c.editable);
        TearDown();
        SetUp();
    }
}

}  // namespace
