// The real "trellan --headless" used at a terminal: message boxes and dialogs wait for the answers
// typed, a failed move is told on the page, a damaged saved state and a failed save at the end are
// told, and the monitor adds a router and logs in to the router simulator on loopback.
#include "Trellan/tests/ConsoleProgram.h"

#include "Trellan/CommandLine.h"

#include "Hubcore/tests/IsolatedTestSupport.h"
#include "Testing/RouterSim.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using console_test::ConsoleProgram;

const std::string kBin = TRELLAN_BIN_DIR;
constexpr const char* kRouterList = "10001";

::testing::AssertionResult Has(const std::string& text, const std::string& piece)
{
    if (text.find(piece) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no\n" << piece << "\nin\n" << text;
}

class ConsoleProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = hub_test::TempFolder("trellan-console");
        std::filesystem::create_directories(m_root + "/run");
        std::filesystem::permissions(m_root + "/run", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(Data());
        ConsoleProgram registration;
        ASSERT_TRUE(registration.Start(kBin + "/trellan", {"--register"}, m_root, Data()));
        std::string output;
        ASSERT_EQ(registration.Finish(&output), 0) << output;
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    // A program folder of its own: the program copied, the rest the build put beside it linked.
    static void ProgramFolder(const std::string& folder)
    {
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(kBin)) {
            const std::string name = entry.path().filename().string();
            if (name == "trellan")
                std::filesystem::copy_file(entry.path(), folder + "/trellan");
            else
                std::filesystem::create_symlink(entry.path(), folder + "/" + name);
        }
    }
    std::string Data(const std::string& name = "") const { return m_root + "/data" + (name.empty() ? "" : "/" + name); }
    // Starts the program of the build (or program) on the console.
    void Start(ConsoleProgram& p, const std::vector<std::string>& args = {}, const std::string& program = "")
    {
        std::vector<std::string> all{"--headless"};
        all.insert(all.end(), args.begin(), args.end());
        ASSERT_TRUE(p.Start(program.empty() ? kBin + "/trellan" : program, all, m_root, Data()));
    }

    std::string m_root;
};

TEST_F(ConsoleProgramTest, AMessageBoxWaitsForTheAnswerTypedAndTheEndOfTheInputClosesIt)
{
    ConsoleProgram first;
    Start(first);
    first.WaitFor("== Welcome ==  (SplashState)\n");
    // A line longer than the console takes is refused, and the next one is read.
    first.Type(std::string(16u << 20, 'x'));
    first.Type("where");
    EXPECT_TRUE(Has(first.WaitFor("SplashState\n"), "the line is longer than 4096 characters: it was not taken\n"));

    // A second wizard: its message box, and nothing but its answer is taken.
    ConsoleProgram second;
    Start(second);
    const std::string box = second.WaitFor("Buttons: [OK]  (type: answer ok)\n");
    EXPECT_TRUE(Has(box, "== Message: Kolvex Trellan ==\nFailed to start Trellan Setup.\nThis occurred because:\n"));
    second.Type("next");
    second.Type("answer yes");
    second.Type("answer ok");
    std::string rest;
    EXPECT_EQ(second.Finish(&rest), 1);
    EXPECT_TRUE(Has(rest, "a message box waits: answer ok (show prints it again)\n"
                          "the message box has no button \"yes\": answer ok\n"
                          "trellan: the state \"SetupMainState\" could not be started"));

    // The input ends while the box waits: closed as its close box would, and said.
    ConsoleProgram third;
    Start(third);
    EXPECT_EQ(third.Finish(&rest), 1);
    EXPECT_TRUE(Has(rest, "Buttons: [OK]  (type: answer ok)\n(the input ended: the message box is closed, answered ok)\n"));

    EXPECT_EQ(first.Finish(), 0);
}

TEST_F(ConsoleProgramTest, TheExitQuestionIsADialogOfTypedCommandsAndAFailedSaveIsToldWithAFailingStatus)
{
    // The wizard's state cannot be written where it belongs.
    std::filesystem::create_directories(Data("TRELLAN.STM"));
    ConsoleProgram p;
    Start(p);
    p.Type("next");
    p.Type(std::string("select ") + kRouterList + " Create File for Heron Router");
    p.Type("next");
    p.WaitFor("== Type of Setup ==  (SetupType\\TypeOfSetup)\n");
    // The question is the page the commands work on until it ends; the page comes back after No.
    p.Type("exit");
    p.WaitFor("== Kolvex Trellan Setup ==  (dialog)\n");
    const std::string question = p.WaitFor("  2 button \"No\"\n");
    EXPECT_TRUE(Has(question, "Page:\n  Are you sure you want to exit?\n"));
    EXPECT_EQ(question.find("Tasks:"), std::string::npos) << question;
    p.Type("next");
    p.Type("set 1002 x");
    p.Type("click 2");
    EXPECT_TRUE(Has(p.WaitFor("== Type of Setup ==  (SetupType\\TypeOfSetup)\n"),
                    "a dialog is open: close it first (its OK or Cancel)\n"
                    "no control 1002 on this page\n"
                    "exit: the program goes on\n"));
    // Its buttons answer it as they say.
    p.Type("exit");
    p.WaitFor("== Kolvex Trellan Setup ==  (dialog)\n");
    p.Type("answer ok");
    p.Type("answer no");
    EXPECT_TRUE(Has(p.WaitFor("exit: the program goes on\n"),
                    "the dialog has no button \"ok\": answer yes|no, or click ID\n"));
    // Yes: the state cannot be saved; the user is told, and the program ends with a failure.
    p.Type("exit");
    p.WaitFor("== Kolvex Trellan Setup ==  (dialog)\n");
    p.Type("answer yes");
    EXPECT_TRUE(Has(p.WaitFor("Buttons: [OK]  (type: answer ok)\n"),
                    "== Message: Kolvex Trellan Setup ==\nYour settings could not be saved.\n"));
    p.Type("answer ok");
    std::string rest;
    EXPECT_EQ(p.Finish(&rest), 1);
    EXPECT_TRUE(Has(rest, "exit: the program ends\n"));
}

// Yes to the exit question ends the program: the page it leaves is not printed again (its buttons
// disabled under the question).
TEST_F(ConsoleProgramTest, YesToTheExitQuestionEndsWithoutThePageAgain)
{
    ConsoleProgram p;
    Start(p);
    p.WaitFor("== Welcome ==  (SplashState)\n");
    p.Type("exit");
    p.WaitFor("  2 button \"No\"\n");
    p.Type("answer yes");
    std::string rest;
    EXPECT_EQ(p.Finish(&rest), 0);
    EXPECT_EQ(rest, "exit: the program ends\n");
}

TEST_F(ConsoleProgramTest, ADamagedSavedStateIsToldAndTheWizardStartsAfresh)
{
    hub_test::WriteFile(Data("TRELLAN.STM"), "not a saved wizard");
    ConsoleProgram p;
    Start(p);
    EXPECT_TRUE(Has(p.WaitFor("Buttons: [OK]  (type: answer ok)\n"),
                    "== Message: Kolvex Trellan ==\nThe setup you left last time could not be restored."));
    p.Type("answer ok");
    p.WaitFor("== Welcome ==  (SplashState)\n");
    EXPECT_FALSE(std::filesystem::exists(Data("TRELLAN.STM")));
    EXPECT_EQ(p.Finish(), 0);
}

TEST_F(ConsoleProgramTest, AFailedNextIsToldOnThePageAndAMissingShippedFileAtTheStart)
{
    // The program in a folder of its own that lacks the model database it ships with.
    const std::string folder = m_root + "/program";
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(kBin)) {
        const std::string name = entry.path().filename().string();
        if (name == "trellan")
            std::filesystem::copy_file(entry.path(), folder + "/trellan");
        else if (name != "ModelDB.txt")
            std::filesystem::create_symlink(entry.path(), folder + "/" + name);
    }
    ConsoleProgram p;
    Start(p, {}, folder + "/trellan");
    EXPECT_TRUE(Has(p.WaitFor("== Welcome =="), "trellan: the file ModelDB.txt is missing: it belongs beside the program (" +
                                                    folder + ")\n"));
    p.Type("next");
    p.Type(std::string("select ") + kRouterList + " Create File for Heron Router");
    p.Type("next");
    p.WaitFor("== Type of Setup ==  (SetupType\\TypeOfSetup)\n");
    // Next cannot open the model page: the user stays, told what failed.
    p.Type("next");
    p.Type("where");
    const std::string page = p.WaitFor("\nSetupType\\TypeOfSetup\n");
    EXPECT_TRUE(Has(page, "== Type of Setup ==  (SetupType\\TypeOfSetup)\n"));
    EXPECT_TRUE(Has(page, "Error: The wizard could not go to \"Router Model and Options\": opening it failed "
                          "(error 0x80004005).\n"));
    EXPECT_EQ(p.Finish(), 0);
}

// Without a data folder named, the data lives in the user's data home: what an earlier version left
// beside the program is moved there at the first start, which says so, and is used from there.
TEST_F(ConsoleProgramTest, TheDataLivesInTheUsersDataHomeAndAnEarlierVersionsDataMovesThereOnce)
{
    const std::string folder = m_root + "/program", home = m_root + "/home";
    const std::string data = home + "/.local/share/trellan";
    ProgramFolder(folder);
    std::filesystem::create_directories(home);
    hub_test::WriteFile(folder + "/Branch.CFG", "[Router]\r\nName=Branch\r\n");
    hub_test::WriteFile(folder + "/trellan.ini", "[TrellanAdmin]\r\nDiscoveryPort=5353\r\n");
    const std::vector<std::string> env = {"HOME=" + home, "XDG_DATA_HOME="};
    {
        ConsoleProgram p;
        ASSERT_TRUE(p.Start(folder + "/trellan", {"--headless"}, m_root, "", env));
        EXPECT_TRUE(Has(p.WaitFor("== Welcome =="), "trellan: Your data now lives in " + data + ". Moved there from " +
                                                        folder + ": \"Branch.CFG\", \"trellan.ini\".\n"));
        // The setup left half-way is kept in the data folder.
        p.Type("next");
        p.Type(std::string("select ") + kRouterList + " Create File for Heron Router");
        p.Type("next");
        p.WaitFor("== Type of Setup ==  (SetupType\\TypeOfSetup)\n");
        p.Type("exit");
        p.WaitFor("(dialog)\n");
        p.Type("answer yes");
        EXPECT_EQ(p.Finish(), 0);
    }
    EXPECT_EQ(hub_test::ReadFile(data + "/Branch.CFG"), "[Router]\r\nName=Branch\r\n");
    EXPECT_EQ(hub_test::ReadFile(data + "/trellan.ini"), "[TrellanAdmin]\r\nDiscoveryPort=5353\r\n");
    EXPECT_TRUE(std::filesystem::exists(data + "/TRELLAN.STM"));
    for (const char* name : {"Branch.CFG", "trellan.ini", "TRELLAN.STM"})
        EXPECT_FALSE(std::filesystem::exists(folder + "/" + name)) << name;
    EXPECT_TRUE(std::filesystem::exists(folder + "/ModelDB.txt"));

    // The next start says nothing of a move and comes back where the user left.
    ConsoleProgram again;
    ASSERT_TRUE(again.Start(folder + "/trellan", {"--headless"}, m_root, "", env));
    const std::string shown = again.WaitFor("== Type of Setup ==  (SetupType\\TypeOfSetup)\n");
    EXPECT_EQ(shown.find("Your data now lives"), std::string::npos) << shown;
    EXPECT_EQ(again.Finish(), 0);
}

// An earlier file whose name the data folder has (in another case) moves there under a name of its
// own; the first start says where, the later ones say nothing, and nothing is overwritten.
TEST_F(ConsoleProgramTest, AnEarlierFileWhoseNameTheDataFolderHasMovesThereUnderANewNameToldOnce)
{
    const std::string folder = m_root + "/program", home = m_root + "/home";
    const std::string data = home + "/.local/share/trellan";
    ProgramFolder(folder);
    std::filesystem::create_directories(data);
    hub_test::WriteFile(folder + "/branch.cfg", "[Router]\r\nName=Earlier\r\n");
    hub_test::WriteFile(data + "/Branch.CFG", "[Router]\r\nName=Branch\r\n");
    const std::vector<std::string> env = {"HOME=" + home, "XDG_DATA_HOME="};
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        ConsoleProgram p;
        ASSERT_TRUE(p.Start(folder + "/trellan", {"--headless"}, m_root, "", env));
        const std::string shown = p.WaitFor("== Welcome ==");
        if (start == 1)
            EXPECT_TRUE(Has(shown, "trellan: Your data now lives in " + data + ". Moved there from " + folder +
                                       ": \"branch.cfg\" as \"branch (earlier).cfg\". The files the data folder had "
                                       "of those names are left as they were.\n"));
        else
            EXPECT_EQ(shown.find("Your data now lives"), std::string::npos) << shown;
        EXPECT_EQ(p.Finish(), 0);
        EXPECT_EQ(hub_test::ReadFile(data + "/Branch.CFG"), "[Router]\r\nName=Branch\r\n");
        EXPECT_EQ(hub_test::ReadFile(data + "/branch (earlier).cfg"), "[Router]\r\nName=Earlier\r\n");
        EXPECT_FALSE(std::filesystem::exists(folder + "/branch.cfg"));
    }
}

// A start that cannot go on (no display) has moved the earlier files already: it says so before it
// ends, and the next start says nothing of it again.
TEST_F(ConsoleProgramTest, AStartWithoutADisplayTellsWhatItMovedBeforeItEnds)
{
    const std::string folder = m_root + "/program", home = m_root + "/home";
    const std::string data = home + "/.local/share/trellan";
    ProgramFolder(folder);
    std::filesystem::create_directories(home);
    hub_test::WriteFile(folder + "/Branch.CFG", "[Router]\r\nName=Branch\r\n");
    std::vector<std::string> env = {"HOME=" + home, "XDG_DATA_HOME=", "DISPLAY=", "WAYLAND_DISPLAY="};
    ConsoleProgram p;
    ASSERT_TRUE(p.Start(folder + "/trellan", {}, m_root, "", env));
    std::string shown;
    EXPECT_EQ(p.Finish(&shown), kNoDisplayStatus);
    EXPECT_TRUE(Has(shown, "trellan: no display"));
    EXPECT_TRUE(Has(shown, "trellan: Your data now lives in " + data + ". Moved there from " + folder +
                               ": \"Branch.CFG\".\n"));
    EXPECT_EQ(hub_test::ReadFile(data + "/Branch.CFG"), "[Router]\r\nName=Branch\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder + "/Branch.CFG"));

    ConsoleProgram again;
    ASSERT_TRUE(again.Start(folder + "/trellan", {"--headless"}, m_root, "", env));
    const std::string next = again.WaitFor("== Welcome ==");
    EXPECT_EQ(next.find("Your data now lives"), std::string::npos) << next;
    EXPECT_EQ(again.Finish(), 0);
}

TEST_F(ConsoleProgramTest, TheMonitorAddsARouterAndLogsInAtTheConsole)
{
    routersim::Profile profile;
    profile.hostname = "Branch";
    profile.model = "WN-H";
    profile.loginUser = "opsuser";
    profile.loginPassword = "Pw0rd-xq";
    profile.enablePassword = "En4ble-zk";
    profile.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                          {"BRI0", "BRI with S/T interface", "up", "up", "", ""}};
    routersim::Simulator router(profile);
    const uint16_t port = router.StartTelnet("127.0.0.1", 0);

    ConsoleProgram p;
    Start(p, {"-s", "monitor"});
    // No router yet: the monitor asks for one.
    p.WaitFor("== Add New Router ==  (dialog)\n");
    p.Type("set 3282 Branch");
    p.Type("check 3284");
    p.Type("uncheck 3287");
    p.Type("set 3283 " + std::to_string(port));
    // A mistyped address: the dialog has no help pane, the field's refusal is told in words.
    p.Type("set 3281 10.1.1.300");
    p.WaitFor("Error: The number is out of range.");
    p.Type("set 3281 127.0.0.1");
    p.Type("click 1");
    // The login, then the router's window.
    p.WaitFor("== Security Information for Branch ==  (dialog)\n");
    p.Type("set 3277 opsuser");
    p.Type("set 3278 Pw0rd-xq");
    p.Type("set 3279 En4ble-zk");
    p.Type("click 1");
    const std::string connected = p.WaitFor("(HeronMonitor)\n");
    EXPECT_EQ(connected.find("Pw0rd-xq"), std::string::npos);
    EXPECT_EQ(connected.find("== Message"), std::string::npos) << connected;
    // The router's window: its page strip picks a page; the frame has no Next.
    p.Type("select 1005 performance");
    EXPECT_TRUE(Has(p.WaitFor("      * Performance\n"), "  1005 list:\n        Home\n      * Performance\n"));
    p.Type("next");
    p.WaitFor("next: this window has no Next button\n");
    // The menu's commands, with the dialogs they open.
    p.Type("menu");
    EXPECT_TRUE(Has(p.WaitFor("About Trellan Monitor...\n"), "  Router:\n    3757 Monitor...\n"));
    p.Type("menu Properties");
    p.WaitFor("== Router Properties ==  (dialog)\n");
    p.WaitFor("3283 edit \"Port\": \"" + std::to_string(port) + "\"\n");
    p.Type("click 2");
    p.WaitFor("(HeronMonitor)\n");
    // The mail settings and the critical errors, which list the monitor's own kind.
    p.Type("menu E-Mail Settings");
    p.WaitFor("== E-Mail Notification ==  (dialog)\n");
    p.Type("click 2");
    p.WaitFor("(HeronMonitor)\n");
    p.Type("menu Critical Errors");
    p.WaitFor("== Critical Errors ==  (dialog)\n");
    EXPECT_TRUE(Has(p.WaitFor("  2 button \"Cancel\"\n"), "[ ] Router Unreachable\n"));
    // Its rows are ticked one by one, and kept.
    p.Type("check 2200");
    p.Type("check 2200 Router Unreachable");
    EXPECT_TRUE(Has(p.WaitFor("[x] Router Unreachable\n"), "control 2200 is a list of check boxes: check 2200 ITEM\n"));
    p.Type("click 1");
    p.WaitFor("(HeronMonitor)\n");
    p.Type("menu Critical Errors");
    EXPECT_TRUE(Has(p.WaitFor("  2 button \"Cancel\"\n"), "[x] Router Unreachable\n"));
    p.Type("click 2");
    p.WaitFor("(HeronMonitor)\n");
    // The router's cost control: both times typed (a fresh store's clock form is 12-hour), kept for
    // the next opening.
    p.Type("menu Cost Control Settings");
    p.WaitFor("(dialog)\n");
    for (const char* line : {"check 3305", "set 1100 08", "set 1101 30", "set 1102 am", "set 1104 5", "set 1105 45",
                             "set 1106 pm", "click 3312"})
        p.Type(line);
    p.WaitFor("(HeronMonitor)\n");
    p.Type("menu Cost Control Settings");
    const std::string times = p.WaitFor("3312 button");
    EXPECT_TRUE(Has(times, "  1100 edit: \"08\"\n  1101 edit: \"30\"\n  1102 edit: \"AM\"\n"));
    EXPECT_TRUE(Has(times, "  1104 edit: \"05\"\n  1105 edit: \"45\"\n  1106 edit: \"PM\"\n"));
    p.Type("click 3313");
    p.WaitFor("(HeronMonitor)\n");
    p.Type("exit");
    p.WaitFor("exit: the program ends\n");
    std::string rest;
    EXPECT_EQ(p.Finish(&rest), 0) << rest;
}

// The critical errors over the mail settings: show prints the dialog in front; every row is
// named by its text without the blanks around it; closing it shows the mail settings once, usable.
TEST_F(ConsoleProgramTest, TheCriticalErrorsOverTheMailSettingsAreTheDialogInFrontAndEachRowIsNamed)
{
    ConsoleProgram p;
    Start(p, {"-s", "monitor"});
    p.WaitFor("== Add New Router ==  (dialog)\n");
    p.Type("click 2");
    p.WaitFor("(Monitor)\n");
    p.Type("menu E-Mail Settings");
    p.WaitFor("== E-Mail Notification ==  (dialog)\n");
    p.Type("click 2200");
    p.WaitFor("== Critical Errors ==  (dialog)\n");
    p.Type("show");
    p.WaitFor("== Critical Errors ==  (dialog)\n");
    const std::string rows = p.WaitFor("  2 button \"Cancel\"\n");
    const char* names[] = {"WAN Link Down",     "WAN link shutdown.", "WAN link up.",      "LAN link down.",
                           "LAN link shutdown.", "LAN link up.",       "Router Unreachable"};
    for (const char* name : names) {
        EXPECT_TRUE(Has(rows, std::string("[ ] ") + name) || Has(rows, std::string("[ ]  ") + name)) << name;
        p.Type(std::string("check 2200 ") + name);
        const std::string row = p.WaitFor(std::string(name) + (std::string(name) == "Router Unreachable" ? "\n" : " \n"));
        EXPECT_EQ(row.find("no item"), std::string::npos) << name << "\n" << row;
    }
    p.Type("uncheck 2200  lan link UP. ");
    EXPECT_TRUE(Has(p.WaitFor("Router Unreachable\n"), "[ ]  LAN link up. \n"));
    // Cancel: the mail settings come back once, with their buttons usable.
    p.Type("click 2");
    const std::string back = p.WaitFor("  2 button \"Cancel\"\n");
    EXPECT_TRUE(Has(back, "== E-Mail Notification ==  (dialog)\n"));
    EXPECT_EQ(back.find("(disabled)\n  1 button"), std::string::npos) << back;
    p.Type("click 2");
    p.WaitFor("(Monitor)\n");
    p.Type("exit");
    std::string rest;
    EXPECT_EQ(p.Finish(&rest), 0) << rest;
    EXPECT_TRUE(Has(rest, "exit: the program ends\n"));
}

TEST_F(ConsoleProgramTest, WithTwoRoutersTheListShowsBothAndTheOneChosenIsWatchedAndEdited)
{
    // Two routers, each on its own loopback port.
    std::vector<std::unique_ptr<routersim::Simulator>> routers;
    std::vector<std::string> ports;
    for (const char* name : {"Branch", "Depot"}) {
        routersim::Profile profile;
        profile.hostname = name;
        profile.model = "WN-H";
        profile.loginUser = "opsuser";
        profile.loginPassword = "Pw0rd-xq";
        profile.enablePassword = "En4ble-zk";
        profile.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"}};
        routers.push_back(std::make_unique<routersim::Simulator>(profile));
        ports.push_back(std::to_string(routers.back()->StartTelnet("127.0.0.1", 0)));
    }
    ConsoleProgram p;
    Start(p, {"-s", "monitor"});
    auto addRouter = [&p](const std::string& name, const std::string& port) {
        p.WaitFor("== Add New Router ==  (dialog)\n");
        for (const std::string& line : {"set 3282 " + name, std::string("check 3284"), std::string("uncheck 3287"),
                                        "set 3283 " + port, std::string("set 3281 127.0.0.1"), std::string("click 1")})
            p.Type(line);
    };
    auto logIn = [&p](const std::string& name) {
        p.WaitFor("== Security Information for " + name + " ==  (dialog)\n");
        for (const char* line : {"set 3277 opsuser", "set 3278 Pw0rd-xq", "set 3279 En4ble-zk", "click 1"})
            p.Type(line);
        p.WaitFor("(HeronMonitor)\n");
    };
    addRouter("Branch", ports[0]);
    logIn("Branch");
    p.Type("menu New Router");
    addRouter("Depot", ports[1]);
    // The list shows the routers added: both, the one watched marked.
    p.Type("show");
    p.WaitFor("  1001 list:\n      * Branch\n        Depot\n");
    // A router chosen in the list is watched (the second logs in first), and its properties open.
    p.Type("select 1001 Depot");
    logIn("Depot");
    p.Type("select 1001 Branch");
    p.WaitFor("  1001 list:\n      * Branch\n        Depot\n");
    for (const char* name : {"Depot", "Branch"}) {
        p.Type(std::string("select 1001 ") + name);
        p.Type("menu Properties");
        p.WaitFor("== Router Properties ==  (dialog)\n");
        const std::string port = ports[std::string(name) == "Branch" ? 0 : 1];
        EXPECT_TRUE(Has(p.WaitFor("  2 button"), "  3283 edit \"Port\": \"" + port + "\"\n")) << name;
        p.Type("click 2");
        p.WaitFor("(HeronMonitor)\n");
    }
    p.Type("select 1001 Nowhere");
    p.WaitFor("no item \"Nowhere\" in control 1001\n");
    p.Type("exit");
    p.WaitFor("exit: the program ends\n");
    std::string rest;
    EXPECT_EQ(p.Finish(&rest), 0) << rest;
}

}  // namespace
