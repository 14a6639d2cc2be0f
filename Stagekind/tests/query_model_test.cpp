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

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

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
    bool Enabled(int id) { return Page()->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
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
    EXPECT_EQ(Items(CQueryModelDlg::kCard), (std::vector<std::string>{"ISDN BRI", "Serial"}));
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
    User().Click(CQueryModelDlg::kFirewall);

    User().Click(CWizardNavBar::kNext);
    Settle();
    EXPECT_EQ(Current(), "PageHarness\\End");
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
    RouterData().SetRouterModel("WN-C");
    ASSERT_EQ(Start("SetupType\\QueryModel"), S_OK);
    ASSERT_EQ(Current(), "SetupType\\QueryModel");
    ITLState* state = State("SetupType\\QueryModel");
    ITLState* next = nullptr;
    ASSERT_EQ(state->ExitState(TRANSITION_FORWARD, &next), S_OK);
    EXPECT_EQ(Interfaces(), (std::vector<std::pair<INTERFACE_TYPE, int>>{
                                {INTERFACE_ETHERNET, 0}, {INTERFACE_BRI, 0}, {INTERFACE_BRI, 1}}));
    CInterface* first = nullptr;
    RouterData().GetInterface(0, &first);
    ASSERT_EQ(state->EnterState(TRANSITION_BACKWARD, &next), S_OK);
    ASSERT_EQ(state->ExitState(TRANSITION_FORWARD, &next), S_OK);
    CInterface* again = nullptr;
    RouterData().GetInterface(0, &again);
    EXPECT_EQ(again, first);
}

TEST_F(QueryModelTest, AMalformedDatabaseIsRefusedOnEntry)
{
    Open("WN-B,x,no\n");
    // The wizard does not pass over a page that cannot open: its start fails.
    ASSERT_EQ(Start("SetupType\\QueryModel"), E_FAIL);
    ITLState* next = nullptr;
    EXPECT_EQ(State("SetupType\\QueryModel")->EnterState(TRANSITION_FORWARD, &next), E_FAIL);
}

}  // namespace
