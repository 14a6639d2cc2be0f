// The monitor's main window with 100 recorded routers: opened and its router list filled, on Qt's
// display (offscreen unless a display is set). Aim: under 200 ms.
#include "Localsys/HostPC.h"
#include "Platform/Com.h"
#include "Platform/Path.h"
#include "Platform/Protect.h"
#include "Platform/Registry.h"
#include "Platform/Resource.h"
#include "Platform/System.h"
#include "Trellan/Application.h"
#include "Trellan/DisplayLoop.h"
#include "Trellan/HeadlessLoop.h"
#include "Watchcore/MainFrame.h"
#include "Watchcore/MonitorState.h"
#include "Window/MessageQueue.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The order in the constructor matters: the folder, registry store, key file and system type are
// in place before a plug-in registers or a router is saved. The routers need a package, so they
// come after the plug-ins.
struct Environment {
    Environment()
    {
        char folder[] = "/tmp/trellan-monitor-bench-XXXXXX";
        root = ::mkdtemp(folder) ? folder : "/tmp";
        std::filesystem::create_directories(root + "/cwd");
        if (::chdir((root + "/cwd").c_str()) != 0)
            std::fprintf(stderr, "cannot enter %s\n", root.c_str());
        platform::UseRegistryStore((root + "/registry.db").c_str());
        platform::UseKeyFile((root + "/user.key").c_str());
        ::setenv("TRELLAN_RUNTIME_DIR", (root + "/run").c_str(), 1);
        system.SetSystemType(ST_WIN2000);
        const std::string bin = platform::FolderOf(platform::ModulePath(nullptr));
        // The handles are not kept or closed, so the plug-ins stay loaded until the process ends.
        for (const char* name : {"Wrenpack.so", "Heronpack.so", "Watchcore.so"}) {
            void* lib = ::dlopen((bin + "/" + name).c_str(), RTLD_NOW);
            if (!lib || FAILED(reinterpret_cast<PFN_DllRegisterServer>(::dlsym(lib, "DllRegisterServer"))()))
                std::fprintf(stderr, "cannot register %s\n", name);
        }
        CHostPC* host = nullptr;
        CHostPC::Instance(&host);
        const _PACKAGE_INFO* package = nullptr;
        host->FindPackageEx("Wren Router", &package);
        for (int i = 0; i < 100; ++i) {
            _ROUTER_INFO info{};
            info.cbSize = sizeof info;
            std::snprintf(info.szName, sizeof info.szName, "Router-%03d", i);
            std::snprintf(info.szAddress, sizeof info.szAddress, "10.0.%d.1", i);
            info.dwConnect = 2;
            info.dwCOMPort = static_cast<DWORD>(-1);
            info.dwTelnetPort = 23;
            info.dwUser = 1;
            info.pPackage = package;
            host->SaveRouter(&info, 1);
        }
        int argc = 1;
        char name[] = "monitor_bench";
        char* argv[] = {name, nullptr};
        std::string why;
        if (!CDisplayLoop::Open(argc, argv, &why))
            std::fprintf(stderr, "no display: %s\n", why.c_str());
    }
    // The body runs before the members are destroyed, so the host PC is released and the display
    // closed while the test system is still in use. The error code keeps a failed removal from
    // throwing.
    ~Environment()
    {
        CHostPC::ReleaseInstance();
        CDisplayLoop::Close();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string root;
    platform::TestSystem system;
    // Declared after the system it points to, so it is destroyed first.
    platform::ScopedSystem use{&system};
};

void BM_MonitorFrameWith100Routers(benchmark::State& state)
{
    // Built on the first call and outside the timed loop, so registering and saving do not count.
    // It also opens the display before the loop object below is made.
    static Environment environment;
    CDisplayLoop loop(-1);
    auto* app = new CTrellanApplication(loop);
    app->AddRef();
    for (auto _ : state) {
        if (FAILED(app->Start("Monitor"))) {
            state.SkipWithError("the monitor did not start");
            break;
        }
        // Runs the window work the start left waiting, so that the measured time includes it.
        window::RunUntilIdle();
        ITLState* root = nullptr;
        app->Machine().GetRootState(&root);
        IMonitorState* monitor = nullptr;
        root->QueryInterface(IID_IMonitorState, reinterpret_cast<void**>(&monitor));
        auto* frame = dynamic_cast<CMonitorState*>(monitor)->MainFrame();
        CRouterListBar* bar = nullptr;
        frame->GetRouterListBar(&bar);
        if (bar->Pane().GetItemCount() != 100)
            state.SkipWithError("the list is not full");
        // Gives back the reference from QueryInterface before the tree ends; the frame and bar
        // pointers are not used after this.
        monitor->Release();
        // Ending the tree is not timed, but each round needs it so that the next Start begins
        // afresh.
        state.PauseTiming();
        app->EndTree();
        state.ResumeTiming();
    }
    app->Release();
}
// Fixes the count at ten openings instead of letting the library choose it.
BENCHMARK(BM_MonitorFrameWith100Routers)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
