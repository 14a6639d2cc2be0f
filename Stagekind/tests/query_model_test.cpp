// The router model query in the real host: the models of "ModelDB.txt", the options they allow,
// and the router data built from the choice.
#include "Devstore/GUISetting.h"
#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/RtrInfo.h"
#include "Stagekind/QueryModelState.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardNavBar.h"
#include "Window/Controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the model query page inside the wizard and follows a choice from the text of "ModelDB.txt"
// to the interfaces, services and card setting in the router data. Open writes the database and
// creates a file-target router, and has to come before Start because the page reads the database
// on entry. The tests then pick entries and press the wizard's buttons as a user would, and read
// the outcome back from the router data. The suite at the end takes each line of the shipped
// database along the same path.
class QueryModelTest : public page_test::PageTest {
protected:
    // A file target for the package's router, with the model database beside it.
    void Open(const std::string& database)
    {
        UsePlugin("Stagekind");
        UsePackage(page_test::Family::Wren);
        std::ofstream("ModelDB.txt") << database;
        RTR_INFO info;
        std::strcpy(info.szRouterName, "Branch");
        info.dwTargetKind = RTR_TARGET_FILE;
        info.strFileName = "branch.qorv";
        info.dwConnectionType = CONNECTION_C_FILE;
        info.pPackage = Package();
        ASSERT_EQ(Model().NewRouter(&info, FALSE), S_OK);
        // Clears the model so that the page opens without an earlier choice. A test that wants the
        // page to open on a given model sets it after Open and before Start.
        RouterData().SetRouterModel("");
    }
    std::vector<std::string> Items(int id)
    {
        std::vector<std::string> out;
        auto* combo = static_cast<CComboBox*>(Page()->GetDlgItem(id));
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            out.push_back(text.Str());
        }
        return out;
    }
    bool Checked(int id) { return Page()->IsDlgButtonChecked(id) != 0; }
    std::string Selected(int id)
    {
        auto* combo = static_cast<CComboBox*>(Page()->GetDlgItem(id));
        CString text;
        // The selection index is negative when nothing is selected; the result is then an empty
        // string.
        if (combo->GetCurSel() >= 0)
            combo->GetLBText(combo->GetCurSel(), text);
        return text.Str();
    }
    // Picks by text, so tests do not depend on positions in the list. A failed ASSERT leaves only
    // this helper, not the test that called it.
    void Pick(int id, const std::string& entry)
    {
        auto* combo = static_cast<CComboBox*>(Page()->GetDlgItem(id));
        const int at = combo->FindStringExact(-1, entry.c_str());
        ASSERT_GE(at, 0) << entry;
        ASSERT_TRUE(User().Select(id, at)) << entry;
        Settle();
    }
    // Gives an empty string both when the setting is absent and when it is empty. A user who chose
    // to go without a card is told apart by the value "none".
    std::string Card()
    {
        CGUISetting* card = nullptr;
        char value[32] = {};
        if (SUCCEEDED(RouterData().GetGUISetting("InstalledInterfaceCard", &card)) && card)
            card->GetValue(value, sizeof value);
        return value;
    }
    // Does not check that the page changed: a refused page stays current, so callers compare
    // Current() afterwards.
    void Next()
    {
        User().Click(CWizardNavBar::kNext);
        Settle();
    }
    void Back()
    {
        User().Click(CWizardNavBar::kBack);
        Settle();
    }
    bool Enabled(int id) { return Page()->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    // Keeps the order of the router data, so comparisons also check that Ethernets come first,
    // then the built-in interface, then the cards.
    std::vector<std::pair<INTERFACE_TYPE, int>> Interfaces()
    {
        std::vector<std::pair<INTERFACE_TYPE, int>> out;
        int n = 0;
        RouterData().GetNumberOfInterfaces(&n);
        for (int i = 0; i < n; ++i) {
            CInterface* itf = nullptr;
            RouterData().GetInterface(i, &itf);
            INTERFACE_TYPE type = INTERFACE_UNKNOWN;
            int number = -1;
            itf->GetType(&type);
            itf->GetInterfaceNumber(&number);
            out.emplace_back(type, number);
        }
        return out;
    }
};

// WN-H is a template-only model and must not show up in the list. WN-C has the same kind built in
// and as a card, which tests the numbering.
constexpr const char* kDatabase = "WN-B,x,firewall,NAT,no,IPX,DHCP,no,no,none,1,1,ISDN BRI,Serial\n"
                                  "WN-H,x,no,no,no,no,no,no,no,none,1,0\n"
                                  "WN-C,x,no,no,PAT,no,no,no,no,ISDN BRI,1,1,ISDN BRI\n";

TEST_F(QueryModelTest, TheModelsOptionsAndTheRouterDataBuiltFromThem)
{
    Open(kDatabase);
    ASSERT_EQ(Start("SetupType\\QueryModel"), S_OK);
    ASSERT_EQ(Current(), "SetupType\\QueryModel");
    // Template-only models are never offered.
    EXPECT_EQ(Items(CQueryModelDlg::kModel), (std::vector<std::string>{"WN-B", "WN-C"}));
    // The model's cards, and going without one.
    EXPECT_EQ(Items(CQueryModelDlg::kCard), (std::vector<std::string>{"ISDN BRI", "Serial", "(No card)"}));
    EXPECT_TRUE(Enabled(CQueryModelDlg::kFirewall));
    EXPECT_TRUE(Enabled(CQueryModelDlg::kNAT));
    EXPECT_FALSE(Enabled(CQueryModelDlg::kPAT));
    // NAT checked: PAT checked and held; cleared: both free.
    User().Click(CQueryModelDlg::kNAT);
    EXPECT_TRUE(Checked(CQueryModelDlg::kPAT));
    EXPECT_FALSE(Enabled(CQueryModelDlg::kPAT));
    User().Click(CQueryModelDlg::kNAT);
    EXPECT_FALSE(Checked(CQueryModelDlg::kPAT));
    EXPECT_TRUE(Enabled(CQueryModelDlg::kPAT));
    // Leaves the firewall checked and NAT cleared, the two states looked for in the router data
    // below.
    User().Click(CQueryModelDlg::kFirewall);

    User().Click(CWizardNavBar::kNext);
    Settle();
    EXPECT_EQ(Current(), "PageHarness\\End");
    // No card was picked, so the first in the list, ISDN BRI, is used. WN-B has nothing built in,
    // so the card's interface is number 0.
    EXPECT_EQ(Interfaces(), (std::vector<std::pair<INTERFACE_TYPE, int>>{{INTERFACE_ETHERNET, 0}, {INTERFACE_BRI, 0}}));
    char model[16] = {};
    RouterData().GetRouterModel(model, sizeof model);
    EXPECT_STREQ(model, "WN-B");
    CGUISetting* card = nullptr;
    ASSERT_EQ(RouterData().GetGUISetting("InstalledInterfaceCard", &card), S_OK);
    ASSERT_NE(card, nullptr);
    char value[32] = {};
    card->GetValue(value, sizeof value);
    EXPECT_STREQ(value, "ISDN BRI");
    int supported = 0;
    RouterData().GetServiceSupported(SERVICE_FIREWALL, &supported);
    EXPECT_EQ(supported, 1);
    RouterData().GetServiceSupported(SERVICE_NAT, &supported);
    EXPECT_EQ(supported, 0);
    int lines = 0;
    RouterData().GetNumberOfLines(&lines);
    EXPECT_GT(lines, 0);
}

TEST_F(QueryModelTest, ABuiltInInterfaceAndTheSameCardNumberOnAndNothingChangedRebuildsNothing)
{
    Open(kDatabase);
    // With the model already in the router data, the page opens on WN-C rather than on the first
    // model of the list.
    RouterData().SetRouterModel("WN-C");
    ASSERT_EQ(Start("SetupType\\QueryModel"), S_OK);
    ASSERT_EQ(Current(), "SetupType\\QueryModel");
    ITLState* state = State("SetupType\\QueryModel");
    ITLState* next = nullptr;
    // The state is called directly, without the buttons, so that the same page can be left,
    // entered backward and left again with nothing changed between.
    ASSERT_EQ(state->ExitState(TRANSITION_FORWARD, &next), S_OK);
    // The built-in ISDN BRI takes number 0 and the card in the slot goes on with 1.
    EXPECT_EQ(Interfaces(), (std::vector<std::pair<INTERFACE_TYPE, int>>{
                                {INTERFACE_ETHERNET, 0}, {INTERFACE_BRI, 0}, {INTERFACE_BRI, 1}}));
    // The pointer serves as the mark of a rebuild: a build replaces the interfaces, so finding the
    // same object after the second exit shows that none took place.
    CInterface* first = nullptr;
    RouterData().GetInterface(0, &first);
    ASSERT_EQ(state->EnterState(TRANSITION_BACKWARD, &next), S_OK);
    ASSERT_EQ(state->ExitState(TRANSITION_FORWARD, &next), S_OK);
    CInterface* again = nullptr;
    RouterData().GetInterface(0, &again);
    EXPECT_EQ(again, first);
}

// Entered on data that has NAT (a resumed setup, a page gone back to): PAT is held with it.
TEST_F(QueryModelTest, TheOptionsShownFromTheDataHoldPATWithNAT)
{
    Open("WN-D,x,firewall,NAT,PAT,no,no,no,no,none,1,0\n");
    RouterData().SetRouterModel("WN-D");
    // Both services are put into the data before Start, as an earlier pass would have left them.
    // The page must then hold PAT from what it reads, with no click on NAT.
    RouterData().AddSupportedService(SERVICE_NAT);
    RouterData().AddSupportedService(SERVICE_PAT);
    ASSERT_EQ(Start("SetupType\\QueryModel"), S_OK);
    ASSERT_EQ(Current(), "SetupType\\QueryModel");
    EXPECT_TRUE(Checked(CQueryModelDlg::kNAT));
    EXPECT_TRUE(Checked(CQueryModelDlg::kPAT));
    EXPECT_FALSE(Enabled(CQueryModelDlg::kPAT));
    User().Click(CQueryModelDlg::kNAT);
    EXPECT_TRUE(Enabled(CQueryModelDlg::kPAT));
}

TEST_F(QueryModelTest, AMalformedDatabaseIsRefusedOnEntry)
{
    // Only three fields, where a listed model needs twelve, up to the slot count.
    Open("WN-B,x,no\n");
    // The wizard does not pass over a page that cannot open: its start fails.
    ASSERT_EQ(Start("SetupType\\QueryModel"), E_FAIL);
    ITLState* next = nullptr;
    // Entering the state directly gives the same refusal, so the error comes from the page's own
    // state and not just from the wizard's start.
    EXPECT_EQ(State("SetupType\\QueryModel")->EnterState(TRANSITION_FORWARD, &next), E_FAIL);
}

// A model without a card slot moves on and stores no card; after a model with slots and then one
// without, the page still opens on the data (a resumed wizard shows it again).
TEST_F(QueryModelTest, AModelWithoutCardSlotsMovesOnAndKeepsNoCard)
{
    // WN-C has one slot with two cards to choose from. WN-B has no slot but a built-in 56k
    // DSU/CSU, so it still gets an interface besides its Ethernet.
    Open("WN-C,x,no,no,PAT,no,no,no,no,ISDN BRI,1,1,ISDN BRI,Serial\n"
         "WN-B,x,firewall,NAT,no,IPX,DHCP,no,no,56k DSU/CSU,1,0\n");
    ASSERT_EQ(Start("SetupType\\QueryModel"), S_OK);
    ASSERT_EQ(Current(), "SetupType\\QueryModel");
    ASSERT_EQ(Selected(CQueryModelDlg::kCard), "ISDN BRI");
    Next();
    ASSERT_EQ(Current(), "PageHarness\\End");
    EXPECT_EQ(Card(), "ISDN BRI");

    Back();
    ASSERT_EQ(Current(), "SetupType\\QueryModel");
    Pick(CQueryModelDlg::kModel, "WN-B");
    EXPECT_FALSE(Enabled(CQueryModelDlg::kCard));
    // The list is quite empty for a model without slots; not even "(No card)" is offered.
    EXPECT_TRUE(Items(CQueryModelDlg::kCard).empty());
    Next();
    ASSERT_EQ(Current(), "PageHarness\\End") << HelpText();
    // The ISDN BRI interfaces of the first choice are gone: the second build replaces them rather
    // than adding to them.
    EXPECT_EQ(Interfaces(),
              (std::vector<std::pair<INTERFACE_TYPE, int>>{{INTERFACE_ETHERNET, 0}, {INTERFACE_CSUDSU, 0}}));
    char model[16] = {};
    RouterData().GetRouterModel(model, sizeof model);
    EXPECT_STREQ(model, "WN-B");
    EXPECT_EQ(Card(), "");

    // Data that still names a card for the slotless model (as an earlier run stored it) opens the
    // page on that model all the same.
    CGUISetting* stale = nullptr;
    // Puts back a card name that the last exit had removed, to give data in which model and card
    // do not agree.
    ASSERT_EQ(RouterData().AddGUISetting("InstalledInterfaceCard", &stale), S_OK);
    ASSERT_EQ(stale->SetValue("ISDN BRI"), S_OK);
    Back();
    ASSERT_EQ(Current(), "SetupType\\QueryModel");
    EXPECT_EQ(Selected(CQueryModelDlg::kModel), "WN-B");
    Next();
    EXPECT_EQ(Current(), "PageHarness\\End");
    // Leaving the page again clears the stale card, even though the model is the same as before.
    EXPECT_EQ(Card(), "");
}

// The card is optional: a model with slots may be set up without one, and the choice is kept.
TEST_F(QueryModelTest, AModelWithSlotsMayGoWithoutACard)
{
    Open("WN-C,x,no,no,PAT,no,no,no,no,ISDN BRI,1,1,ISDN BRI,Serial\n");
    ASSERT_EQ(Start("SetupType\\QueryModel"), S_OK);
    ASSERT_EQ(Current(), "SetupType\\QueryModel");
    const std::string none = "(No card)";
    EXPECT_EQ(Items(CQueryModelDlg::kCard), (std::vector<std::string>{"ISDN BRI", "Serial", none}));
    Pick(CQueryModelDlg::kCard, none);
    Next();
    ASSERT_EQ(Current(), "PageHarness\\End") << HelpText();
    // The one ISDN BRI here is the built-in one; the empty slot adds nothing.
    EXPECT_EQ(Interfaces(), (std::vector<std::pair<INTERFACE_TYPE, int>>{{INTERFACE_ETHERNET, 0}, {INTERFACE_BRI, 0}}));
    // "none" is stored rather than an empty value, which is what a model without slots leaves.
    // This lets the page show "(No card)" again on the way back.
    EXPECT_EQ(Card(), "none");
    Back();
    EXPECT_EQ(Selected(CQueryModelDlg::kCard), none);
}

// The shipped model database: every model, from the whole file and alone in a one-line file, goes
// through the page with its first card and gives the interfaces its line names.
struct ShippedModel {
    std::string line;
    // True when the test's database holds just this line, false when it is the whole shipped file.
    bool alone;
};

// Called while the tests are being registered, before any fixture exists, so it reads straight
// from the program's folder. Each line that is not empty gives two cases. A file that cannot be
// opened gives none.
std::vector<ShippedModel> ShippedModels()
{
    std::vector<ShippedModel> out;
    std::ifstream file(std::string(TRELLAN_BIN_DIR) + "/ModelDB.txt");
    for (std::string line; std::getline(file, line);)
        if (!line.empty())
            for (bool alone : {false, true})
                out.push_back({line, alone});
    return out;
}

// Keeps empty fields in the middle of a line, where the database reader drops them, so the field
// numbers agree only for lines without empty fields.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        out.push_back(field);
    return out;
}

class ShippedModelTest : public QueryModelTest, public ::testing::WithParamInterface<ShippedModel> {};

TEST_P(ShippedModelTest, TheModelGetsTheInterfacesOfItsLine)
{
    const ShippedModel& m = GetParam();
    const std::vector<std::string> f = Fields(m.line);
    // Fields 0 to 11 are read below without further checks; field 12, the first card, is read only
    // if there is a slot.
    ASSERT_GE(f.size(), 12u) << m.line;
    // The interface kinds of the card names, with the command keyword that numbers them.
    const struct {
        const char* name;
        INTERFACE_TYPE type;
        const char* keyword;
    } kinds[] = {{"ISDN BRI", INTERFACE_BRI, "bri"},           {"Serial", INTERFACE_SERIAL, "serial"},
                 {"56k DSU/CSU", INTERFACE_CSUDSU, "serial"}, {"T1 DSU/CSU", INTERFACE_T1, "serial"},
                 {"ISDN BRI (Leased)", INTERFACE_BRI_LEASED, "bri"}};
    // Worked out from the line's text alone, without CModelDB, so that a mistake in the reader
    // cannot hide itself in the expected result.
    std::vector<std::pair<INTERFACE_TYPE, int>> expected;
    std::vector<std::string> keywords;
    auto add = [&](const std::string& name) {
        for (const auto& k : kinds)
            if (name == k.name) {
                // Kinds that share a keyword share one run of numbers. A built-in Serial followed
                // by a T1 DSU/CSU card gives serial 0 and T1 1, because both count as "serial".
                const auto before = std::count(keywords.begin(), keywords.end(), k.keyword);
                expected.emplace_back(k.type, static_cast<int>(before));
                keywords.push_back(k.keyword);
                return;
            }
        ADD_FAILURE() << "no interface kind " << name;
    };
    // Ethernets, built-in interface and cards are added in the order the build makes them, since
    // the comparison below is by position.
    for (int i = 0; i < std::stoi(f[10]); ++i)
        expected.emplace_back(INTERFACE_ETHERNET, i);
    if (f[9] != "none")
        add(f[9]);
    // Every slot gets the same card: with 2 slots and Serial as field 12, two serial interfaces
    // are expected.
    for (int i = 0; i < std::stoi(f[11]); ++i)
        add(f[12]);  // the first card, chosen unless the user picks another

    UsePlugin("Stagekind");
    // The package has to fit the model's family, because the page offers only models that belong
    // to the package.
    UsePackage(f[0].rfind("HN-", 0) == 0 ? page_test::Family::Heron : page_test::Family::Wren);
    const std::string shipped = hub_test::ReadFile(std::string(TRELLAN_BIN_DIR) + "/ModelDB.txt");
    std::ofstream("ModelDB.txt") << (m.alone ? m.line + "\n" : shipped);
    RTR_INFO info;
    std::strcpy(info.szRouterName, "Branch");
    info.dwTargetKind = RTR_TARGET_FILE;
    info.strFileName = "branch.qorv";
    info.dwConnectionType = CONNECTION_C_FILE;
    info.pPackage = Package();
    ASSERT_EQ(Model().NewRouter(&info, FALSE), S_OK);
    RouterData().SetRouterModel("");
    ASSERT_EQ(Start("SetupType\\QueryModel"), S_OK);
    ASSERT_EQ(Current(), "SetupType\\QueryModel");
    // Picked by name because in the whole file the model is usually not the first one offered.
    Pick(CQueryModelDlg::kModel, f[0]);
    Next();
    ASSERT_EQ(Current(), "PageHarness\\End") << HelpText();
    EXPECT_EQ(Interfaces(), expected);
    char model[16] = {};
    RouterData().GetRouterModel(model, sizeof model);
    // The std::string on the right makes this compare the text, not the address of the array.
    EXPECT_EQ(model, f[0]);
}

INSTANTIATE_TEST_SUITE_P(ShippedDatabase, ShippedModelTest, ::testing::ValuesIn(ShippedModels()),
                         [](const ::testing::TestParamInfo<ShippedModel>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique. The dash is therefore replaced and the ending tells the
                             // two cases of a line apart: WN-A gives WN_A_Alone and
                             // WN_A_InTheFile.
                             std::string name = Fields(info.param.line)[0];
                             name += info.param.alone ? "_Alone" : "_InTheFile";
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
