// The wizard's start walked through the headless program's console, as a person at a terminal:
// the real program on a pipe, the plug-ins registered into a temporary store.
#include "Stagemain/tests/StagemainHarness.h"

#include "Widgetry/RouterListCtrl.h"

#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

::testing::AssertionResult Has(const std::string& text, const std::string& piece)
{
    if (text.find(piece) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no\n" << piece << "\nin\n" << text;
}

class ConsoleWalkTest : public stagemain_test::StagemainTest {
protected:
    // Runs "trellan --headless" on the temporary store and folder with the lines on its input;
    // its output (standard output and errors) and exit status.
    std::string RunProgram(const std::string& input, int& status)
    {
        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("TRELLAN_REGISTRY=", 0) != 0 && v.rfind("TRELLAN_DATA_DIR=", 0) != 0 &&
                v.rfind("TRELLAN_KEYFILE=", 0) != 0)
                vars.push_back(v);
        }
        vars.push_back("TRELLAN_REGISTRY=" + m_root + "/registry.db");
        vars.push_back("TRELLAN_DATA_DIR=" + Cwd());
        vars.push_back("TRELLAN_KEYFILE=" + m_root + "/user.key");
        std::vector<char*> envp;
        for (std::string& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string program = std::string(TRELLAN_BIN_DIR) + "/trellan";
        std::string headless = "--headless";
        char* argv[] = {program.data(), headless.data(), nullptr};

        int in[2], out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        const pid_t child = fork();
        if (child == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            close(in[0]);
            close(in[1]);
            close(out[0]);
            close(out[1]);
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        close(in[1]);
        std::string output;
        char buf[4096];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
            output.append(buf, static_cast<size_t>(n));
        close(out[0]);
        int rc = 0;
        EXPECT_EQ(waitpid(child, &rc, 0), child);
        status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        return output;
    }
};

TEST_F(ConsoleWalkTest, WelcomeThenRouterSelectionThenTheSetupRootTypedAtTheConsole)
{
    Packages(stagemain_test::kHeron);
    const std::string list = std::to_string(CRouterListCtrl::kControlId);
    int status = -1;
    const std::string output = RunProgram("where\n"
                                          "click 9999\n"
                                          "show\n"
                                          "where\n"
                                          "next\n"
                                          "select " + list + " Add a New Heron Router\n"
                                          "next\n"
                                          "where\n"
                                          "exit\n"
                                          "click 1\n",
                                          status);
    EXPECT_EQ(status, 0) << output;
    // The welcome page as the wizard starts: its text, and not the task list it hides.
    const std::string welcome = "== Welcome ==  (SplashState)\n"
                                "Page:\n"
                                "  Setup finds your router";
    EXPECT_TRUE(Has(output, "on the console alone"));
    EXPECT_TRUE(Has(output, "help\n== Welcome ==  (SplashState)\n"));
    // A control the page does not have: the error, and the page and state as they were.
    EXPECT_TRUE(Has(output, "SplashState\nno control 9999 on this page\n" + welcome));
    // The frame's buttons below it: the first page has no way back.
    EXPECT_TRUE(Has(output, "Click Next to continue.\n"
                            "Buttons: 1502 \"< Back\" (disabled), 1503 \"Next >\", 1504 \"Exit\", 9 \"Help\"\n"
                            "SplashState\n== Router or File Selection =="));
    EXPECT_EQ(output.find("(no controls)"), std::string::npos) << output;
    // Next: the router selection page and its list, the first entry chosen; then the user's choice.
    EXPECT_TRUE(Has(output, "== Router or File Selection ==  (SelectRouterState)\n"
                            "Tasks:\n"
                            "    Find and Connect\n"
                            "  >   [ ] Router Selection\n"
                            "Page:\n"
                            "  " + list + " list:\n"
                            "      * Create File for Heron Router\n"
                            "        Add a New Heron Router\n"
                            "Help: Choose the router to set up"));
    EXPECT_TRUE(Has(output, "Then click Next.\n"
                            "Buttons: 1502 \"< Back\", 1503 \"Next >\", 1504 \"Exit\", 9 \"Help\"\n"
                            "  " + list + " list:\n"
                            "        Create File for Heron Router\n"
                            "      * Add a New Heron Router\n"));
    // Next again hands over to the setup root, which becomes the current state.
    EXPECT_TRUE(Has(output, "(HeronSetup\\HeronSState)\n"));
    EXPECT_TRUE(Has(output, "\nHeronSetup\\HeronSState\n== Kolvex Trellan Setup ==  (dialog)\n"));
    // Exit asks first; Yes ends the program.
    EXPECT_TRUE(output.ends_with("exit: the program ends\n")) << output;
    EXPECT_EQ(output.find("Error"), std::string::npos) << output;
}

}  // namespace
