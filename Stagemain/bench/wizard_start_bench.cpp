// The wizard's start and page changes. Run by hand from the build folder (bin/ beside it):
//   bench/Stagemain_bench   (the build needs -DTRELLAN_BENCH=ON)
// ColdStart: the program `trellan` started offscreen until its welcome page is up, then ended
// (aim: under 300 ms). PageChange: one move between the welcome and router selection pages in the
// host on the headless window layer (aim: under 5 ms).
#include "Localsys/HostPC.h"
#include "Platform/Com.h"
#include "Platform/Registry.h"
#include "Platform/System.h"
#include "Trellan/Application.h"
#include "Trellan/HeadlessLoop.h"
#include "Window/HeadlessSession.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string BinDir()
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return (std::filesystem::path(std::string(self, n > 0 ? static_cast<size_t>(n) : 0)).parent_path().parent_path() /
            "bin")
        .string();
}

// A temporary folder with its own registry store and lock folder, every plug-in registered.
struct Scratch {
    Scratch()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "stagemain-bench-XXXXXX").string();
        root = mkdtemp(tmpl.data());
        std::filesystem::create_directories(root + "/run");
        std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
        setenv("TRELLAN_REGISTRY", (root + "/registry.db").c_str(), 1);
        setenv("TRELLAN_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv("TRELLAN_DATA_DIR", root.c_str(), 1);
        Run({BinDir() + "/trellan", "--register"}, "");
    }
    ~Scratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // Runs the program with the text as its input; answers its exit status.
    static int Run(const std::vector<std::string>& args, const std::string& input)
    {
        int in[2];
        if (pipe(in) != 0)
            return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        if (rc != 0) {
            close(in[1]);
            return -1;
        }
        if (!input.empty())
            (void)!write(in[1], input.data(), input.size());
        close(in[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string root;
};

void ColdStart(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Scratch scratch;
    for (auto _ : state) {
        // The host reads its input once the root has started: "exit" ends it after the welcome page.
        if (Scratch::Run({BinDir() + "/trellan"}, "where\nexit\n") != 0) {
            state.SkipWithError("trellan did not start");
            break;
        }
    }
}
BENCHMARK(ColdStart)->Unit(benchmark::kMillisecond);

void PageChange(benchmark::State& state)
{
    Scratch scratch;
    platform::TestSystem system;
    platform::ScopedSystem useSystem(&system);
    window::HeadlessSession session;
    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(scratch.root);
    CHeadlessLoop loop;
    auto* app = new CTrellanApplication(loop);
    app->AddRef();
    if (app->Start("SetupMainState") != S_OK) {
        state.SkipWithError("the wizard did not start");
    } else {
        bool forward = true;
        for (auto _ : state) {
            const HRESULT hr = forward ? app->Machine().MoveNext() : app->Machine().MoveBack();
            if (hr != S_OK) {
                state.SkipWithError("the page did not change");
                break;
            }
            forward = !forward;
        }
    }
    app->EndTree();
    app->Release();
    CHostPC::ReleaseInstance();
    std::filesystem::current_path(cwd);
}
BENCHMARK(PageChange)->Unit(benchmark::kMicrosecond);

}  // namespace
