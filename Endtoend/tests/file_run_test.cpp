// The whole wizard run to a file, one run per kind of setup: the router configuration file and the
// router command file it leaves read back equal to the model the wizard built.
#include "Endtoend/tests/Shapes.h"
#include "Endtoend/tests/WizardRun.h"

#include "Devstore/CurrentConnection.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/RouterMBoard.h"
#include "Devstore/Service.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/RtrInfo.h"
#include "Localsys/HostPC.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IniFile.h"
#include "Parcelo/MessageTarget.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/TaskListCtrl.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

namespace endtoend {
namespace {

class FileRunTest : public WizardRunTest, public ::testing::WithParamInterface<Shape> {};

// The command file a model makes of the router data read back from the configuration file.
std::string CommandsOfReadBack(const std::string& cfg, const std::string& out)
{
    CHostPC* host = nullptr;
    const _PACKAGE_INFO* package = nullptr;
    EXPECT_EQ(CHostPC::Instance(&host), S_OK);
    EXPECT_EQ(host->FindPackageEx("Heron Router", &package), S_OK);
    CModel model(CMessageTarget::NewGroup(), 11, 2, 9, nullptr);
    RTR_INFO info;
    std::strcpy(info.szRouterName, "ReadBack");
    info.dwTargetKind = RTR_TARGET_FILE;
    info.dwConnectionType = CONNECTION_C_FILE;
    info.pPackage = package;
    EXPECT_EQ(model.NewRouter(&info, FALSE), S_OK);
    CRouterData* data = nullptr;
    EXPECT_EQ(model.GetRouterData(&data), S_OK);
    CIniFile ini(cfg.c_str());
    EXPECT_EQ(data->ReadConfigFile(&ini), S_OK);
    EXPECT_EQ(model.SaveToQorvConfigFile(out.c_str()), E_PENDING);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (model.GetOutstandingRequests() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(model.GetOutstandingRequests(), 0);
    return hub_test::ReadFile(out);
}

// The login and kind of connection of from's current connection, given to to's.
void SessionAsIn(CRouterData& from, CRouterData& to)
{
    CCurrentConnection* source = nullptr;
    CCurrentConnection* target = nullptr;
    ASSERT_EQ(from.GetCurrentConnection(&source), S_OK);
    ASSERT_EQ(to.GetCurrentConnection(&target), S_OK);
    char text[256] = {};
    source->GetUserNameA(text, sizeof text);
    target->SetUserName(text);
    source->GetPassword(text, sizeof text);
    target->SetPassword(text);
    source->GetEnablePassword(text, sizeof text);
    target->SetEnablePassword(text);
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    source->GetDesiredConnectionType(&type);
    target->SetDesiredConnectionType(type);
}

// Which parts of two roots differ, for a failure's message.
std::string Differences(CRouterData& a, CRouterData& b)
{
    std::string out;
    CCurrentConnection *ca = nullptr, *cb = nullptr;
    a.GetCurrentConnection(&ca);
    b.GetCurrentConnection(&cb);
    if (ca && cb && !(*ca == *cb))
        out += "current connection\n";
    CKVTSettings *ka = nullptr, *kb = nullptr;
    a.GetKVTSettings(&ka);
    b.GetKVTSettings(&kb);
    if (ka && kb && !(*ka == *kb))
        out += "wizard flags\n";
    CRouterMBoard *ma = nullptr, *mb = nullptr;
    a.GetRouterMBoard(&ma);
    b.GetRouterMBoard(&mb);
    if (ma && mb && !(*ma == *mb))
        out += "main board\n";
    int na = 0, nb = 0;
    a.GetNumberOfInterfaces(&na);
    b.GetNumberOfInterfaces(&nb);
    for (int i = 0; i < na && i < nb; ++i) {
        CInterface *ia = nullptr, *ib = nullptr;
        a.GetInterface(i, &ia);
        b.GetInterface(i, &ib);
        if (ia && ib && !(*ia == *ib))
            out += "interface " + std::to_string(i) + "\n";
    }
    a.GetNumberOfServices(&na, SERVICE_UNKNOWN);
    b.GetNumberOfServices(&nb, SERVICE_UNKNOWN);
    out += "services " + std::to_string(na) + " / " + std::to_string(nb) + "\n";
    for (int i = 0; i < nb; ++i) {
        CService* sb = nullptr;
        SERVICE_TYPE type = SERVICE_UNKNOWN;
        if (FAILED(b.GetService(i, &sb)) || !sb || FAILED(sb->GetType(&type)))
            continue;
        bool found = false;
        for (int j = 0; j < na && !found; ++j) {
            CService* sa = nullptr;
            found = SUCCEEDED(a.GetService(j, &sa)) && sa && *sa == *sb;
        }
        if (!found)
            out += "service of type " + std::to_string(type) + "\n";
    }
    return out;
}

TEST_P(FileRunTest, TheFilesReadBackEqualToTheModel)
{
    const Shape& shape = GetParam();
    ASSERT_EQ(StartWizard(), S_OK);
    const std::vector<Step> steps = FileSteps(shape, Cwd("copy.qorv"));
    Walk(steps);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Current(), "SetupTest\\SetupCompleted") << View();
    // Every task the run went through shows its tick, and so do their headings.
    EXPECT_EQ(UntickedTasks(steps), "") << View();
    EXPECT_EQ(PagesWithoutHelp(), std::vector<std::string>{});
    CRouterData* data = Data();
    ASSERT_NE(data, nullptr);
    // The command file's end also saves the configuration file again (the generation before it
    // rebuilt the derived settings): that save is done once the model's messages are.
    ASSERT_TRUE(SettleUntil([&] { return Model()->GetOutstandingRequests() == 0; }));
    Settle();

    // The configuration file under the router's name, read back whole.
    const std::string cfg = Cwd(shape.router + ".CFG");
    ASSERT_TRUE(std::filesystem::exists(cfg)) << cfg;
    CRouterData back(0ul);
    CIniFile ini(cfg.c_str());
    ASSERT_EQ(back.ReadConfigFile(&ini), S_OK);
    CIniFile now(Cwd("now.cfg").c_str());
    ASSERT_EQ(data->SaveConfigFile(&now), S_OK);
    // The file leaves out the session's login and writes the file target as telnet, by design: the
    // data read back takes them from the model.
    SessionAsIn(*data, back);
    EXPECT_TRUE(back == *data) << Differences(back, *data) << Diff(hub_test::ReadFile(cfg), hub_test::ReadFile(Cwd("now.cfg")));

    // The command file: the commands the model derived, the same as those of the data read back.
    const std::string commands = hub_test::ReadFile(Cwd("copy.qorv"));
    ASSERT_FALSE(commands.empty());
    for (const std::string& line : shape.commands)
        EXPECT_NE(commands.find(line), std::string::npos) << "no \"" << line << "\" in\n" << commands;
    EXPECT_EQ(CommandLines(CommandsOfReadBack(cfg, Cwd("back.qorv"))), CommandLines(commands));
}

// Each address page of a run typed as a person does, with clicks into the boxes of the fields and
// keys, over what the pages filled in: digits without dots, whole addresses over a partial one.
// The model, the configuration file and the command file hold what was typed, without leading zeros.
TEST_F(WizardRunTest, AddressesTypedAfterClicksReachTheFilesAsTypedWithoutLeadingZeros)
{
    constexpr int kRange = 1001, kFirst = 1017, kLast = 1018, kIpAddress = 1011, kIpMask = 1012, kWebServer = 1042;
    Shape shape = FirewallWithServers();
    for (Step& step : shape.wan) {
        if (step.state == "SetupLayer3\\NATPoolD")
            step.actions = {Click(kRange), ClickKeys(kFirst, 2, "200002002016"), ClickKeys(kLast, 4, "200.2.2.30")};
        else if (step.state == "SetupLayer3\\IPD")
            step.actions = {ClickKeys(kIpAddress, 3, "200.1.1.2"), Keys(kIpMask, "255255255000")};
        else if (step.state == "SetupFirewall\\InetSrvISPAddrsD")
            step.actions = {ClickKeys(kWebServer, 4, "200.2.2.20")};
        else if (step.state == "SetupFirewall\\InetSrvLANPromptD")
            step.actions = {ClickKeys(kWebServer, 1, "192168007020")};
    }
    shape.lan = {{"SetupLayer3\\IPD", {ClickKeys(kIpAddress, 2, "192168007001"), Keys(kIpMask, "255.255.255.0")}}};
    ASSERT_EQ(StartWizard(), S_OK);
    Walk(FileSteps(shape, Cwd("copy.qorv")));
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Current(), "SetupTest\\SetupCompleted") << View();
    ASSERT_TRUE(SettleUntil([&] { return Model()->GetOutstandingRequests() == 0; }));
    Settle();
    const std::string cfg = hub_test::ReadFile(Cwd(shape.router + ".CFG"));
    const std::string commands = hub_test::ReadFile(Cwd("copy.qorv"));
    const std::regex quad(R"(\d+\.\d+\.\d+\.\d+)");
    for (const std::string* text : {&cfg, &commands})
        for (std::sregex_iterator it(text->begin(), text->end(), quad), end; it != end; ++it)
            EXPECT_EQ(it->str(), CIPAddress::Canonical(it->str()));
    for (const char* line : {"LANIPAddressE0=192.168.7.1", "WANIPAddressISP=200.1.1.2", "LocalWebServerAddress=192.168.7.20",
                             "ISPWebServerAddress=200.2.2.20", "FirstAddress=200.2.2.16", "LastAddress=200.2.2.30"})
        EXPECT_NE(cfg.find(std::string(line) + "\r"), std::string::npos) << line << "\n" << cfg;
    for (const char* line : {"ip address 192.168.7.1 255.255.255.0", "ip address 200.1.1.2 255.255.255.0",
                             "192.168.7.20 80 200.2.2.20 80", "address 200.2.2.16 200.2.2.19",
                             "address 200.2.2.21 200.2.2.30"})
        EXPECT_NE(commands.find(line), std::string::npos) << line << "\n" << commands;
}

// A road with NAT, page by page: the task list has a current row on each page, on the window and
// on the console; the WAN address page's is the "Remote Addressing" of the address range before it.
TEST_F(WizardRunTest, EveryPageOfARoadWithNatHasItsCurrentTaskRow)
{
    const Shape shape = FirewallWithServers();
    ASSERT_EQ(StartWizard(), S_OK);
    const std::vector<Step> steps = FileSteps(shape, Cwd("copy.qorv"));
    bool wanAddress = false;
    for (const Step& step : steps) {
        ASSERT_NO_FATAL_FAILURE(Walk({step}));
        if (Current() == "SetupTest\\SetupCompleted")
            break;
        void* window = nullptr;
        ASSERT_EQ(m_app->get_MainWindow(&window), S_OK);
        CTaskListCtrl* list = nullptr;
        ASSERT_EQ(static_cast<CWizardFrame*>(window)->GetTaskListControl(&list), S_OK);
        const HTREEITEM row = list->GetSelectedItem();
        EXPECT_NE(row, nullptr) << "no current row on " << Current() << "\n" << View();
        EXPECT_NE(View().find("\n  > "), std::string::npos) << "no current row on the console on " << Current() << "\n" << View();
        if (Current() == "SetupLayer3\\IPD" && row && list->CTreeCtrl::GetParentItem(row) != nullptr &&
            std::string(list->GetItemText(row).Str()) == "Remote Addressing")
            wanAddress = true;
    }
    EXPECT_TRUE(wanAddress) << "the WAN address page is not under \"Remote Addressing\"";
}

INSTANTIATE_TEST_SUITE_P(Shapes, FileRunTest, ::testing::ValuesIn(AllShapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) { return info.param.name; });

}  // namespace
}  // namespace endtoend
