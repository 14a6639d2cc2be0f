/*
 * Runs the application in two ways: inside the test on a headless loop fed through a pipe, and as
 * the built trellan program started by a shell. Inside the test, scripted toy states take the
 * place of real pages; the run or a bus message drives them, and the recorded events show what
 * reached them and in what order. The command-line tables need neither a loop nor a tree. The
 * program runs share one registry file, so their order matters: the plugin registered by the first
 * run serves the later ones until it is unregistered.
 */
#include "Parcelo/MessageTarget.h"
#include "Platform/Shell.h"
#include "Trellan/CommandLine.h"
#include "Trellan/Console.h"
#include "Wizcore/StateTypes.h"

#include "Wizcore/tests/ToyHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

using Names = std::vector<std::string>;

// Each run gets a loop and an application of its own, apart from the fixture's m_loop and m_app,
// while the scripts and the recorded events are the fixture's. A test may therefore call
// RunWithInput several times.
class ApplicationTest : public toy_test::ToyTest {
protected:
    // Runs rootName with a headless loop that reads the given lines as console commands.
    int RunWithInput(const char* rootName, const std::string& input)
    {
        // The whole input is written before anything reads it, so it must fit in the pipe's
        // buffer; a longer one would block here.
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        // With the write end closed the loop meets the end of the input after the last line, which
        // calls the end handler. Left open, a run without an exit command would have nothing to
        // end it.
        close(fds[1]);
        CHeadlessLoop loop(fds[0]);
        auto* app = new CTrellanApplication(loop);
        // This reference keeps the application alive through Run and until the Release after it.
        app->AddRef();
        std::FILE* out = std::tmpfile();
        CConsoleCommands console(*app, out);
        // The handlers hold console by reference and app as a plain pointer, so the loop may call
        // them only while both are alive.
        loop.SetLineHandler([&console](const std::string& line) { console.Handle(line); });
        loop.SetEndHandler([app] { app->Exit(); });
        int rc = app->Run(rootName);
        app->Release();
        std::rewind(out);
        // At most 4096 bytes of the answers are kept; a test with longer output would see it cut.
        char buf[4096];
        size_t n = std::fread(buf, 1, sizeof buf, out);
        m_output.assign(buf, n);
        std::fclose(out);
        close(fds[0]);
        return rc;
    }
    std::string m_output;
};

TEST_F(ApplicationTest, ExitAndStartEndsTheRunningTreeBeforeTheNextRootStarts)
{
    // The first exit starts Monitor through the script, and the remaining "where" and "exit",
    // already waiting in the pipe, must go to the new tree. "next" prints nothing, so the four
    // lines expected are the answers of where, exit, where and exit.
    Script("SetupMainState", {.children = "Toy\\Page1|Toy\\Page2", .onExit = "start:Monitor"});
    Script("Monitor", {.children = "Toy\\Page3"});
    EXPECT_EQ(RunWithInput("SetupMainState", "next\nwhere\nexit\nwhere\nexit\n"), 0);
    EXPECT_EQ(m_output, "Toy\\Page2\nexit: the program ends\nToy\\Page3\nexit: the program ends\n");
    Names events = Events();
    // Gives the place of the first such event, or the size of the list when there is none, so a
    // destroy that never happened fails the comparisons below.
    auto at = [&events](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
    // Every state of the wizard is gone before the next root is made.
    EXPECT_LT(at("destroy SetupMainState"), at("init Monitor"));
    EXPECT_LT(at("destroy Toy\\Page1"), at("init Monitor"));
    EXPECT_LT(at("destroy Toy\\Page2"), at("init Monitor"));
    // The second 20001 reaches no handler: the host ends.
    EXPECT_EQ(Events("destroy").back(), "Monitor");
}

TEST_F(ApplicationTest, TheEndOfTheInputEndsTheHostAndARootThatCannotStartIsReported)
{
    // There is no exit command here: the end of the input alone ends the host, with status 0.
    EXPECT_EQ(RunWithInput("Monitor", "where\n"), 0);
    EXPECT_EQ(m_output, "Monitor\n");
    // The two failures have different statuses: 3 for a root that is not registered, 1 for one
    // that is made but fails its init.
    EXPECT_EQ(RunWithInput("Toy\\Unregistered", ""), 3);
    Script("Monitor", {.failInit = 1});
    EXPECT_EQ(RunWithInput("Monitor", ""), 1);
    EXPECT_EQ(Events("destroy").back(), "Monitor");
}

TEST_F(ApplicationTest, TheStateMachineAnswersItsBusQuery)
{
    ITLStateMachine* machine = nullptr;
    // The message carries the address of the pointer as its parameter, and the machine answers by
    // filling it in.
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_GET_STATE_MACHINE, reinterpret_cast<LPARAM>(&machine), 0);
    ASSERT_EQ(machine, &Machine());
    // The answer comes with a reference, given back here. The pointer keeps its value on purpose:
    // the next query needs one that is not null, and it is only compared afterwards, not released
    // again.
    machine->Release();
    // A pointer already filled in is left alone.
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_GET_STATE_MACHINE, reinterpret_cast<LPARAM>(&machine), 0);
    EXPECT_EQ(machine, &Machine());
}

TEST_F(ApplicationTest, MessagesOfOtherThreadsReachTheStatesOnTheLoopsThread)
{
    Script("SetupMainState", {.children = "Toy\\Page1"});
    ASSERT_EQ(m_app->Start("SetupMainState"), S_OK);
    // Drops the events of the start, so that only the worker's message can appear below.
    m_events.clear();
    std::thread worker([] { CMessageTarget::SendMessageEx(__FILE__, __LINE__, 15035, 0, 3); });
    worker.join();
    // After the join the send has returned, yet no state has heard of it: the message waits for
    // the loop instead of running on the worker.
    EXPECT_TRUE(Events("message", 15035).empty());
    // One pending task carries the message to both states.
    EXPECT_EQ(m_loop.RunPending(), 1);
    // The current state first, then up to the root.
    EXPECT_EQ(Events("message", 15035), (Names{"Toy\\Page1", "SetupMainState"}));
}

TEST_F(ApplicationTest, TheApplicationKeepsTheMainWindowAndTheFrame)
{
    ITLApplication* app = nullptr;
    IUnknown* unknown = nullptr;
    ASSERT_EQ(Machine().get_Application(&unknown), S_OK);
    ASSERT_EQ(unknown->QueryInterface(IID_ITLApplication, reinterpret_cast<void**>(&app)), S_OK);
    unknown->Release();
    void* window = nullptr;
    EXPECT_EQ(app->get_MainWindow(&window), E_FAIL);
    // Any address serves as a window here, since it is only stored and compared.
    int frameWindow = 0;
    app->put_MainWindow(&frameWindow);
    EXPECT_EQ(app->get_MainWindow(&window), S_OK);
    EXPECT_EQ(window, &frameWindow);
    // Setting the main window on the application hands it to the loop as well.
    EXPECT_EQ(m_loop.MainWindow(), &frameWindow);
    // A null name and an empty one are refused with different codes.
    EXPECT_EQ(app->ExitAndStart(nullptr), E_POINTER);
    EXPECT_EQ(app->ExitAndStart(platform::AllocBstrFromUtf8("")), E_INVALIDARG);
    ITLStateMachine* machine = nullptr;
    ASSERT_EQ(app->get_StateMachine(&machine), S_OK);
    EXPECT_EQ(machine, &Machine());
    machine->Release();
    // Ending the tree forgets the main window; the reference from QueryInterface keeps the
    // application valid for the call after it.
    m_app->EndTree();
    EXPECT_EQ(app->get_MainWindow(&window), E_FAIL);
    app->Release();
}

TEST(CommandLineTest, TheRootStateAndTheRegistrationCommands)
{
    // An error leaves the root at its default, and "monitor" in any of the cases tried becomes
    // "Monitor", while "HeronMonitor" stays as typed.
    struct Case {
        std::vector<std::string> args;
        HostCommand command;
        const char* root;
        size_t plugins;
        bool headless = false;
    } cases[] = {
        {{}, HostCommand::Run, "SetupMainState", 0},
        {{"-s", "monitor"}, HostCommand::Run, "Monitor", 0},
        {{"-s", "MONITOR"}, HostCommand::Run, "Monitor", 0},
        {{"/s", "Monitor"}, HostCommand::Run, "Monitor", 0},
        {{"-s", "HeronMonitor"}, HostCommand::Run, "HeronMonitor", 0},
        {{"-s"}, HostCommand::Error, "SetupMainState", 0},
        {{"--register"}, HostCommand::Register, "SetupMainState", 0},
        {{"--register", "a.so", "b.so"}, HostCommand::Register, "SetupMainState", 2},
        {{"--unregister", "a.so"}, HostCommand::Unregister, "SetupMainState", 1},
        {{"--register", "--unregister"}, HostCommand::Error, "SetupMainState", 0},
        {{"--help"}, HostCommand::Help, "SetupMainState", 0},
        {{"-x"}, HostCommand::Error, "SetupMainState", 0},
        {{"--headless", "-s", "monitor"}, HostCommand::Run, "Monitor", 0, true},
        {{"--display"}, HostCommand::Error, "SetupMainState", 0},
    };
    for (const Case& c : cases) {
        HOST_OPTIONS o = ParseHostCommandLine(c.args);
        // The arguments joined into one text name the failing row.
        std::string line;
        for (const auto& a : c.args)
            line += a + " ";
        EXPECT_EQ(o.command, c.command) << line;
        EXPECT_EQ(o.rootState, c.root) << line;
        EXPECT_EQ(o.plugins.size(), c.plugins) << line;
        EXPECT_EQ(o.headless, c.headless) << line;
    }
}

TEST(CommandLineTest, TheArgumentsAreKeptAsOneLineThatSplitsBackTheSame)
{
    // A name with a space and an empty argument are the ones a plain join with spaces would lose.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"--headless"}, {"-s", "Wren Setup"}, {"--headless", "-s", "Wren Setup"}, {"-s", ""}};
    for (const auto& args : cases) {
        const std::string line = HostCommandLine(args);
        EXPECT_EQ(platform::SplitArguments(line), args) << line;
    }
}

// ---- the program ----

std::string RunProgram(const std::vector<std::string>& args, const std::string& input, const std::string& store,
                       int* status, const std::string& environment = "")
{
    // The data folder of the run's own, never the user's.
    std::string command = environment + " TRELLAN_REGISTRY='" + store + "' TRELLAN_DATA_DIR='" + store + ".data' '" +
                          std::string(TRELLAN_BIN_DIR) + "/trellan'";
    // Single quotes keep spaces within an argument; one that itself holds a single quote would
    // break the command. The environment text stands unquoted in front, so it can be a whole "env
    // -u NAME" prefix.
    for (const std::string& a : args)
        command += " '" + a + "'";
    std::string inputFile = store + ".input";
    {
        std::FILE* f = std::fopen(inputFile.c_str(), "w");
        std::fputs(input.c_str(), f);
        std::fclose(f);
    }
    // The error output joins the standard output, so that messages on either are found in the one
    // text returned.
    command += " < '" + inputFile + "' 2>&1";
    std::FILE* p = popen(command.c_str(), "r");
    std::string out;
    std::array<char, 512> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    // pclose gives a wait status, not the exit code itself; a shell that did not exit normally
    // becomes -1.
    int rc = pclose(p);
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

TEST(ProgramTest, RegistersPluginsAndStartsTheRootTheCommandLineNames)
{
    std::string folder = toy_test::TempFolder("trellan");
    std::string store = folder + "/registry.db";
    std::string toy = std::string(TRELLAN_BIN_DIR) + "/WizcoreToyStates.so";
    int status = -1;
    std::string out = RunProgram({"--register", toy}, "", store, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("registered"), std::string::npos) << out;

    // On the console alone: the end of the input ends the host.
    out = RunProgram({"--headless", "-s", "monitor"}, "where\ntree\nexit\n", store, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("on the console alone"), std::string::npos) << out;
    // The line ends around the name matter: the start line also says "starting Monitor", and only
    // the answer to where has the name on a line alone.
    EXPECT_NE(out.find("\nMonitor\n"), std::string::npos) << out;
    out = RunProgram({"--headless"}, "where\n", store, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("\nSetupMainState\n"), std::string::npos) << out;

    // The display by default: the same commands through the Qt loop; without one, a clear
    // refusal that names both ways to run without one.
    out = RunProgram({"-s", "monitor"}, "where\nexit\n", store, &status, "env QT_QPA_PLATFORM=offscreen");
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("with the display"), std::string::npos) << out;
    EXPECT_NE(out.find("\nMonitor\n"), std::string::npos) << out;
    // Without a session's runtime folder (a start as root): Qt gets a private one of the
    // program's, and the console hears nothing of it.
    out = RunProgram({"-s", "monitor"}, "where\nexit\n", store, &status,
                     "env -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen TRELLAN_RUNTIME_DIR='" + folder + "/run'");
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("\nMonitor\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("XDG_RUNTIME_DIR"), std::string::npos) << out;
    struct stat qt {};
    // lstat does not follow a link, so a link in the folder's place would fail the check that it
    // is a directory. The mode must be the owner's alone.
    ASSERT_EQ(::lstat((folder + "/run/qt").c_str(), &qt), 0);
    EXPECT_TRUE(S_ISDIR(qt.st_mode));
    EXPECT_EQ(qt.st_mode & 07777, 0700u);
    out = RunProgram({}, "", store, &status, "env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(status, kNoDisplayStatus) << out;
    EXPECT_NE(out.find("trellan: no display"), std::string::npos) << out;
    EXPECT_NE(out.find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << out;
    EXPECT_NE(out.find("--headless"), std::string::npos) << out;

    // From here the store has no root states, which the runs below rely on.
    out = RunProgram({"--unregister", toy}, "", store, &status);
    EXPECT_EQ(status, 0) << out;
    // A root not registered: the same answer with or without the windows.
    for (const auto& args : {std::vector<std::string>{"--headless"}, std::vector<std::string>{}}) {
        out = RunProgram(args, "", store, &status, "env QT_QPA_PLATFORM=offscreen");
        EXPECT_EQ(status, 3) << out;
        EXPECT_NE(out.find("not registered"), std::string::npos) << out;
    }
    EXPECT_NE(out.find("not registered"), std::string::npos) << out;
    out = RunProgram({"--register", folder + "/missing.so"}, "", store, &status);
    EXPECT_EQ(status, 1) << out;
    out = RunProgram({"--bogus"}, "", store, &status);
    EXPECT_EQ(status, 2) << out;
    // With an error code the removal does not throw, so a failed cleanup does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
