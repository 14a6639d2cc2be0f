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

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

// The clock scaled to zero for the session's fixed pauses: a sleep moves virtual time at once,
// except that the first pause before a prompt probe after GreetingPause takes 10 real ms, time
// for the router's greeting to come in; besides, virtual time moves 100 ms every 25 real ms,
// so a reply that never comes still times out.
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
    auto clock = std::make_shared<PauselessClock>();
    platform::ScopedClock pauseless(clock);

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
        clock->GreetingPause();
        const HRESULT hr = session.EstablishConnection(&request, &root, &target);
        if (hr != S_OK) {
            char why[64];
            std::snprintf(why, sizeof why, "the session did not open: 0x%08x", static_cast<unsigned>(hr));
            state.SkipWithError(why);
            break;
        }
        state.PauseTiming();
        target.Disconnect();
        // the router frees the telnet line once it has seen the session end
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.ResumeTiming();
    }
    std::filesystem::current_path(oldCwd);
    std::filesystem::remove_all(dir);
}

BENCHMARK(OpenSession)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
