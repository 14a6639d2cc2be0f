// trellan: the host program of the wizard and the monitor.
#include "Localsys/HostPC.h"
#include "Platform/Com.h"
#include "Platform/ShippedFiles.h"
#include "Platform/Path.h"
#include "Platform/Resource.h"
#include "Trellan/Application.h"
#include "Trellan/CommandLine.h"
#include "Trellan/Console.h"
#include "Trellan/DataFolder.h"
#include "Trellan/DisplayLoop.h"
#include "Trellan/HeadlessLoop.h"
#include "Trellan/PluginRegistration.h"
#include "Window/App.h"
#include "Window/ConsoleBackend.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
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

// The files the build and the installation put beside the program.
constexpr const char* kShippedFiles[] = {"ModelDB.txt", TRELLAN_HELP_TEXT};

// Data files are looked up in the current folder, which is the data folder (DataFolder.h); the
// files the program ships are read from its own folder. Answers what the user is to be told of
// files of an earlier version moved from the program's folder, "" when none.
std::string EnterDataFolder()
{
    const std::string program = platform::FolderOf(platform::ModulePath(nullptr));
    if (!program.empty())
        platform::SetShippedFolder(program);
    for (const char* name : kShippedFiles)
        if (::access(platform::ShippedFile(name).c_str(), R_OK) != 0)
            std::fprintf(stderr, "trellan: the file %s is missing: it belongs beside the program (%s)\n", name,
                         data_folder::Shown(platform::ShippedFolder()).c_str());
    const char* named = std::getenv("TRELLAN_DATA_DIR");
    std::string folder = data_folder::Choose(named, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (folder.empty())
        folder = program;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (folder.empty() || ::chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "trellan: cannot use the folder %s\n", data_folder::Shown(folder).c_str());
        return {};
    }
    // Only the data of an earlier version's own place moves; a folder the user named is theirs.
    if ((named && *named) || program.empty())
        return {};
    // A folder the user cannot change keeps its files: they are copied.
    const bool writable = ::access(program.c_str(), W_OK) == 0;
    return data_folder::Note(data_folder::MoveEarlierData(program, folder, writable), program, folder);
}

int RunCommand(const HOST_OPTIONS& options, int& argc, char** argv)
{
    const std::string moved = EnterDataFolder();
    // Told at once, so that a start that ends early (no display) has told it too.
    if (!moved.empty()) {
        std::printf("trellan: %s\n", moved.c_str());
        std::fflush(stdout);
    }
    const bool display = !options.headless;
    std::unique_ptr<CHostLoop> loop;
    CHeadlessLoop* console = nullptr;
    if (display) {
        std::string why;
        if (!CDisplayLoop::Open(argc, argv, &why)) {
            std::fprintf(stderr, "trellan: %s\n", why.c_str());
            std::fprintf(stderr, "trellan: trellan --headless runs it without windows, on the console alone\n");
            return kNoDisplayStatus;
        }
        loop = std::make_unique<CDisplayLoop>(STDIN_FILENO);
    } else {
        auto headless = std::make_unique<CHeadlessLoop>(STDIN_FILENO);
        console = headless.get();
        loop = std::move(headless);
    }
    // On the console alone the pages are shown as text after each move.
    std::unique_ptr<CConsoleCommands> commands;
    if (console) {
        // Message boxes, dialogs, file dialogs and menus ask the person at the console.
        window::ConsoleBackend::Host host;
        host.print = [](const std::string& text) {
            std::fputs(text.c_str(), stdout);
            std::fflush(stdout);
        };
        host.runUntil = [console](const std::function<bool()>& done) { return console->RunUntil(done); };
        host.modalChanged = [&commands](CDialog&, bool started) {
            if (commands)
                commands->ModalChanged(started);
        };
        host.post = [console](std::function<void()> task) { console->Post(std::move(task)); };
        window::SetBackend(std::make_shared<window::ConsoleBackend>(std::move(host)));
    }
    CoInitialize(nullptr);
    auto* app = new CTrellanApplication(*loop);
    app->AddRef();
    app->SetCommandLine(HostCommandLine(std::vector<std::string>(argv + 1, argv + argc)));
    commands = std::make_unique<CConsoleCommands>(*app, stdout, !display);
    loop->SetLineHandler([&commands](const std::string& line) { commands->Handle(line); });
    loop->SetTooLongHandler([&commands](size_t limit) { commands->TooLong(limit); });
    // On the console the end of the input ends the host; with the display the windows end it and
    // the end of the input only ends the commands (a program started from the desktop has none).
    if (!display) {
        loop->SetEndHandler([app, &commands] {
            commands->Idle();
            app->Exit();
        });
        loop->SetIdleHandler([&commands] { commands->Idle(); });
    }
    std::printf("trellan: starting %s %s; %s", options.rootState.c_str(),
                display ? "with the display" : "on the console alone", CConsoleCommands::Usage());
    // With the display a message box tells it too: a program started from the desktop has no console.
    if (!moved.empty() && display)
        loop->Post([moved] { MessageBox(nullptr, moved.c_str(), "Kolvex Trellan", MB_OK | MB_ICONINFORMATION); });
    std::fflush(stdout);
    int rc = app->Run(options.rootState.c_str());
    loop->SetLineHandler(nullptr);
    loop->SetTooLongHandler(nullptr);
    loop->SetIdleHandler(nullptr);
    commands.reset();
    app->Release();
    CHostPC::ReleaseInstance();
    CoFreeUnusedLibraries();
    CoUninitialize();
    if (console)
        window::SetBackend(nullptr);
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
