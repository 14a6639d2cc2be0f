// The setup-type page in the real host: a configuration file that fits the router is read into the
// model, one that does not is refused, a template goes to a parser, "autoload.cfg" is applied
// without the page, and the wizard choice drops the template.
#include "Devstore/CurrentConnection.h"
#include "Devstore/GUISetting.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/TemplateFileParser.h"
#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/Switch.h"
#include "Localsys/Country.h"
#include "Localsys/HostPC.h"
#include "Localsys/IniFile.h"
#include "Stagekind/SetupFileName.h"
#include "Stagekind/TypeOfSetupState.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardNavBar.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

namespace {

// Feeds setup files to the setup-type page and checks what reaches the router model. Most files
// are made by copying the shared RouterData(), changing the copy and saving it, so a file differs
// from the router just where a test wants it to. A file then goes in through the page (ChooseFile)
// or straight into the state (Load); both come after Start, while the autoload file is taken by
// Start itself. Results are read back from the router model, the setup file name and the template
// parser held by Model(). A successful load changes the very model that later files are copied
// from, so the order of writing and loading matters.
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
        // The number is set because LanIP looks this interface up as Ethernet 0.
        e0->SetInterfaceNumber(0);
        RouterData().SetRouterModel("HN-A");
    }
    void TearDown() override
    {
        // The file name lives outside the fixture object, so it is cleared at both ends to keep
        // one test's file from showing up in the next.
        SetSetupFileName("");
        CTemplateFileParser* parser = nullptr;
        if (SUCCEEDED(Model().GetTFP(&parser))) {
            // The model lets go of the parser before it is deleted, so it is not left holding a
            // dead pointer. When GetTFP fails there is no template and nothing to free.
            Model().SetTFP(nullptr);
            delete parser;
        }
        PageTest::TearDown();
    }
    // The router's own data under another name, with an extra serial interface when asked.
    void WriteConfig(const char* file, bool extraInterface, SWITCH_TYPE isdn = SWITCH_UNKNOWN)
    {
        // Changes go to a copy, so writing a file leaves the router model as it was.
        CRouterData copy(RouterData());
        copy.SetRouterName("FromFile");
        if (extraInterface) {
            CInterface* s0 = nullptr;
            copy.AddInterface(INTERFACE_SERIAL, &s0);
        }
        // SWITCH_UNKNOWN leaves the file's ISDN data alone. With another value the copied router
        // must already have a BRI interface, so a test adds one to RouterData() first. A failed
        // ASSERT here leaves just this helper; the calling test runs on, marked as failed.
        if (isdn != SWITCH_UNKNOWN) {
            CInterface* itf = nullptr;
            ASSERT_EQ(copy.GetInterface(&itf, INTERFACE_BRI, -1, -1), S_OK);
            CBRILine* line = nullptr;
            CSwitch* sw = nullptr;
            ASSERT_EQ(dynamic_cast<CBRIInterface*>(itf)->GetBRILine(&line), S_OK);
            ASSERT_EQ(line->GetSwitch(&sw), S_OK);
            sw->SetSwitchType(isdn);
        }
        CIniFile ini(file);
        ASSERT_EQ(copy.SaveConfigFile(&ini), S_OK);
    }
    // Tells whether a load took place: the router starts as "Router" and the written files carry
    // "FromFile". The buffer starts zeroed, so a call that writes nothing gives an empty name.
    std::string Name()
    {
        char name[64] = {};
        RouterData().GetRouterName(name, sizeof name);
        return name;
    }
    // Needs the setup-type page to be the current one. After a refusal the page is still there, so
    // a test can call this again with another file without a new Start.
    void ChooseFile(const std::string& file)
    {
        User().Click(CTypeOfSetupDlg::kFile);
        Page()->GetDlgItem(CTypeOfSetupDlg::kFileName)->SetWindowText(file.c_str());
        User().Click(CWizardNavBar::kNext);
        Settle();
    }
    // The router's own data under another name, changed as given.
    void WriteWith(const char* file, const std::function<void(CRouterData&)>& change)
    {
        CRouterData copy(RouterData());
        copy.SetRouterName("FromFile");
        // The change runs after the renaming and before the save, on a copy of the router as it is
        // at this moment, including whatever an earlier load left in it.
        change(copy);
        CIniFile ini(file);
        ASSERT_EQ(copy.SaveConfigFile(&ini), S_OK);
    }
    // Loads the file as the page's forward exit does: answers the failed flag.
    int Load(const char* file)
    {
        auto* state = dynamic_cast<CTypeOfSetupState*>(State("SetupType\\TypeOfSetup"));
        EXPECT_NE(state, nullptr);
        // Both flags start at -1, so one that was not set can be told from 0 and 1. A refused file
        // still answers S_OK; the refusal shows in the failed flag alone.
        int isTemplate = -1, failed = -1;
        EXPECT_EQ(state->LoadSetupFile(file, &isTemplate, &failed), S_OK);
        return failed;
    }
    // A query that fails counts as not supported.
    static bool Supports(CRouterData& data, SERVICE_TYPE type)
    {
        int supported = 0;
        return SUCCEEDED(data.GetServiceSupported(type, &supported)) && supported;
    }
    // Walks the index up from 0 until the call fails or gives null. With one service, index 0
    // finds it, index 1 ends the loop, and the answer is 1.
    static int Services(CRouterData& data, SERVICE_TYPE type)
    {
        int n = 0;
        CService* service = nullptr;
        while (SUCCEEDED(data.GetService(&service, type, n)) && service)
            ++n;
        return n;
    }
    // Support and service are separate: a router can support analog phones and have no phone
    // service, which is the third case of the phone port test. Everything is taken out first, so
    // the result does not depend on what the data held before.
    static void SetPOTS(CRouterData& data, bool supported, bool service)
    {
        CService* pots = nullptr;
        // Index 0 is asked for each time because the release takes out the service found there;
        // the loop ends when none is left.
        while (SUCCEEDED(data.GetService(&pots, SERVICE_POTS, 0)) && pots)
            ASSERT_EQ(data.ReleaseService(&pots), S_OK);
        data.RemoveSupportedService(SERVICE_POTS);
        if (supported)
            data.AddSupportedService(SERVICE_POTS);
        if (service) {
            ASSERT_EQ(data.AddService(SERVICE_POTS, &pots), S_OK);
        }
    }
    // An IP node on Ethernet 0, its DHCP server as given.
    static CIPNode* LanIP(CRouterData& data)
    {
        CInterface* e0 = nullptr;
        CLayer2Node* node = nullptr;
        CLayer3Node* leaf = nullptr;
        if (FAILED(data.GetInterface(&e0, INTERFACE_ETHERNET, 0, -1)) || !e0)
            return nullptr;
        // Each level is looked up before it is added, so repeated calls give the same node instead
        // of stacking new ones. The DHCP flag is not touched here; callers set or read it on the
        // node they get, which is null when there is no Ethernet 0.
        if (FAILED(e0->GetLayer2Node(&node, LAYER_2_ETHERNET, 0)) || !node)
            e0->AddLayer2Node(LAYER_2_ETHERNET, &node);
        if (node && (FAILED(node->GetLayer3Node(&leaf, LAYER_3_IP)) || !leaf))
            node->AddLayer3Node(LAYER_3_IP, &leaf);
        return dynamic_cast<CIPNode*>(leaf);
    }
    // Relies on GetTFP failing when the model holds no parser.
    bool HasTemplate()
    {
        CTemplateFileParser* parser = nullptr;
        return SUCCEEDED(Model().GetTFP(&parser));
    }
};

TEST_F(TypeOfSetupTest, AFittingConfigurationFileIsReadAndAnotherRefused)
{
    // Both files come from the same untouched router; the extra serial interface is their one
    // difference, and so the reason for the refusal.
    WriteConfig("other.cfg", true);
    WriteConfig("fits.cfg", false);
    ASSERT_EQ(Start("SetupType\\TypeOfSetup"), S_OK);
    ASSERT_EQ(Current(), "SetupType\\TypeOfSetup");

    ChooseFile("other.cfg");
    EXPECT_EQ(Current(), "SetupType\\TypeOfSetup");
    EXPECT_NE(HelpText().find("File not usable"), std::string::npos) << HelpText();
    // A refusal leaves nothing half done: the model keeps its name, no file name is noted and no
    // parser is made.
    EXPECT_EQ(Name(), "Router");
    EXPECT_EQ(GetSetupFileName(), "");
    EXPECT_FALSE(HasTemplate());

    ChooseFile("fits.cfg");
    EXPECT_EQ(Current(), "PageHarness\\End");
    EXPECT_EQ(Name(), "FromFile");
    EXPECT_EQ(GetSetupFileName(), "fits.cfg");
    EXPECT_FALSE(HasTemplate());
}

// Another router's own file (with its record of written lines) read into this model: the
// model keeps its own record, and a model without one takes none.
TEST_F(TypeOfSetupTest, AFileReadForThisRouterBringsNoRecordOfWrittenLines)
{
    const auto record = [](CRouterData& data) {
        std::string text;
        int count = 0;
        data.GetNumberOfGUISettings(&count);
        for (int i = 0; i < count; ++i) {
            CGUISetting* setting = nullptr;
            // The buffer is zeroed and one byte less is offered to GetValue, so the text stays
            // terminated. The rfind from position 0 is a "starts with" test that keeps other
            // settings out of the record.
            char value[256] = "";
            if (SUCCEEDED(data.GetGUISetting(i, &setting)) && setting->KeyText().rfind("Written line ", 0) == 0 &&
                SUCCEEDED(setting->GetValue(value, sizeof value - 1)))
                text += setting->KeyText() + "=" + value + "\n";
        }
        return text;
    };
    const auto note = [](CRouterData& data, const char* key, const char* value) {
        CGUISetting* setting = nullptr;
        ASSERT_EQ(data.AddGUISetting(key, &setting), S_OK);
        ASSERT_EQ(setting->SetValue(value), S_OK);
    };
    {
        CRouterData copy(RouterData());
        copy.SetRouterName("FromFile");
        note(copy, "Written line 1", "|ip route 192.168.50.0 255.255.255.0 10.30.0.254");
        note(copy, "Written line 2", "|username FromFile");
        CIniFile ini("FromFile.CFG");
        // Saved with a second argument of true, unlike the helpers' saves, as this file stands for
        // a router's own one with its record.
        ASSERT_EQ(copy.SaveConfigFile(&ini, true), S_OK);
    }
    ASSERT_EQ(Start("SetupType\\TypeOfSetup"), S_OK);
    ChooseFile("FromFile.CFG");
    ASSERT_EQ(Current(), "PageHarness\\End");
    EXPECT_EQ(Name(), "FromFile");
    EXPECT_EQ(record(RouterData()), "");

    note(RouterData(), "Written line 1", "|ip nat inside source list 1 interface Dialer1 overload");
    // The page has been left by now, so the file goes straight to the state.
    EXPECT_EQ(Load("FromFile.CFG"), 0);
    EXPECT_EQ(record(RouterData()), "Written line 1=|ip nat inside source list 1 interface Dialer1 overload\n");
}

TEST_F(TypeOfSetupTest, AnISDNSwitchTypeOfAnotherCountryIsRefused)
{
    // The country is a static member that this fixture's SetUp and TearDown do not reset, so the
    // test empties it at its end.
    CCountry::m_strCountryName = "Germany";
    CInterface* bri = nullptr;
    // The BRI interface is added before the files are written: WriteConfig needs one to set the
    // switch type on, and with it both files match the router's interfaces and differ in the
    // switch type alone.
    RouterData().AddInterface(INTERFACE_BRI, &bri);
    WriteConfig("us.cfg", false, SWITCH_5ESS);
    WriteConfig("de.cfg", false, SWITCH_NET3);
    ASSERT_EQ(Start("SetupType\\TypeOfSetup"), S_OK);
    ChooseFile("us.cfg");
    EXPECT_EQ(Current(), "SetupType\\TypeOfSetup");
    EXPECT_EQ(Name(), "Router");
    EXPECT_EQ(GetSetupFileName(), "");
    ChooseFile("de.cfg");
    EXPECT_EQ(Current(), "PageHarness\\End");
    EXPECT_EQ(Name(), "FromFile");
    CCountry::m_strCountryName.Empty();
}

TEST_F(TypeOfSetupTest, ATemplateGoesToAParserAndTheWizardChoiceDropsIt)
{
    // The marker in the first line is what makes this file a template rather than a configuration
    // file.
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
    // The state is entered again from behind and left by a direct call, without the Next button.
    // The parser from the first pass is still in the model until the forward exit with the wizard
    // choice drops it.
    ASSERT_EQ(state->EnterState(TRANSITION_BACKWARD, &next), S_OK);
    User().Click(CTypeOfSetupDlg::kWizard);
    ASSERT_EQ(state->ExitState(TRANSITION_FORWARD, &next), S_OK);
    EXPECT_FALSE(HasTemplate());
    EXPECT_EQ(GetSetupFileName(), "");
}

TEST_F(TypeOfSetupTest, AutoloadIsAppliedWithoutThePage)
{
    // The file must exist before Start. Nothing clicks Next afterwards, so standing at the end
    // page shows that the setup-type page was passed over.
    WriteConfig("autoload.cfg", false);
    ASSERT_EQ(Start("SetupType\\TypeOfSetup"), S_OK);
    EXPECT_EQ(Current(), "PageHarness\\End");
    EXPECT_EQ(Name(), "FromFile");
}

TEST_F(TypeOfSetupTest, ATemplateOnlyModelTakesTemplatesOnlyAndBrowsesTheTemplates)
{
    RouterData().SetRouterModel("WN-T");
    // Written after the model is set, so the file matches the router in every other way and is
    // refused for not being a template.
    WriteConfig("fits.cfg", false);
    ASSERT_EQ(Start("SetupType\\TypeOfSetup"), S_OK);
    EXPECT_FALSE(Page()->GetDlgItem(CTypeOfSetupDlg::kWizard)->IsWindowEnabled());
    Page()->GetDlgItem(CTypeOfSetupDlg::kFileName)->SetWindowText("fits.cfg");
    User().Click(CWizardNavBar::kBack);
    Settle();
    EXPECT_EQ(Current(), "SetupType\\TypeOfSetup");  // refused even going back
    const std::string folder = CTypeOfSetupDlg::TemplatesFolder().Str();
    // "/Templates" is 10 characters long, hence the last 10 of the path are compared.
    EXPECT_EQ(folder.substr(folder.size() - 10), "/Templates");
}

TEST_F(TypeOfSetupTest, AnalogPhonePortsFollowTheRouter)
{
    // Support follows the router, the service follows the file. In the second case the router's
    // own service goes because the file has none, yet its ports stay; in the first the file's
    // service is dropped because the router has no ports for it.
    struct Case {
        const char* what;
        bool routerPorts, routerService, filePorts, fileService;
        bool portsAfter;
        int servicesAfter;
    } cases[] = {
        {"router without ports, file with a phone service", false, false, true, true, false, 0},
        {"router with ports, file without", true, true, false, false, true, 0},
        {"router with ports, file supporting them without a service", true, true, true, false, true, 0},
        {"router with ports, file with a phone service", true, false, true, true, true, 1},
    };
    ASSERT_EQ(Start("SetupType\\TypeOfSetup"), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's load changed the model, so the phone data is set afresh for each
        // case. The name is put back to "Router" further down for the same reason: otherwise
        // "FromFile" could be left over from the case before.
        SetPOTS(RouterData(), c.routerPorts, c.routerService);
        WriteWith("phones.cfg", [&](CRouterData& file) { SetPOTS(file, c.filePorts, c.fileService); });
        RouterData().SetRouterName("Router");
        ASSERT_EQ(Load("phones.cfg"), 0);
        EXPECT_EQ(Name(), "FromFile");
        EXPECT_EQ(Supports(RouterData(), SERVICE_POTS), c.portsAfter);
        EXPECT_EQ(Services(RouterData(), SERVICE_POTS), c.servicesAfter);
    }
}

TEST_F(TypeOfSetupTest, ProviderProvisioningBringsTheDHCPServerBackAndSwitchesItOn)
{
    CInterface* e1 = nullptr;
    RouterData().AddInterface(INTERFACE_ETHERNET, &e1);
    e1->SetInterfaceNumber(1);
    RouterData().AddSupportedService(SERVICE_DHCPSERVER);
    // Makes the IP node on the router before the files are copied from it, so router and files
    // have the same nodes.
    ASSERT_NE(LanIP(RouterData()), nullptr);
    auto provisioned = [](bool on) {
        // The inner function runs after the outer one has returned, so it holds the flag by value.
        // Both files lack DHCP support and have the server off, so a server found on after a load
        // cannot come from the file.
        return [on](CRouterData& file) {
            file.RemoveSupportedService(SERVICE_DHCPSERVER);
            COstraSystemService* ostra = nullptr;
            ASSERT_EQ(file.GetOstraSystemService(&ostra), S_OK);
            ostra->SetEnableOstraSystemSupport(on ? 1 : 0);
            LanIP(file)->SetDHCPServerEnabled(0);
        };
    };
    WriteWith("plain.cfg", provisioned(false));
    WriteWith("provisioned.cfg", provisioned(true));
    ASSERT_EQ(Start("SetupType\\TypeOfSetup"), S_OK);

    // Without provisioning the file's services are the model's.
    ASSERT_EQ(Load("plain.cfg"), 0);
    EXPECT_FALSE(Supports(RouterData(), SERVICE_DHCPSERVER));
    int enabled = -1;
    LanIP(RouterData())->GetDHCPServerEnabled(&enabled);
    EXPECT_EQ(enabled, 0);

    // With it the router keeps its DHCP server, switched on where the PC is (Ethernet 0 when the
    // PC does not reach the router over the network).
    RouterData().AddSupportedService(SERVICE_DHCPSERVER);
    ASSERT_EQ(Load("provisioned.cfg"), 0);
    EXPECT_TRUE(Supports(RouterData(), SERVICE_DHCPSERVER));
    // The node is looked up again after the load instead of being kept from before. The value was
    // 0 in the model and 0 in the file, so 1 can come from the provisioning step alone.
    LanIP(RouterData())->GetDHCPServerEnabled(&enabled);
    EXPECT_EQ(enabled, 1);
}

TEST_F(TypeOfSetupTest, TheConnectedEthernetInterfaceIsTheSameAfterTheLoad)
{
    CInterface* e1 = nullptr;
    RouterData().AddInterface(INTERFACE_ETHERNET, &e1);
    e1->SetInterfaceNumber(1);
    CCurrentConnection* cc = nullptr;
    ASSERT_EQ(RouterData().GetCurrentConnection(&cc), S_OK);
    ASSERT_EQ(cc->SetConnectedInterface(e1), S_OK);
    // The file's interfaces carry other identities than the router's.
    WriteWith("renumbered.cfg", [](CRouterData& file) {
        CInterface* e0 = nullptr;
        CInterface* e1 = nullptr;
        // Released from the top down, so index 0 still names the right interface whether or not a
        // release moves the later ones. The two new ones have the same types and numbers, so the
        // file still fits the router.
        file.ReleaseInterface(1);
        file.ReleaseInterface(0);
        file.AddInterface(INTERFACE_ETHERNET, &e0);
        file.AddInterface(INTERFACE_ETHERNET, &e1);
        e0->SetInterfaceNumber(0);
        e1->SetInterfaceNumber(1);
    });
    ASSERT_EQ(Start("SetupType\\TypeOfSetup"), S_OK);
    ASSERT_EQ(Load("renumbered.cfg"), 0);
    ASSERT_EQ(Name(), "FromFile");
    // The connection and its interface are fetched again and compared by number, since the pointer
    // taken before the load may no longer stand for an interface of the model.
    CInterface* now = nullptr;
    ASSERT_EQ(RouterData().GetCurrentConnection(&cc), S_OK);
    ASSERT_EQ(cc->GetConnectedInterface(&now), S_OK);
    ASSERT_NE(now, nullptr);
    int number = -1;
    now->GetInterfaceNumber(&number);
    EXPECT_EQ(number, 1);
}

TEST_F(TypeOfSetupTest, ARefusedFileLeavesPhonesAndServicesAsTheyWere)
{
    SetPOTS(RouterData(), true, true);
    RouterData().AddSupportedService(SERVICE_DHCPSERVER);
    // One more interface than the router: refused, and no template either.
    WriteWith("bigger.cfg", [](CRouterData& file) {
        CInterface* s0 = nullptr;
        file.AddInterface(INTERFACE_SERIAL, &s0);
        // Phones are taken out and provisioning is switched on in the file, so a load that changed
        // services before refusing the file would show in the checks below.
        SetPOTS(file, false, false);
        COstraSystemService* ostra = nullptr;
        file.GetOstraSystemService(&ostra);
        ostra->SetEnableOstraSystemSupport(1);
    });
    ASSERT_EQ(Start("SetupType\\TypeOfSetup"), S_OK);
    EXPECT_EQ(Load("bigger.cfg"), 1);
    EXPECT_EQ(Name(), "Router");
    EXPECT_TRUE(Supports(RouterData(), SERVICE_POTS));
    EXPECT_EQ(Services(RouterData(), SERVICE_POTS), 1);
    EXPECT_TRUE(Supports(RouterData(), SERVICE_DHCPSERVER));
    int count = 0;
    RouterData().GetNumberOfInterfaces(&count);
    // The file has two interfaces and the router one, so a count of 1 shows that none came over.
    EXPECT_EQ(count, 1);
}

}  // namespace
