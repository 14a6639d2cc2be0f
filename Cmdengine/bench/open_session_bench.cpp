// Opening a session on the router simulator (login, version, hardware, support probes,
// neighbours, connected interface, statuses) with the session's pauses scaled away: what is
// left is the exchanges themselves. Run by hand: build with -DTRELLAN_BENCH=ON.
#include "Cmdengine/Qorv.h"
#include "Localsys/HostPC.h"
#include "Parcelo/AsyncObject.h"
#include "Parcelo/MessageTarget.h"
#include "SessionBench.h"

#include <cstring>
#include <memory>

namespace {

void OpenSession(benchmark::State& state)
{
    sessionbench::Folder folder;
    if (!folder.Ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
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
    auto clock = std::make_shared<sessionbench::PauselessClock>();
    platform::ScopedClock pauseless(clock);

    for (auto _ : state) {
        const DWORD group = CMessageTarget::NewGroup();
        CRouterData root(group);
        root.SetRoutersPackage(&package);
        sessionbench::UseSimulator(root, port, profile);
        CCommandTargetRouter target;
        CQorv session(group);
        CAsyncObject request(1, nullptr, nullptr, 0);
        const HRESULT hr = session.EstablishConnection(&request, &root, &target);
        if (!sessionbench::EndSession(state, hr, "the session did not open", target))
            break;
    }
}

BENCHMARK(OpenSession)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
