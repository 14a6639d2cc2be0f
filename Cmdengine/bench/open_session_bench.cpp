// Opening a session on the router simulator (login, version, hardware, support probes,
// neighbours, connected interface, statuses) with the session's pauses scaled away: what is
// left is the exchanges themselves. Run by hand: build with -DTRELLAN_BENCH=ON.
#include "Cmdengine/CommandTargetRouter.h"
#include "Cmdengine/Qorv.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/routerdata.h"
#include "Localsys/HostPC.h"
#include "Parcelo/AsyncObject.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Clock.h"
#include "Platform/Protect.h"
#include "Platform/Registry.h"
#include "Testing/RouterSim.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// Virtual time 500 times faster than real time: a 4 s pause costs 8 ms, the shortest reply
// time-out (3 s) still leaves the simulator 6 real milliseconds.
constexpr double kClockScale = 1000.0;

void OpenSession(benchmark::State& state)
{
    char tmpl[] = "/tmp/cmdengine-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = tmpl;
    const auto oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    platform::UseRegistryStore((dir + "/registry.db").c_str());
    platform::UseKeyFile((dir + "/user.key").c_str());

    routersim::Profile profile;
    profile.model = "1600";
    profile.loginUser = "opsuser";
    profile.loginPassword = "Pw0rd-xq";
    profile.enablePassword = "En4ble-zk";
    profile.neighbors = {{"Core", "10.0.0.254", "WN-T"}};
    routersim::Simulator sim(profile);
    const uint16_t port = sim.StartTelnet();
    _PACKAGE_INFO package{};
    std::strcpy(package.szName, "Wren");
    std::strcpy(package.szSupportedTypes, "1600");
    platform::ScopedClock fast(std::make_shared<platform::ScaledClock>(kClockScale));

    for (auto _ : state) {
        const DWORD group = CMessageTarget::NewGroup();
        CRouterData root(group);
        root.SetRoutersPackage(&package);
        CCurrentConnection* cc = nullptr;
        root.GetCurrentConnection(&cc);
        cc->SetDesiredConnectionType(CONNECTION_C_TELNET);
        cc->SetDesiredIPAddress("127.0.0.1");
        cc->set_TelnetPortNumber(port);
        cc->SetUserName("opsuser");
        cc->SetPassword("Pw0rd-xq");
        cc->SetEnablePassword("En4ble-zk");
        CCommandTargetRouter target;
        CQorv session(group);
        CAsyncObject request(1, nullptr, nullptr, 0);
        const HRESULT hr = session.EstablishConnection(&request, &root, &target);
        if (hr != S_OK) {
            char why[64];
            std::snprintf(why, sizeof why, "the session did not open: 0x%08x", static_cast<unsigned>(hr));
            state.SkipWithError(why);
            break;
        }
        state.PauseTiming();
        target.Disconnect();
        state.ResumeTiming();
    }
    std::filesystem::current_path(oldCwd);
    std::filesystem::remove_all(dir);
}

BENCHMARK(OpenSession)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
