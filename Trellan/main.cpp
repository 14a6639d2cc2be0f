// trellan: the host program of the wizard and the monitor.
#include "Localsys/HostPC.h"
#include "Platform/Com.h"
#include "Platform/Path.h"
#include "Platform/Resource.h"
#include "Trellan/Application.h"
#include "Trellan/CommandLine.h"
#include "Trellan/Console.h"
#include "Trellan/DisplayLoop.h"
#include "Trellan/HeadlessLoop.h"
#include "Trellan/PluginRegistration.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

int RegisterCommand(const HOST_OPTIONS& options)
{
    std::vector<std::string> files = options.plugins;
    if (files.empty()) {
        std::string error;
        if (!ReadPluginList(files, error)) {
            std::fprintf(stderr, "trellan: %s\n", error.c_str());
            return 1;
        }
    }
    const bool unregister = options.command == HostCommand::Unregister;
    int failed = 0;
    for (const PLUGIN_RESULT& r : RegisterPlugins(files, unregister)) {
        if (SUCCEEDED(r.hr)) {
            std::printf("%s %s\n", unregister ? "unregistered" : "registered", r.file.c_str());
        } else {
            std::fprintf(stderr, "trellan: %s: %s failed (0x%08X)\n", r.file.c_str(),
                         unregister ? "DllUnregisterServer" : "DllRegisterServer", static_cast<unsigned>(r.hr));
            ++failed;
        }
    }
    return failed ? 1 : 0;
}

// Data files are looked up in the current folder, which is the program's folder (or
// TRELLAN_DATA_DIR when set).
void EnterDataFolder()
{
    const char* data = std::getenv("TRELLAN_DATA_DIR");
    const std::string folder = (data && *data) ? data : platform::FolderOf(platform::ModulePath(nullptr));
    if (!folder.empty() && ::chdir(folder.c_str()) != 0)
        std::fprintf(stderr, "trellan: cannot use the folder %s\n", folder.c_str());
}

int RunCommand(const HOST_OPTIONS& options, int& argc, char** argv)
{
    EnterDataFolder();
    const bool display = !options.headless;
    std::unique_ptr<CHostLoop> loop;
    if (display) {
        std::string why;
        if (!CDisplayLoop::Open(argc, argv, &why)) {
            std::fprintf(stderr, "trellan: %s\n", why.c_str());
            std::fprintf(stderr, "trellan: trellan --headless runs it without windows, on the console alone\n");
            return kNoDisplayStatus;
        }
        loop = std::make_unique<CDisplayLoop>(STDIN_FILENO);
    } else {
        loop = std::make_unique<CHeadlessLoop>(STDIN_FILENO);
    }
    CoInitialize(nullptr);
    auto* app = new CTrellanApplication(*loop);
    app->AddRef();
    std::string arguments;
    for (int i = 1; i < argc; ++i)
        arguments += (i > 1 ? " " : "") + std::string(argv[i]);
    app->SetCommandLine(arguments);
    // On the console alone the pages are shown as text after each move.
    auto console = std::make_unique<CConsoleCommands>(*app, stdout, !display);
    loop->SetLineHandler([&console](const std::string& line) { console->Handle(line); });
    // On the console the end of the input ends the host; with the display the windows end it and
    // the end of the input only ends the commands (a program started from the desktop has none).
    if (!display)
        loop->SetEndHandler([app] { app->Exit(); });
    std::printf("trellan: starting %s %s; %s", options.rootState.c_str(),
                display ? "with the display" : "on the console alone", CConsoleCommands::Usage());
    std::fflush(stdout);
    int rc = app->Run(options.rootState.c_str());
    loop->SetLineHandler(nullptr);
    console.reset();
    app->Release();
    CHostPC::ReleaseInstance();
    CoFreeUnusedLibraries();
    CoUninitialize();
    loop.reset();
    if (display)
        CDisplayLoop::Close();
    return rc;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    HOST_OPTIONS options = ParseHostCommandLine(args);
    switch (options.command) {
    case HostCommand::Help:
        std::fputs(HostUsage(), stdout);
        return 0;
    case HostCommand::Error:
        std::fprintf(stderr, "trellan: %s\n%s", options.error.c_str(), HostUsage());
        return 2;
    case HostCommand::Register:
    case HostCommand::Unregister:
        return RegisterCommand(options);
    case HostCommand::Run:
        break;
    }
    return RunCommand(options, argc, argv);
}
