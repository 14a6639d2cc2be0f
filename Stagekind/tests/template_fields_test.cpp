// A configuration template chosen on the setup-type page, in the real host and the setup-type
// folder: its fields are asked on their own page, checked, and the configuration the apply step
// sends ("Template.out") is made from them; nothing is reported made that was not written.
#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/TemplateFileParser.h"
#include "Platform/Registry.h"
#include "Stagekind/SetupFileName.h"
#include "Stagekind/TemplateFieldsState.h"
#include "Stagekind/TypeOfSetupState.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardNavBar.h"
#include "Wizcore/StateTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr const char* kFolder = "SetupType\\SetupTypeSS";
constexpr const char* kType = "SetupType\\TypeOfSetup";
constexpr const char* kFields = "SetupTFile\\TFileD";
constexpr const char* kEnd = "PageHarness\\End";

// Three fields, the router name named twice.
constexpr const char* kTemplate =
    "! Branch office, Kolvex Trellan Template\r\n"
    "hostname <Host,\"Router name\",String,\"General\">\r\n"
    "interface ethernet 0\r\n"
    " ip address <Lan,\"LAN address\",IPAddress,\"LAN\"> 255.255.255.0\r\n"
    "ip route 0.0.0.0 0.0.0.0 <Gw,\"Gateway\",IPAddress,\"WAN\">\r\n"
    "snmp-server location <Host>\r\n";

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TemplateFieldsTest : public page_test::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        UsePlugin("Stagekind");
        UsePackage(page_test::Family::Wren);
        SetSetupFileName("");
        CInterface* e0 = nullptr;
        RouterData().AddInterface(INTERFACE_ETHERNET, &e0);
        e0->SetInterfaceNumber(0);
        RouterData().SetRouterModel("WN-H");  // a model set up from a template only
    }
    void TearDown() override
    {
        SetSetupFileName("");
        CTemplateFileParser* parser = nullptr;
        if (SUCCEEDED(Model().GetTFP(&parser))) {
            Model().SetTFP(nullptr);
            delete parser;
        }
        PageTest::TearDown();
    }
    // The setup-type page takes the template and moves on.
    void ChooseTemplate(const char* file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
        ASSERT_EQ(Start(kFolder), S_OK);
        ASSERT_EQ(Current(), kType);
        Page()->GetDlgItem(CTypeOfSetupDlg::kFileName)->SetWindowText(file);
        User().Click(CWizardNavBar::kNext);
        Settle();
    }
    CTemplateFieldsDlg* Fields() { return dynamic_cast<CTemplateFieldsDlg*>(Page()); }
    // The user picks a field and types its value.
    void Enter(int field, const std::string& value)
    {
        ASSERT_TRUE(User().Select(CTemplateFieldsDlg::kFields, field));
        ASSERT_TRUE(User().Replace(CTemplateFieldsDlg::kValue, value));
    }
    bool Marked() { return Page()->GetDlgItem(CTemplateFieldsDlg::kIndicator)->IsWindowVisible() != FALSE; }
};

TEST_F(TemplateFieldsTest, ATemplatesFieldsAreAskedAndItsConfigurationIsMade)
{
    ChooseTemplate("branch.tpl", kTemplate);
    ASSERT_EQ(Current(), kFields);
    ASSERT_NE(Fields(), nullptr);
    CListCtrl& list = Fields()->Fields();
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 0).Str(), "Router name");
    EXPECT_EQ(list.GetItemText(1, 0).Str(), "LAN address");
    EXPECT_EQ(list.GetItemText(2, 0).Str(), "Gateway");

    Enter(0, "branch-7");
    Enter(1, "10.1.1.1");
    Enter(2, "10.9.9.254");
    EXPECT_EQ(list.GetItemText(1, 1).Str(), "10.1.1.1");
    // Back on a field, its value is there to change.
    ASSERT_TRUE(User().Select(CTemplateFieldsDlg::kFields, 0));
    CString shown;
    Page()->GetDlgItem(CTemplateFieldsDlg::kValue)->GetWindowText(shown);
    EXPECT_EQ(shown.Str(), "branch-7");

    User().Click(CWizardNavBar::kNext);
    Settle();
    EXPECT_EQ(Current(), kEnd);  // the review pop-up is passed over for a template
    EXPECT_EQ(Read("Template.out"),
              "! Branch office, Kolvex Trellan Template\r\n"
              "hostname branch-7\r\n"
              "interface ethernet 0\r\n"
              " ip address 10.1.1.1 255.255.255.0\r\n"
              "ip route 0.0.0.0 0.0.0.0 10.9.9.254\r\n"
              "snmp-server location branch-7\r\n");
    DWORD completed = 0;
    State(kFields)->get_Completed(&completed);
    EXPECT_EQ(completed, 1u);
}

// A value left out or of the wrong form keeps the page, names the field and writes nothing.
TEST_F(TemplateFieldsTest, AMissingOrMalformedValueKeepsThePageAndWritesNothing)
{
    const struct {
        const char* what;
        const char* values[3];
        int refused;  // the field marked
    } cases[] = {
        {"a field left empty", {"branch-7", "", "10.9.9.254"}, 1},
        {"an address out of range", {"branch-7", "10.1.1.300", "10.9.9.254"}, 1},
        {"a text asking the router for help", {"branch?", "10.1.1.1", "10.9.9.254"}, 0},
        {"a text breaking the command", {"a|b", "10.1.1.1", "10.9.9.254"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChooseTemplate("branch.tpl", kTemplate);
        ASSERT_EQ(Current(), kFields);
        for (int i = 0; i < 3; ++i)
            Enter(i, c.values[i]);
        User().Click(CWizardNavBar::kNext);
        Settle();
        EXPECT_EQ(Current(), kFields);
        EXPECT_TRUE(Marked());
        EXPECT_EQ(Fields()->SelectedField(), c.refused);
        EXPECT_EQ(Page()->ShownRtfID(), 7031);
        EXPECT_FALSE(std::filesystem::exists("Template.out"));
        TearDown();
        SetUp();
    }
}

// A configuration that cannot be written keeps the page and says so; nothing is taken for made.
TEST_F(TemplateFieldsTest, AConfigurationThatCannotBeMadeKeepsThePage)
{
    std::filesystem::create_directories("Template.out/busy");  // no file can take its place
    ChooseTemplate("branch.tpl", kTemplate);
    ASSERT_EQ(Current(), kFields);
    Enter(0, "branch-7");
    Enter(1, "10.1.1.1");
    Enter(2, "10.9.9.254");
    User().Click(CWizardNavBar::kNext);
    Settle();
    EXPECT_EQ(Current(), kFields);
    EXPECT_EQ(Page()->ShownRtfID(), 7032);
    EXPECT_TRUE(std::filesystem::is_directory("Template.out/busy"));
    DWORD completed = 1;
    State(kFields)->get_Completed(&completed);
    EXPECT_EQ(completed, 0u);
}

// A configuration file (not a template) never shows the page.
TEST_F(TemplateFieldsTest, WithoutATemplateThePageIsPassedOver)
{
    ASSERT_EQ(Start(kFields), S_OK);
    EXPECT_EQ(Current(), kEnd);
}

// The setup-type folder cannot stand without its steps: a step that cannot be made stops it
// instead of leaving the template's fields unasked.
TEST_F(TemplateFieldsTest, TheFolderRefusesToStartWithoutTheFieldPage)
{
    ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, (std::string(kTrellanStatesKey) + "\\SetupTFile\\TFileD").c_str()),
              ERROR_SUCCESS);
    EXPECT_TRUE(FAILED(Start(kFolder))) << Current();
    EXPECT_NE(Current(), kType);
}

}  // namespace
