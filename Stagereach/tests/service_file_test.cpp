// The chosen service file applied to a router connected on the simulator: a file that fits is
// loaded, one that does not changes nothing, a template is kept for the configuration.
#include "Devstore/Interface.h"
#include "Hubcore/TemplateFileParser.h"
#include "Localsys/HostPC.h"
#include "Localsys/IniFile.h"
#include "Platform/Files.h"
#include "Stagereach/ConnectState.h"
#include "Stagereach/ServiceFile.h"
#include "Stageheron/tests/standins/SetupFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ServiceFileTest : public setup_test::SetupTest {
protected:
    void TearDown() override
    {
        // These names are static members of CHostPC and outlive a test, so they are emptied here;
        // otherwise the next test would start with this one's service file and country.
        CHostPC::strCFG_FileName.Empty();
        CHostPC::strCountryName.Empty();
        SetupTest::TearDown();
    }
    // Takes the wizard through selection and login up to the page after connecting. Tests call it
    // first, because WriteFile copies the connected router's data and connect is null before it.
    void Connected()
    {
        UseSimulator();
        RightCredentials();
        SelectRouter();
        ASSERT_TRUE(WaitToLeave("QorvConnect\\Connect"));
        ASSERT_EQ(Current(), "SetupType\\SetupTypeSS");
        connect = dynamic_cast<CConnectState*>(State("QorvConnect\\Connect"));
        ASSERT_NE(connect, nullptr);
    }
    // The connected router's data as a service file, changed by edit first.
    void WriteFile(const char* name, const std::function<void(CRouterData&)>& edit)
    {
        // The edit works on a copy, so a changed value can reach the router's own data only by
        // being saved to the file and loaded again.
        CRouterData copy(*RootData());
        edit(copy);
        CIniFile ini(name);
        ASSERT_EQ(copy.SaveConfigFile(&ini), S_OK);
        CHostPC::strCFG_FileName = name;
    }
    std::string RouterName()
    {
        char name[64] = {};
        RootData()->GetRouterName(name, sizeof name);
        return name;
    }
    int Interfaces()
    {
        int count = 0;
        RootData()->GetNumberOfInterfaces(&count);
        return count;
    }
    // Not owned by the test; set by Connected.
    CConnectState* connect = nullptr;
};

TEST_F(ServiceFileTest, AFileThatFitsTheRouterIsLoadedKeepingHowThePCReachesIt)
{
    Connected();
    WriteFile("autoload.cfg", [](CRouterData& file) { file.SetRouterName("From-File"); });
    // The interface is remembered by its number, not by its pointer, because loading may replace
    // the interface objects. The number stays -1 when no interface is connected.
    CInterface* connected = nullptr;
    RootConnection()->GetConnectedInterface(&connected);
    int number = -1;
    if (connected)
        connected->GetInterfaceNumber(&number);
    EXPECT_EQ(connect->ApplyServiceFile(), 1);
    EXPECT_EQ(RouterName(), "From-File");
    // Starts as unknown, so a call that writes nothing cannot pass for Telnet.
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    RootConnection()->GetDesiredConnectionType(&type);
    EXPECT_EQ(type, CONNECTION_C_TELNET);
    CInterface* after = nullptr;
    RootConnection()->GetConnectedInterface(&after);
    int afterNumber = -1;
    if (after)
        after->GetInterfaceNumber(&afterNumber);
    EXPECT_EQ(afterNumber, number);
    // The steps rebuild for the loaded data.
    EXPECT_EQ(log->connectedBroadcasts, 2);
    EXPECT_EQ(log->rebuilds, 2);
}

// The file's answers that are flags of the root come along with its lists and texts.
TEST_F(ServiceFileTest, TheFilesSkipAllTestsAndMonitorAnswersAreLoaded)
{
    Connected();
    WriteFile("autoload.cfg", [](CRouterData& file) {
        file.SetSkipAllTests(1);
        file.SetStartMonitorOnExit(1);
    });
    EXPECT_EQ(connect->ApplyServiceFile(), 1);
    // All three start at 0, so each 1 below has to come from the loaded data.
    int skip = 0, monitor = 0, fromFile = 0;
    RootData()->GetSkipAllTests(&skip);
    RootData()->GetStartMonitorOnExit(&monitor);
    // The edit above does not set this flag, yet it is expected to be 1 once the file is loaded.
    RootData()->GetFromCfgFile(&fromFile);
    EXPECT_EQ(skip, 1);
    EXPECT_EQ(monitor, 1);
    EXPECT_EQ(fromFile, 1);
}

TEST_F(ServiceFileTest, AFileThatDoesNotFitChangesNothing)
{
    Connected();
    const int interfaces = Interfaces();
    WriteFile("autoload.cfg", [](CRouterData& file) {
        // The name is changed as well, so a load that stopped halfway would show up as "Too-Big"
        // in place of "Branch".
        file.SetRouterName("Too-Big");
        // One Ethernet interface more than the connected router has is what makes the file not
        // fit.
        CInterface* extra = nullptr;
        file.AddInterface(INTERFACE_ETHERNET, &extra);
    });
    EXPECT_EQ(connect->ApplyServiceFile(), 0);
    EXPECT_EQ(RouterName(), "Branch");
    EXPECT_EQ(Interfaces(), interfaces);
    CTemplateFileParser* parser = nullptr;
    // No template parser may be left in the model either; asking for one then fails with
    // E_UNEXPECTED.
    EXPECT_EQ(RootModel()->GetTFP(&parser), E_UNEXPECTED);
    // The single broadcast comes from connecting. A file that is loaded raises the count to 2, as
    // the first test shows.
    EXPECT_EQ(log->connectedBroadcasts, 1);
}

TEST_F(ServiceFileTest, ATemplateIsKeptForTheConfiguration)
{
    Connected();
    // Written as plain text, not through WriteFile, since a template is not saved router data. The
    // call still answers 1, but the router keeps its name "Branch": the parser is only stored in
    // the model.
    hub_test::WriteFile(Cwd("offer.tpl"), "Kolvex Trellan Template\r\nhostname <name,\"Name\",String,\"Router\">\r\n");
    CHostPC::strCFG_FileName = "offer.tpl";
    EXPECT_EQ(connect->ApplyServiceFile(), 1);
    CTemplateFileParser* parser = nullptr;
    ASSERT_EQ(RootModel()->GetTFP(&parser), S_OK);
    CString output;
    parser->GetOutputFileName(output);
    // The template text above contains no such name, so the parser supplies it without help from
    // the file.
    EXPECT_EQ(output.Str(), "Template.out");
    EXPECT_EQ(RouterName(), "Branch");
    // The model has to let go of the parser before the test deletes it, or it would keep a pointer
    // to freed memory.
    RootModel()->SetTFP(nullptr);
    delete parser;
}

// A file name alone is enough to read the file, and "--headless" does not change that. "-s
// monitor" turns reading off in either letter case, and an empty file name means there is nothing
// to read.
TEST_F(ServiceFileTest, TheMonitorsConnectionReadsNoServiceFile)
{
    Connected();
    const struct {
        const char* file;
        const char* commandLine;
        bool reads;
    } cases[] = {
        {"offer.cfg", "", true},
        {"offer.cfg", "--headless", true},
        {"offer.cfg", "-s Monitor", false},
        {"offer.cfg", "-s monitor", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + "|" + c.commandLine);
        CHostPC::strCFG_FileName = c.file;
        App().SetCommandLine(c.commandLine);
        EXPECT_EQ(connect->ReadsServiceFile(), c.reads);
    }
    App().SetCommandLine("-s monitor");
    BSTR line = nullptr;
    ASSERT_EQ(App().get_CommandLine(&line), S_OK);
    EXPECT_EQ(platform::BstrToUtf8(line), "-s monitor");
    // The returned string belongs to the caller and must be freed with SysFreeString.
    SysFreeString(line);
    EXPECT_EQ(App().get_CommandLine(nullptr), E_POINTER);
}

// Needs no router, only the two names in CHostPC. A country adds "ServiceProvider/Germany" to the
// path. Path and Applies are checked apart because they can differ: "offer.cfg" without a country
// has a path but does not apply, while "autoload.cfg" does. Names with "..", a leading slash or a
// backslash give an empty path.
TEST(ServiceFilePath, OnlyPlainNamesUnderTheProgramFolder)
{
    const std::string folder = platform::GetProgramFolder();
    const struct {
        const char* country;
        const char* file;
        std::string path;
        bool applies;
    } cases[] = {
        {"", "autoload.cfg", folder + "/autoload.cfg", true},
        {"Germany", "offer.cfg", folder + "/ServiceProvider/Germany/offer.cfg", true},
        {"", "offer.cfg", folder + "/offer.cfg", false},
        {"", "", "", false},
        {"..", "offer.cfg", "", false},
        {"Germany", "../../etc/passwd", "", false},
        {"", "/etc/passwd", "", false},
        {"Ger\\many", "offer.cfg", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.country) + "|" + c.file);
        CHostPC::strCountryName = c.country;
        CHostPC::strCFG_FileName = c.file;
        EXPECT_EQ(service_file::Path(), c.path);
        EXPECT_EQ(service_file::Applies(), c.applies);
    }
    // There is no fixture whose TearDown would empty the names, so the test does it itself.
    CHostPC::strCountryName.Empty();
    CHostPC::strCFG_FileName.Empty();
}

}  // namespace
