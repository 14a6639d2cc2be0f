// The setup-type page in the real host: a configuration file that fits the router is read into the
// model, one that does not is refused, a template goes to a parser, "autoload.cfg" is applied
// without the page, and the wizard choice drops the template.
#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/TemplateFileParser.h"
#include "Localsys/HostPC.h"
#include "Localsys/IniFile.h"
#include "Stagekind/SetupFileName.h"
#include "Stagekind/TypeOfSetupState.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardNavBar.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

class TypeOfSetupTest : public page_test::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        UsePlugin("Stagekind");
        UsePackage(page_test::Family::Heron);
        SetSetupFileName("");
        CInterface* e0 = nullptr;
        RouterData().AddInterface(INTERFACE_ETHERNET, &e0);
        e0->SetInterfaceNumber(0);
        RouterData().SetRouterModel("HN-A");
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
    // The router's own data under another name, with an extra serial interface when asked.
    void WriteConfig(const char* file, bool extraInterface)
    {
        CRouterData copy(RouterData());
        copy.SetRouterName("FromFile");
        if (extraInterface) {
            CInterface* s0 = nullptr;
            copy.AddInterface(INTERFACE_SERIAL, &s0);
        }
        CIniFile ini(file);
        ASSERT_EQ(copy.SaveConfigFile(&ini), S_OK);
    }
    std::string Name()
    {
        char name[64] = {};
        RouterData().GetRouterName(name, sizeof name);
        return name;
    }
    void ChooseFile(const std::string& file)
    {
        User().Click(CTypeOfSetupDlg::kFile);
        Page()->GetDlgItem(CTypeOfSetupDlg::kFileName)->SetWindowText(file.c_str());
        User().Click(CWizardNavBar::kNext);
        Settle();
    }
    bool HasTemplate()
    {
        CTemplateFileParser* parser = nullptr;
        return SUCCEEDED(Model().GetTFP(&parser));
    }
};

TEST_F(TypeOfSetupTest, AFittingConfigurationFileIsReadAndAnotherRefused)
{
    WriteConfig("other.cfg", true);
    WriteConfig("fits.cfg", false);
    ASSERT_EQ(Start("SetupType\\TypeOfSetup"), S_OK);
    ASSERT_EQ(Current(), "SetupType\\TypeOfSetup");

    ChooseFile("other.cfg");
    EXPECT_EQ(Current(), "SetupType\\TypeOfSetup");
    EXPECT_NE(HelpText().find("File not usable"), std::string::npos) << HelpText();
    EXPECT_EQ(Name(), "Router");
    EXPECT_EQ(GetSetupFileName(), "");
    EXPECT_FALSE(HasTemplate());

    ChooseFile("fits.cfg");
    EXPECT_EQ(Current(), "PageHarness\\End");
    EXPECT_EQ(Name(), "FromFile");
    EXPECT_EQ(GetSetupFileName(), "fits.cfg");
    EXPECT_FALSE(HasTemplate());
}

TEST_F(TypeOfSetupTest, ATemplateGoesToAParserAndTheWizardChoiceDropsIt)
{
    std::ofstream("branch.tpl") << "! " << TEMPLATE_MARKER << "\nhostname <Host,\"Router name\",String,\"General\">\n";
    ASSERT_EQ(Start("SetupType\\TypeOfSetup"), S_OK);
    ChooseFile("branch.tpl");
    ASSERT_EQ(Current(), "PageHarness\\End");
    CTemplateFileParser* parser = nullptr;
    ASSERT_EQ(Model().GetTFP(&parser), S_OK);
    CString out;
    parser->GetOutputFileName(out);
    EXPECT_EQ(out, "Template.out");

    ITLState* state = State("SetupType\\TypeOfSetup");
    ITLState* next = nullptr;
    ASSERT_EQ(state->EnterState(TRANSITION_BACKWARD, &next), S_OK);
    User().Click(CTypeOfSetupDlg::kWizard);
    ASSERT_EQ(state->ExitState(TRANSITION_FORWARD, &next), S_OK);
    EXPECT_FALSE(HasTemplate());
    EXPECT_EQ(GetSetupFileName(), "");
}

TEST_F(TypeOfSetupTest, AutoloadIsAppliedWithoutThePage)
{
    WriteConfig("autoload.cfg", false);
    ASSERT_EQ(Start("SetupType\\TypeOfSetup"), S_OK);
    EXPECT_EQ(Current(), "PageHarness\\End");
    EXPECT_EQ(Name(), "FromFile");
}

TEST_F(TypeOfSetupTest, ATemplateOnlyModelTakesTemplatesOnlyAndBrowsesTheTemplates)
{
    RouterData().SetRouterModel("WN-T");
    WriteConfig("fits.cfg", false);
    ASSERT_EQ(Start("SetupType\\TypeOfSetup"), S_OK);
    EXPECT_FALSE(Page()->GetDlgItem(CTypeOfSetupDlg::kWizard)->IsWindowEnabled());
    Page()->GetDlgItem(CTypeOfSetupDlg::kFileName)->SetWindowText("fits.cfg");
    User().Click(CWizardNavBar::kBack);
    Settle();
    EXPECT_EQ(Current(), "SetupType\\TypeOfSetup");  // refused even going back
    const std::string folder = CTypeOfSetupDlg::TemplatesFolder().Str();
    EXPECT_EQ(folder.substr(folder.size() - 10), "/Templates");
}

}  // namespace
