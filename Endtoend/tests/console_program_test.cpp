// The real program on the console, as a person at a terminal uses it, its plug-ins registered into
// a temporary store: leaving the wizard half-way and starting it again resumes at the page the first
// start left, with the answers given before it.
#include "Endtoend/tests/WizardRun.h"

#include "Hubcore/tests/IsolatedTestSupport.h"
#include "Widgetry/RouterListCtrl.h"

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace endtoend {
namespace {

::testing::AssertionResult Has(const std::string& text, const std::string& piece)
{
    if (text.find(piece) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no\n" << piece << "\nin\n" << text;
}

class ConsoleProgramTest : public hub_test::IsolatedTest {
protected:
    // The commands of a file run for an HN-B, up to its WAN address page.
    static std::string ToTheWanAddressPage()
    {
        const std::string list = std::to_string(CRouterListCtrl::kControlId);
        return "next\n"
               "select " + list + " Create File for Heron Router\n"
               "next\n"
               "next\n"
               "select 1045 HN-B\n"
               "next\n"
               "check 1002\n"
               "next\n"
               "next\n"
               "check 1010\n"
               "next\n"
               "set 1028 102\n"
               "next\n";
    }

    void SetUp() override
    {
        IsolatedTest::SetUp();
        if (HasFatalFailure())
            return;
        std::filesystem::create_directories(m_root + "/run");
        std::filesystem::permissions(m_root + "/run", std::filesystem::perms::owner_all);
        std::filesystem::copy_file(std::string(TRELLAN_BIN_DIR) + "/" + TRELLAN_HELP_TEXT, Cwd(TRELLAN_HELP_TEXT));
        hub_test::WriteFile(Cwd("ModelDB.txt"), kHeronModels);
        int status = -1;
        const std::string output = Run({"--register"}, "", status);
        ASSERT_EQ(status, 0) << output;
    }

    // Runs the program with args on the temporary store and folder, the text on its input; its
    // output (standard output and errors) and exit status.
    std::string Run(const std::vector<std::string>& args, const std::string& input, int& status)
    {
        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("TRELLAN_", 0) != 0)
                vars.push_back(v);
        }
        vars.push_back("TRELLAN_REGISTRY=" + m_root + "/registry.db");
        vars.push_back("TRELLAN_DATA_DIR=" + Cwd());
        vars.push_back("TRELLAN_KEYFILE=" + m_root + "/user.key");
        vars.push_back("TRELLAN_RUNTIME_DIR=" + m_root + "/run");
        std::vector<char*> envp;
        for (std::string& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<std::string> words = {std::string(TRELLAN_BIN_DIR) + "/trellan"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);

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
            execve(argv[0], argv.data(), envp.data());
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

TEST_F(ConsoleProgramTest, LeavingHalfWayKeepsThePageAndTheAnswersForTheNextStart)
{
    const std::string list = std::to_string(CRouterListCtrl::kControlId);
    int status = -1;
    // To a file for a router with the ISDN port: the switch type and the provider's number given,
    // then the user leaves on the PPP page.
    std::string output = Run({"--headless"},
                             "next\n"
                             "select " + list + " Create File for Heron Router\n"
                             "next\n"
                             "next\n"
                             "select 1045 HN-C\n"
                             "check 1051\n"
                             "next\n"
                             "next\n"
                             "next\n"
                             "select 1002 AT&T 5ESS\n"
                             "next\n"
                             "set 1020 5551234\n"
                             "next\n"
                             "where\n"
                             "exit\n"
                             "click 1\n",
                             status);
    ASSERT_EQ(status, 0) << output;
    ASSERT_TRUE(Has(output, "\nSetupLayer12\\PPPDState\n"));
    ASSERT_TRUE(std::filesystem::exists(Cwd("TRELLAN.STM"))) << output;

    // The next start: the same page; Back shows the number and the switch type as they were given.
    output = Run({"--headless"}, "where\nback\nback\nexit\nclick 1\n", status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_TRUE(Has(output, "== PPP User name and Password ==  (SetupLayer12\\PPPDState)"));
    EXPECT_TRUE(Has(output, "\nSetupLayer12\\PPPDState\n== Remote Phone Numbers =="));
    EXPECT_TRUE(Has(output, "1020 edit \"Remote\n      Phone Number 1\": \"5551234\""));
    EXPECT_TRUE(Has(output, "1002 combo \"Switch Type\": \"AT&T 5ESS\""));
    EXPECT_EQ(output.find("Welcome"), std::string::npos) << output;
}

TEST_F(ConsoleProgramTest, TheCopysNameIsTypedIntoItsComboBoxAtTheConsole)
{
    const std::string copy = Cwd("copy.qorv");
    int status = -1;
    const std::string output = Run({"--headless"},
                                   ToTheWanAddressPage() +
                                   "set 1011 10.9.9.2\n"
                                   "set 1012 255.255.255.0\n"
                                   "next\n"
                                   "next\n"
                                   "set 1011 Frame\n"
                                   "set 1012 Read-only-7\n"
                                   "set 1085 Enable-7x\n"
                                   "next\n"
                                   "set 1011 10.30.0.1\n"
                                   "set 1012 255.255.255.0\n"
                                   "next\n"
                                   "where\n"
                                   "check 1000\n"
                                   "set 1002 " + copy + "\n"
                                   "exit\n"
                                   "click 1\n",
                                   status);
    EXPECT_EQ(status, 0) << output;
    ASSERT_TRUE(Has(output, "\nSetupTest\\SaveToFile\n"));
    EXPECT_TRUE(Has(output, "1002 combo \"File Name\": \"" + copy + "\""));
}

TEST_F(ConsoleProgramTest, ANumberOutOfRangeTypedIntoAnAddressIsToldAtOnce)
{
    int status = -1;
    const std::string output = Run({"--headless"},
                                   ToTheWanAddressPage() +
                                   "set 1011 300.1.1.1\n"
                                   "where\n"
                                   "exit\n"
                                   "click 1\n",
                                   status);
    EXPECT_EQ(status, 0) << output;
    // The field goes back to what it held before the typing (empty) and takes nothing after the
    // refusal (never another address than the one typed); the page's error says why, as the window
    // shows it.
    EXPECT_TRUE(Has(output, "1011 edit \"IP Address\": \"\"\nError: The number is out of range.\n")) << output;
}

}  // namespace
}  // namespace endtoend
