/*
 * Tests the two launchers behind platform::RunProgram and StartProgram. The system launcher runs a
 * small helper program whose first argument picks what it does, and the tests compare its output,
 * exit code, signal and time-out with what was asked. The recording launcher starts nothing: it
 * notes each call and answers from scripted results. ScopedLauncher puts it in place for a block
 * and restores the previous launcher when the block ends.
 */
#include "Platform/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using platform::ProcessResult;
using platform::RecordingLauncher;
using platform::SystemLauncher;

namespace {

// The environment variable wins over the folder compiled in. Whichever is used must be an absolute
// path, since the launcher refuses relative ones.
std::string Child()
{
    const char* dir = std::getenv("TRELLAN_BIN_DIR");
    return std::string(dir ? dir : TRELLAN_BIN_DIR) + "/platform_test_child";
}

// Gives the state letter of a process from /proc, or '?' when the entry can't be read, as after
// the process is gone.
char StateOf(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The program name stands in parentheses and may itself hold blanks or a ')', so the search
    // runs from the end. In "12 (a b) Z 1" the letter two places after the last ')' is Z.
    size_t paren = line.rfind(')');
    return (paren != std::string::npos && paren + 2 < line.size()) ? line[paren + 2] : '?';
}

TEST(SystemLauncherTest, PassesTheArgumentVectorUnchangedWithoutAShell)
{
    SystemLauncher launcher;
    // Texts a shell would split, expand or redirect arrive as they are.
    std::vector<std::string> args = {"args", "two words", "$HOME", "a;b", "", "*", "'q'", "> out"};
    ProcessResult r = launcher.Run(Child(), args, 10000);
    ASSERT_TRUE(r.Succeeded()) << r.error;
    // The leading "args" selects the helper's mode and is not printed, so eight arguments give
    // seven lines; the empty one still shows as [].
    EXPECT_EQ(r.out, "[two words]\n[$HOME]\n[a;b]\n[]\n[*]\n['q']\n[> out]\n");
}

TEST(SystemLauncherTest, ReportsExitStatusSignalAndStandardError)
{
    SystemLauncher launcher;
    // What a run should report. A program ended by a signal has exit code -1 and the signal's
    // number; one that exits has signal 0.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        int signal;
        std::string err;
    };
    const Case cases[] = {
        {{"exit", "0"}, 0, 0, ""},
        {{"exit", "7"}, 7, 0, ""},
        {{"exit", "255"}, 255, 0, ""},
        {{"stderr", "bad thing"}, 3, 0, "bad thing"},
        {{"term"}, -1, SIGTERM, ""},
    };
    for (const Case& c : cases) {
        ProcessResult r = launcher.Run(Child(), c.args, 10000);
        // The "term" case has a single argument, hence the size check before args[1].
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        EXPECT_TRUE(r.started);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.signal, c.signal);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.Succeeded(), c.exitCode == 0 && c.signal == 0);
    }
}

TEST(SystemLauncherTest, FeedsStandardInputLargerThanAPipe)
{
    SystemLauncher launcher;
    // 1 << 20 is 1048576 bytes, far above the usual 65536 of a Linux pipe. The launcher must read
    // output while it still writes input, or both sides would block on full pipes.
    std::string input(1 << 20, 'x');
    // Marks every 97th byte with a changing letter (a at 0, t at 97, m at 194), so that a lost or
    // moved block shows up in the comparison.
    for (size_t i = 0; i < input.size(); i += 97)
        input[i] = static_cast<char>('a' + i % 26);
    ProcessResult r = launcher.Run(Child(), {"echo"}, 20000, input);
    ASSERT_TRUE(r.Succeeded()) << r.error;
    EXPECT_EQ(r.out, input);
}

TEST(SystemLauncherTest, StopsAHungProgramAndItsChildrenAtTheLimit)
{
    char dir[] = "/tmp/proc_testXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string pidFile = std::string(dir) + "/pid";

    // The limit leaves a loaded machine time to start the tree before it is killed.
    SystemLauncher launcher;
    ProcessResult r = launcher.Run(Child(), {"hangtree", pidFile}, 4000);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.Succeeded());
    EXPECT_EQ(r.signal, SIGKILL);

    std::ifstream in(pidFile);
    int grandchild = 0;
    in >> grandchild;
    // Also guards the probe below: kill with pid 0 would address this process's own group.
    ASSERT_GT(grandchild, 0);
    // The grandchild got SIGKILL with its group: gone, or a zombie waiting for its reaper.
    bool gone = false;
    // The steady clock is not moved by changes to the system time, so the loop ends after about 60
    // seconds at worst.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Signal 0 only asks whether the process exists. A zombie still counts as existing, so its
    // state is checked too.
    while (!(gone = kill(grandchild, 0) != 0 || StateOf(grandchild) == 'Z') && std::chrono::steady_clock::now() < guard)
        usleep(10000);
    EXPECT_TRUE(gone);
    unlink(pidFile.c_str());
    rmdir(dir);
}

TEST(SystemLauncherTest, RefusesRelativeAndMissingPrograms)
{
    SystemLauncher launcher;
    for (const std::string& path : {std::string("platform_test_child"), std::string("./x"), std::string()}) {
        ProcessResult r = launcher.Run(path, {}, 1000);
        EXPECT_FALSE(r.started) << path;
        EXPECT_FALSE(r.error.empty());
        EXPECT_FALSE(launcher.Start(path, {}));
    }
    // An absolute path passes the check on its form, yet a program that isn't there must be
    // reported as not started, not as a run with some exit code.
    ProcessResult missing = launcher.Run("/nonexistent/program", {}, 1000);
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.Succeeded());
}

TEST(RecordingLauncherTest, RecordsExactVectorsAndAnswersScriptsInOrder)
{
    RecordingLauncher rec;
    // Declared after the recorder, so it is destroyed first and the recorder outlives its time as
    // the current launcher.
    platform::ScopedLauncher scope(&rec);

    ProcessResult first;
    first.started = true;
    first.exitCode = 1;
    first.out = "first";
    ProcessResult second = first;
    second.exitCode = 0;
    second.out = "second";
    rec.Script("netsh", first);                  // by file name
    rec.Script("/usr/sbin/netsh", second);       // by full path: asked first
    ProcessResult fallback;
    fallback.started = true;
    fallback.exitCode = 42;
    rec.SetDefault(fallback);

    // Each scripted answer serves one call: the full-path script goes first, the file-name script
    // second, and the third call falls through to the default with 42.
    EXPECT_EQ(platform::RunProgram("/usr/sbin/netsh", {"interface", "ip", "show"}, 5000).out, "second");
    EXPECT_EQ(platform::RunProgram("/usr/sbin/netsh", {"x"}, 5000).out, "first");
    EXPECT_EQ(platform::RunProgram("/usr/sbin/netsh", {}, 5000).exitCode, 42);
    EXPECT_TRUE(platform::StartProgram("/usr/bin/xdg-open", {"http://a"}));
    EXPECT_FALSE(platform::RunProgram("relative", {}, 5000).started);

    auto calls = rec.Calls();
    // Five calls, because the refused relative path is recorded too.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].path, "/usr/sbin/netsh");
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"interface", "ip", "show"}));
    EXPECT_EQ(calls[0].timeoutMs, 5000u);
    EXPECT_TRUE(calls[0].waited);
    EXPECT_TRUE(calls[2].args.empty());
    EXPECT_FALSE(calls[3].waited);
    EXPECT_EQ(calls[3].args, (std::vector<std::string>{"http://a"}));
}

TEST(RecordingLauncherTest, ScopeRestoresTheRealLauncher)
{
    platform::Launcher* before = &platform::GetLauncher();
    {
        RecordingLauncher rec;
        platform::ScopedLauncher scope(&rec);
        EXPECT_EQ(&platform::GetLauncher(), &rec);
        // The helper would exit with 9 if it ran; here the call is only noted, while the same call
        // after the block runs it for real.
        platform::RunProgram(Child(), {"exit", "9"}, 5000);
        EXPECT_EQ(rec.Calls().size(), 1u);
    }
    EXPECT_EQ(&platform::GetLauncher(), before);
    EXPECT_EQ(platform::RunProgram(Child(), {"exit", "9"}, 5000).exitCode, 9);
}

}  // namespace
