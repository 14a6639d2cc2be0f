// The model's configuration, test and keep-current requests against the router simulator: a whole
// router configured and recorded on the host, the configuration copied into a ".qorv" file on a
// target of the request's own, one object's operations, the tests and the keep-current loops.
#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/tests/EndToEndModels.h"
#include "Devstore/DataMessages.h"
#include "Devstore/RouterMBoard.h"
#include "Hubcore/TemplateFileParser.h"

#include "ModelSessionSupport.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using hubcore_test::kHangGuard;
using hubcore_test::SessionTest;

// Each test builds a model, runs its requests against the simulated router and judges them from
// three sides: the lines the router received, the messages heard on the bus and what was left on
// the host.
class ConfigureTest : public SessionTest {
protected:
    ConfigureTest()
    {
        // Set in the constructor, so that the profile is ready before SetUp runs. Serial0 has its
        // protocol down on purpose: the interface test has to find that out.
        m_profile.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "", ""},
                                {"Serial0", "WIC T1-DSU", "up", "down", "", ""},
                                {"BRI0", "BRI with S/T interface", "up", "up", "", ""}};
    }
    // The model of an ISP over ISDN for the router "Branch-7" on the simulator. Its LAN keeps the
    // address the session comes in on, so a configuration does not move the session.
    void IspOverIsdn()
    {
        // The router comes first, because the helper below fills the data that belongs to it.
        UseRouter("Branch-7");
        ASSERT_EQ(e2e::IspOverIsdn(data), S_OK);
        ASSERT_EQ(data->GetInterface(0, &m_lan), S_OK);
        CLayer2Node* lan = nullptr;
        CLayer3Node* ip = nullptr;
        ASSERT_EQ(m_lan->GetLayer2Node(0, &lan), S_OK);
        ASSERT_EQ(lan->GetLayer3Node(&ip, LAYER_3_IP), S_OK);
        ASSERT_EQ(dynamic_cast<CIPNode*>(ip)->SetIPNetwork("127.0.0.1", "255.0.0.0"), S_OK);
        ASSERT_EQ(data->GetInterface(&m_bri, INTERFACE_BRI, -1, -1), S_OK);
        // The connection test dials through this node, the first one on the ISDN interface.
        ASSERT_EQ(m_bri->GetLayer2Node(0, &m_dialer), S_OK);
    }
    // Lines received by the router that begin with prefix.
    int Received(const std::string& prefix) const
    {
        // The lines are those received since the simulator started, so a test that needs only
        // later ones has to compare with an earlier count.
        const auto lines = m_sim->ReceivedLines();
        // rfind with position 0 can match only at the start of the line. "shutdown" therefore does
        // not count "no shutdown".
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    // Position of the first {message, param} heard, -1 when never.
    int Position(DWORD message, LPARAM param)
    {
        const auto seen = m_bus->Seen();
        const auto at = std::find(seen.begin(), seen.end(), std::make_pair(message, param));
        return at == seen.end() ? -1 : static_cast<int>(at - seen.begin());
    }
    CONNECTION_C_TYPE CurrentType()
    {
        // Starts as unknown, so a getter that writes nothing cannot pass for a telnet session.
        CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
        cc->GetCurrentConnectionType(&type);
        return type;
    }

    // Borrowed from the model and null until IspOverIsdn has run.
    CInterface* m_lan = nullptr;
    CInterface* m_bri = nullptr;
    CLayer2Node* m_dialer = nullptr;
};

TEST_F(ConfigureTest, AWholeRouterIsConfiguredSavedAndRecorded)
{
    IspOverIsdn();
    CKVTSettings* settings = nullptr;
    ASSERT_EQ(data->GetKVTSettings(&settings), S_OK);
    // Shows up further down as "UseOneBChannel" in the host's record, which needs the ISDN
    // interface of this model.
    settings->SetRestrictDataToOneBChannel(1);
    Open();  // finds the neighbours too

    DWORD handle = 0;
    // Run starts the request and gives the result it ended with, so the router and the host can be
    // examined straight afterwards.
    EXPECT_EQ(Run([&] { return model->ConfigureRouter(); }, &handle), S_OK);
    EXPECT_EQ(m_sim->SaveCount(), 1);
    EXPECT_NE(m_sim->RunningConfig().find("hostname Branch-7\n"), std::string::npos);
    EXPECT_EQ(m_bus->Count(MT_QORV_ROUTER_CONFIGURED), 1u);
    // The bookkeeping hangs on the configured message, so that has to come before the request is
    // reported complete; otherwise a caller could look for the file too early. Position gives -1
    // for a message never heard, which would also compare as earlier, hence the count check first.
    EXPECT_LT(Position(MT_QORV_ROUTER_CONFIGURED, 0), Position(MT_MODEL_REQUEST_COMPLETE, handle));

    // The configured router's file and the host's records.
    EXPECT_TRUE(std::filesystem::exists(Cwd("Branch-7.CFG")));
    const std::string self = RouterKey("Branch-7");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, self, "Address"), "127.0.0.1");
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, self, "Connect"), static_cast<DWORD>(CONNECTION_C_TELNET));
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, self, "UseOneBChannel"), 1u);
    // "Core" is not part of the model built above; it comes from the neighbours found when the
    // session opened.
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, RouterKey("Core"), "Package"), "Heron Router");
}

TEST_F(ConfigureTest, ACopyInAFileLeavesTheRouterItsSessionAndItsRecord)
{
    IspOverIsdn();
    Open();
    // The router is watched while the copies are written.
    DWORD watch = 0;
    // Repeat count 0 keeps this request running through both copies. If a copy touched the model's
    // own session or requests, the watch would end.
    ASSERT_EQ(model->KeepRouterCurrent(&watch, 0, 20), E_PENDING);
    const std::string path = Path("branch-7.qorv");
    // The failing case comes first, so the second also shows that a failed copy does not spoil the
    // next one, and the file read at the end is that of the good copy.
    const struct {
        const char* what;
        const char* password;
        HRESULT result;
    } cases[] = {
        {"a password that would ask the router for help", "Pw?1", E_INVALIDARG},
        {"the model as it is", "Login-Pw-1", S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(data->SetPassword(c.password), S_OK);
        // Taken anew in each round: the failed copy must add no configured message, the good one
        // exactly one.
        const size_t configured = m_bus->Count(MT_QORV_ROUTER_CONFIGURED);
        EXPECT_EQ(Run([&] { return model->SaveToQorvConfigFile(path.c_str()); }), c.result);
        EXPECT_EQ(m_bus->Count(MT_QORV_ROUTER_CONFIGURED), configured + (c.result == S_OK ? 1 : 0));
        // The model's own session, its requests and the host's record of the router are as
        // they were.
        DWORD type = 0;
        EXPECT_EQ(model->GetDeviceType(&type), S_OK);
        EXPECT_EQ(type, DEVICE_TYPE_ROUTER);
        EXPECT_EQ(model->IsConnected(), S_OK);
        EXPECT_EQ(CurrentType(), CONNECTION_C_TELNET);
        // The good copy sends the configured message too, yet the host's record must keep the
        // telnet type and not take on that of the file.
        EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, RouterKey("Branch-7"), "Connect"),
                  static_cast<DWORD>(CONNECTION_C_TELNET));
        // Starts as 1, so the 0 expected below has to be written by the model.
        BOOL done = 1;
        EXPECT_EQ(model->IsRequestComplete(watch, &done), S_OK);
        EXPECT_EQ(done, 0);
    }
    // The watch is still open, so the message for "all complete" must not have been sent when the
    // copies ended.
    EXPECT_EQ(m_bus->Count(MT_MODEL_ALL_REQUESTS_COMPLETE), 0u);
    const std::string text = hub_test::ReadFile(path);
    EXPECT_EQ(text.rfind("! Kolvex Qorv router configuration file\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("hostname Branch-7\r\n"), std::string::npos);
    // "end" and the two line end characters make five. The file has Windows line ends, while the
    // simulator's configuration is compared with plain "\n".
    EXPECT_EQ(text.substr(text.size() - 5), "end\r\n");
    // No hostname line may have reached the router, which shows that the copy was written to a
    // target of its own and not over the open session.
    for (const std::string& line : m_sim->ReceivedLines())
        EXPECT_EQ(line.find("hostname"), std::string::npos) << line;

    // The watch goes on with the router.
    const int polled = Received("show process cpu");
    const auto until = std::chrono::steady_clock::now() + kHangGuard;
    // The time limit turns a watch that has stopped into a failed check below instead of a test
    // that hangs.
    while (Received("show process cpu") <= polled && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(Received("show process cpu"), polled);
    // The watch would never end by itself, so it is cancelled before the fixture is taken down.
    EXPECT_EQ(model->CancelRequest(watch, TRUE), S_OK);
}

TEST_F(ConfigureTest, AChosenTemplateIsSentInsteadOfTheModelUntilItIsDropped)
{
    IspOverIsdn();
    Open();
    // Each marker in angle brackets is a field, numbered from 0 in order of appearance: the router
    // name is field 0, the LAN text field 1.
    hub_test::WriteFile(Path("branch.tpl"), "! Provider template\r\n! Kolvex Trellan Template\r\n"
                                            "hostname <name,\"Router name\",String,\"Basics\">\r\n"
                                            "interface Ethernet0\r\n description <lan,\"LAN text\",String,\"LAN\">\r\n!\r\n");
    CTemplateFileParser parser;
    // The order matters: both file names first, then Parse to find the fields, then their values,
    // and Generate last to write the output file that is sent.
    ASSERT_EQ(parser.SetInputFileName(Path("branch.tpl").c_str()), S_OK);
    ASSERT_EQ(parser.SetOutputFileName(Path("branch.out").c_str()), S_OK);
    ASSERT_EQ(parser.Parse(), S_OK);
    ASSERT_EQ(parser.SetFieldValue(0, "Tmpl-1"), S_OK);
    ASSERT_EQ(parser.SetFieldValue(1, "LAN side"), S_OK);
    ASSERT_EQ(parser.Generate(), S_OK);

    // From here on ConfigureRouter sends the generated file. The parser is a local object and
    // stays in scope until it is dropped again below.
    ASSERT_EQ(model->SetTFP(&parser), S_OK);
    EXPECT_EQ(Run([&] { return model->ConfigureRouter(); }), S_OK);
    // Looked up in the startup configuration, not the running one, so it proves that the template
    // was saved as well as sent.
    EXPECT_NE(m_sim->StartupConfig().find("hostname Tmpl-1\n"), std::string::npos);
    EXPECT_NE(m_sim->StartupConfig().find(" description LAN side\n"), std::string::npos);
    EXPECT_EQ(Received("hostname Branch-7"), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("branch.out")));  // sent, saved and deleted
    EXPECT_EQ(m_bus->Count(MT_QORV_ROUTER_CONFIGURED), 1u);

    // Without a template the next request sends the model again: the count of "hostname Branch-7"
    // goes from 0 to 1 and the router has saved twice in all.
    ASSERT_EQ(model->SetTFP(nullptr), S_OK);
    EXPECT_EQ(Run([&] { return model->ConfigureRouter(); }), S_OK);
    EXPECT_EQ(Received("hostname Branch-7"), 1);
    EXPECT_EQ(m_sim->SaveCount(), 2);
}

TEST_F(ConfigureTest, ARefusedCommandFailsTheRequestAndIsNamed)
{
    IspOverIsdn();
    Open();
    CString line;
    // Nothing has been refused yet, which is told by S_FALSE and not by an error.
    EXPECT_EQ(model->GetRefusedCommand(line), S_FALSE);
    // The second command is one the router does not know. It stands between two valid ones, so the
    // refusal comes in the middle of the configuration.
    hub_test::WriteFile(Path("branch.tpl"), "! Provider template\r\n! Kolvex Trellan Template\r\n"
                                            "hostname <name,\"Router name\",String,\"Basics\">\r\nip frobnicate 7\r\n"
                                            "interface Ethernet0\r\n");
    CTemplateFileParser parser;
    ASSERT_EQ(parser.SetInputFileName(Path("branch.tpl").c_str()), S_OK);
    ASSERT_EQ(parser.SetOutputFileName(Path("branch.out").c_str()), S_OK);
    ASSERT_EQ(parser.Parse(), S_OK);
    ASSERT_EQ(parser.SetFieldValue(0, "Tmpl-1"), S_OK);
    ASSERT_EQ(parser.Generate(), S_OK);
    ASSERT_EQ(model->SetTFP(&parser), S_OK);
    EXPECT_EQ(Run([&] { return model->ConfigureRouter(); }), CMDTARGET_E_REFUSED);
    ASSERT_EQ(model->GetRefusedCommand(line), S_OK);
    // The name is the command as it stands in the template, without a line end.
    EXPECT_EQ(std::string(line), "ip frobnicate 7");
    // A refused configuration is neither saved on the router nor announced, so the host's
    // bookkeeping does not run either.
    EXPECT_EQ(m_sim->SaveCount(), 0);
    EXPECT_EQ(m_bus->Count(MT_QORV_ROUTER_CONFIGURED), 0u);
    // The model lives on into the fixture's TearDown while the parser ends with this test, so the
    // model has to let go of it here.
    ASSERT_EQ(model->SetTFP(nullptr), S_OK);
}

TEST_F(ConfigureTest, OneObjectsOperationsRunAsRequests)
{
    IspOverIsdn();
    CLine* console = nullptr;
    ASSERT_EQ(data->GetLine(0, &console), S_OK);
    CService* routing = nullptr;
    ASSERT_EQ(data->GetService(&routing, SERVICE_IPROUTING, 0), S_OK);
    // Reports on the bus name their object by its address, passed as the message parameter.
    const LPARAM lan = reinterpret_cast<LPARAM>(m_lan);
    // A message of 0 or a null line means that there is nothing to check on that side. The LAN is
    // shut down before it is started, so it ends up enabled.
    const struct {
        const char* name;
        std::function<HRESULT()> op;
        DWORD message;  // the session's report, with its parameter
        LPARAM param;
        const char* line;  // a line the router received
    } cases[] = {
        {"ConfigureInterface", [&] { return model->ConfigureInterface(m_lan); }, MT_QORV_ETHERNET_INTERFACE_CONFIGURED,
         lan, "interface ethernet 0"},
        {"ShutdownInterface", [&] { return model->ShutdownInterface(m_lan); }, MT_QORV_INTERFACE_SHUT_DOWN, lan,
         "shutdown"},
        {"StartupInterface", [&] { return model->StartupInterface(m_lan); }, MT_QORV_INTERFACE_STARTED, lan,
         "no shutdown"},
        {"ConfigureLine", [&] { return model->ConfigureLine(console); }, MT_QORV_CONSOLE_LINE_CONFIGURED,
         reinterpret_cast<LPARAM>(console), "line console 0"},
        {"ConfigureService", [&] { return model->ConfigureService(routing); }, 0, 0, nullptr},
        {"TestService", [&] { return model->TestService(routing); }, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.op), S_OK);
        if (c.message) {
            EXPECT_TRUE(m_bus->Has(c.message, c.param));
        }
        if (c.line) {
            // At least one and not exactly one, because the counts cover the whole test and
            // several operations may send the same line.
            EXPECT_GE(Received(c.line), 1);
        }
    }
}

TEST_F(ConfigureTest, TheTestsRunAsRequestsAndReportTheirOutcome)
{
    IspOverIsdn();
    CInterface* serial = e2e::Interface(data, INTERFACE_SERIAL, 0);
    ASSERT_NE(serial, nullptr);
    // "Passed" means only that the test could be carried out. The serial line that is down reports
    // success as well; its state is read from the interface afterwards.
    struct Case {
        const char* name;
        std::function<HRESULT(DWORD*)> op;
        DWORD passed;  // the report of a test that ran
        DWORD failed;  // the report of a test that could not run
        LPARAM param;
    };
    const Case cases[] = {
        {"TestInterface on the LAN", [&](DWORD* h) { return model->TestInterface(m_lan, h); },
         MT_QORV_TEST_INTERFACE_SUCCESS, MT_QORV_TEST_INTERFACE_FAIL, reinterpret_cast<LPARAM>(m_lan)},
        {"TestInterface on a line that is down", [&](DWORD* h) { return model->TestInterface(serial, h); },
         MT_QORV_TEST_INTERFACE_SUCCESS, MT_QORV_TEST_INTERFACE_FAIL, reinterpret_cast<LPARAM>(serial)},
        {"TestConnection over ISDN", [&](DWORD* h) { return model->TestConnection(m_dialer, h); },
         MT_QORV_TEST_CONNECTION_SUCCESS, MT_QORV_TEST_CONNECTION_FAIL, reinterpret_cast<LPARAM>(m_dialer)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value no request is expected to have, so that the comparison with the handle Run saw
        // proves that the model filled it in.
        DWORD handle = 0xABCD;
        DWORD ended = 0;
        EXPECT_EQ(Run([&] { return c.op(&handle); }, &ended), S_OK);
        EXPECT_EQ(handle, ended);
        EXPECT_TRUE(m_bus->Has(c.passed, c.param));
        EXPECT_FALSE(m_bus->Has(c.failed, c.param));
    }
    // Starts as up, so the down expected below can only come from what the test found and stored.
    INTERFACE_STATUS status = INTERFACE_STATUS_UP;
    serial->GetInterfaceStatus(&status);
    EXPECT_EQ(status, INTERFACE_STATUS_DOWN);
    EXPECT_GE(m_sim->CallCount(), 1);  // the connection test dialled

    // A router that refuses the login: no test can run.
    m_sim->SetRefusePassword(true);
    // Cutting the open links forces the next request to log in again, and that login is now
    // refused.
    m_sim->DropLinks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused login closes the session, which cancels what runs: wait for the end of that.
        ASSERT_TRUE(m_bus->WaitCount(MT_MODEL_ALL_REQUESTS_COMPLETE, m_bus->Count(MT_QORV_ROUTER_DISCONNECTED)));
        DWORD handle = 0;
        EXPECT_TRUE(FAILED(Run([&] { return c.op(&handle); })));
        // The first loop checked that none of these failure reports had been heard, so this one
        // belongs to the refused login.
        EXPECT_TRUE(m_bus->Has(c.failed, c.param));
    }
}

TEST_F(ConfigureTest, KeepCurrentLoopsPollTheRouterUntilDoneOrCancelled)
{
    IspOverIsdn();
    CService* routing = nullptr;
    ASSERT_EQ(data->GetService(&routing, SERVICE_IPROUTING, 0), S_OK);
    DWORD handle = 0;
    // Two polls, 50 apart, after which the request ends by itself. The router must have been asked
    // exactly twice.
    EXPECT_EQ(Run([&] { return model->KeepInterfaceCurrent(&handle, m_lan, 2, 50); }), S_OK);
    EXPECT_EQ(Received("show interface ethernet 0"), 2);
    EXPECT_TRUE(m_bus->Has(MT_DATA_INTERFACE_STATUS_CHANGED, reinterpret_cast<LPARAM>(m_lan)));
    // An interval of 0 polls without a pause. The handle can be reused because the earlier request
    // has ended.
    EXPECT_EQ(Run([&] { return model->KeepServiceCurrent(&handle, routing, 2, 0); }), S_OK);

    // Repeat 0: the router is polled until the request is cancelled.
    ASSERT_EQ(model->KeepRouterCurrent(&handle, 0, 50), E_PENDING);
    const auto until = std::chrono::steady_clock::now() + kHangGuard;
    // Waits for a second poll before cancelling, since a single one would not show that the
    // request repeats. The time limit keeps a failure from hanging the test.
    while (Received("show process cpu") < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(Received("show process cpu"), 2);
    EXPECT_EQ(model->CancelRequest(handle, TRUE), S_OK);
    ASSERT_TRUE(m_bus->WaitFor(MT_MODEL_REQUEST_COMPLETE, static_cast<LPARAM>(handle)));
    LONG result = E_FAIL;
    EXPECT_EQ(model->GetRequestResult(handle, &result), S_OK);
    // The cancel may arrive between two polls or in the middle of one, so both results are
    // correct.
    EXPECT_TRUE(result == S_OK || result == E_ABORT) << std::hex << result;
    CRouterMBoard* board = nullptr;
    ASSERT_EQ(data->GetRouterMBoard(&board), S_OK);
    int cpu = 0;
    board->GetCPU5Sec(&cpu);
    // The polls also fill the model: the load the simulator was given has to turn up in the
    // board's data.
    EXPECT_EQ(cpu, m_profile.cpu5s);
}

} // namespace
