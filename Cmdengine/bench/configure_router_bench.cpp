// Configuring a whole derived model (the three end-to-end models of the tests) into a ".qorv" file
// and into the router simulator, which answers at once; the session's fixed pauses are scaled
// away, so what is left is building and sending the commands and the router's replies. Run by
// hand: build with -DTRELLAN_BENCH=ON. Targets: the largest model into a file under 20 ms, into
// the simulator under 1 s.
#include "../tests/EndToEndModels.h"
#include "Cmdengine/CommandTargetFile.h"
#include "Cmdengine/Qorv.h"
#include "Parcelo/AsyncObject.h"
#include "Parcelo/MessageTarget.h"
#include "SessionBench.h"

#include <memory>

namespace {

using sessionbench::Folder;
using sessionbench::PauselessClock;

using Build = HRESULT (*)(CRouterData*);
constexpr Build kModels[] = {e2e::IspOverIsdn, e2e::CorporateOverFrameRelay, e2e::IspOverSerialWithBackup};

void ConfigureIntoFile(benchmark::State& state)
{
    Folder folder;
    if (!folder.Ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const DWORD group = CMessageTarget::NewGroup();
    CRouterData root(group);
    kModels[state.range(0)](&root);
    CQorv session(group);
    CAsyncObject request(1, nullptr, nullptr, 0);
    const std::string path = folder.Path() + "/router.qorv";
    for (auto _ : state) {
        CCommandTargetFile file;
        file.SetFilename(path.c_str());
        if (session.ConfigureRouter(&request, &root, &file) != S_OK) {
            state.SkipWithError("the file was not written");
            break;
        }
    }
}

void ConfigureIntoSimulator(benchmark::State& state)
{
    Folder folder;
    if (!folder.Ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    routersim::Profile profile;
    profile.hostname = "Branch-7";
    profile.loginUser = "Branch-7";  // the model's local user, as the router holds it once set up
    profile.loginPassword = "Login-Pw-1";
    profile.enablePassword = "Enable-Pw-2";
    profile.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "", ""},
                          {"Ethernet1", "QUICC Ethernet", "up", "up", "", ""},
                          {"Serial0", "WIC T1-DSU", "up", "up", "", ""},
                          {"BRI0", "BRI with S/T interface", "up", "up", "", ""}};
    routersim::Simulator sim(profile);
    const uint16_t port = sim.StartTelnet();
    auto clock = std::make_shared<PauselessClock>();
    platform::ScopedClock pauseless(clock);

    const DWORD group = CMessageTarget::NewGroup();
    CRouterData root(group);
    kModels[state.range(0)](&root);
    sessionbench::UseSimulator(root, port, profile);
    CQorv session(group);
    CAsyncObject request(1, nullptr, nullptr, 0);
    for (auto _ : state) {
        CCommandTargetRouter target;
        const HRESULT hr = session.ConfigureRouter(&request, &root, &target);
        if (!sessionbench::EndSession(state, hr, "the router was not configured", target))
            break;
    }
}

BENCHMARK(ConfigureIntoFile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(ConfigureIntoSimulator)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
