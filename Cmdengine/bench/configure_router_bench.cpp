// Configuring a whole derived model (the three end-to-end models of the tests) into a ".qorv" file
// and into the router simulator, which answers at once; the session's fixed pauses are scaled
// away, so what is left is building and sending the commands and the router's replies. Run by
// hand: build with -DTRELLAN_BENCH=ON. Targets: the largest model into a file under 20 ms, into
// the simulator under 1 s.
#include "../tests/EndToEndModels.h"
#include "Cmdengine/CommandTargetFile.h"
#include "Cmdengine/CommandTargetRouter.h"
#include "Cmdengine/Qorv.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/routerdata.h"
#include "Parcelo/AsyncObject.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Clock.h"
#include "Platform/Protect.h"
#include "Platform/Registry.h"
#include "Testing/RouterSim.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

// Sleeps move virtual time at once, except that the first pause of a prompt probe after
// GreetingPause takes 10 real ms, time for the router's greeting to come in; virtual time also
// moves 100 ms every 25 real ms, so a reply that never comes still times out.
class PauselessClock : public platform::IClock {
public:
    PauselessClock() : m_mover([this] {
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            m_manual.Advance(100);
        }
    })
    {
    }
    ~PauselessClock() override
    {
        m_stop = true;
        m_mover.join();
    }
    int64_t WallMs() override { return m_manual.WallMs(); }
    uint64_t MonotonicMs() override { return m_manual.MonotonicMs(); }
    void SleepMs(uint64_t ms) override
    {
        if (ms >= 250 && m_greeting.exchange(false))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_manual.SleepMs(ms);
    }
    void GreetingPause() { m_greeting = true; }
    std::chrono::nanoseconds RealTimeFor(uint64_t ms) override { return m_manual.RealTimeFor(ms); }

private:
    platform::ManualClock m_manual;
    std::atomic<bool> m_greeting{false};
    std::atomic<bool> m_stop{false};
    std::thread m_mover;
};

using Build = HRESULT (*)(CRouterData*);
constexpr Build kModels[] = {e2e::IspOverIsdn, e2e::CorporateOverFrameRelay, e2e::IspOverSerialWithBackup};

// A private current folder, registry store and key file for one benchmark.
class Folder {
public:
    Folder()
    {
        char tmpl[] = "/tmp/cmdengine-bench-XXXXXX";
        if (::mkdtemp(tmpl))
            m_dir = tmpl;
        m_old = std::filesystem::current_path();
        if (!m_dir.empty()) {
            std::filesystem::current_path(m_dir);
            platform::UseRegistryStore((m_dir + "/registry.db").c_str());
            platform::UseKeyFile((m_dir + "/user.key").c_str());
        }
    }
    ~Folder()
    {
        std::filesystem::current_path(m_old);
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }
    bool Ok() const { return !m_dir.empty(); }
    const std::string& Path() const { return m_dir; }

private:
    std::string m_dir;
    std::filesystem::path m_old;
};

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
    CCurrentConnection* cc = nullptr;
    root.GetCurrentConnection(&cc);
    cc->SetDesiredConnectionType(CONNECTION_C_TELNET);
    cc->SetDesiredIPAddress("127.0.0.1");
    cc->set_TelnetPortNumber(port);
    cc->SetUserName(profile.loginUser.c_str());
    cc->SetPassword(profile.loginPassword.c_str());
    cc->SetEnablePassword(profile.enablePassword.c_str());
    CQorv session(group);
    CAsyncObject request(1, nullptr, nullptr, 0);
    for (auto _ : state) {
        CCommandTargetRouter target;
        clock->GreetingPause();
        const HRESULT hr = session.ConfigureRouter(&request, &root, &target);
        if (hr != S_OK) {
            char why[64];
            std::snprintf(why, sizeof why, "the router was not configured: 0x%08x", static_cast<unsigned>(hr));
            state.SkipWithError(why);
            break;
        }
        state.PauseTiming();
        target.Disconnect();
        // the router frees the telnet line once it has seen the session end
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.ResumeTiming();
    }
}

BENCHMARK(ConfigureIntoFile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(ConfigureIntoSimulator)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
