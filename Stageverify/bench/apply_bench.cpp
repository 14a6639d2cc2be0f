// Applying the setup through the apply-and-test page (entering it to the Next that follows the
// configured router) against CModel::ConfigureRouter alone, both on a connected model of the
// router simulator, on the real clock. The first should stay within 20 % of the second: the page
// adds no waiting of its own beyond the frame's tick.
#include "Devstore/CurrentConnection.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Hubcore/RtrInfo.h"
#include "Hubcore/tests/HubcoreTestSupport.h"
#include "Platform/Clock.h"
#include "Testing/RouterSim.h"
#include "Testing/pages/PageHarness.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

constexpr const char* kPage = "SetupTest\\SetupAndTest";

// The simulated router's identity and the logins it expects. Connect gives the same user and
// passwords to the current connection, so the two places must be changed together.
routersim::Profile Branch()
{
    routersim::Profile p;
    p.hostname = "Branch";
    p.model = "WN-H";
    p.loginUser = "opsuser";
    p.loginPassword = "Pw0rd-xq";
    p.enablePassword = "En4ble-zk";
    p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"}};
    return p;
}

// The page test fixture, driven by hand from the benchmarks: Open, one of the two measurements,
// then Close. Both measurements share this setup and the same Connect, so their times can be
// compared.
class Apply : public page_test::PageTest {
public:
    void Open()
    {
        SetUp();
        m_real = std::make_unique<platform::ScopedClock>(std::make_shared<platform::RealClock>());
        UsePlugin("Stageverify");
        UsePackage(page_test::Family::Wren);
        m_sim = std::make_unique<routersim::Simulator>(Branch());
        // The delay applies to both benchmarks alike, so it weighs equally on the two times.
        m_sim->SetAnswerDelayMs(2);
        m_port = m_sim->StartTelnet();
    }
    void Close()
    {
        // The real clock is let go before TearDown, and the simulator is destroyed last so that it
        // is still there while the fixture shuts down.
        m_real.reset();
        TearDown();
        m_sim.reset();
    }
    // Points model at the simulator, connected; false on failure.
    bool Connect(CModel& model)
    {
        RTR_INFO info;
        std::strcpy(info.szRouterName, "Branch");
        std::strcpy(info.szIPAddress, "127.0.0.1");
        info.dwConnectionType = CONNECTION_C_TELNET;
        info.nTelnetPortNumber = m_port;
        info.pPackage = Package();
        CRouterData* data = nullptr;
        CCurrentConnection* cc = nullptr;
        if (model.NewRouter(&info, FALSE) != S_OK || model.GetRouterData(&data) != S_OK ||
            data->GetCurrentConnection(&cc) != S_OK)
            return false;
        // These are the values to be configured and differ from those the router starts with; the
        // current connection below holds the ones that log in now.
        data->SetRouterName("Branch-7");
        data->SetPassword("Login-Pw-1");
        data->SetEnablePassword("Enable-Pw-1");
        cc->SetUserName("opsuser");
        cc->SetPassword("Pw0rd-xq");
        cc->SetEnablePassword("En4ble-zk");
        // E_PENDING means the connection was only started. Waiting until no request is outstanding
        // keeps the login traffic out of the time measured afterwards.
        return model.EstablishConnection() == E_PENDING &&
               SettleUntil([&] { return model.IsConnected() == S_OK && model.GetOutstandingRequests() == 0; });
    }
    // Seconds from entering the page to its Next; negative on failure.
    double ApplyThroughThePage()
    {
        if (!Connect(Model()))
            return -1;
        // The clock starts after Connect, so only entering the page and applying the setup are
        // timed. Leaving kPage is taken as the end.
        const auto start = std::chrono::steady_clock::now();
        if (Start(kPage) != S_OK || !SettleUntil([&] { return Current() != kPage; }))
            return -1;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Seconds of ConfigureRouter alone on a model of the same router; negative on failure.
    double ConfigureTheModel()
    {
        CModel model(CMessageTarget::NewGroup(), 11, 2, 9, nullptr);
        hubcore_test::Recorder bus(0);
        if (!Connect(model))
            return -1;
        // Connecting may already have completed requests on this bus, so the wait is for one more
        // than the count taken here, not for the first.
        const size_t before = bus.Count(MT_MODEL_REQUEST_COMPLETE);
        const auto start = std::chrono::steady_clock::now();
        if (model.ConfigureRouter() != E_PENDING || !bus.WaitCount(MT_MODEL_REQUEST_COMPLETE, before + 1))
            return -1;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    // Pumps the fixture until done holds, giving up after 60 seconds. The deadline uses
    // steady_clock, so changes to the system time do not affect it.
    bool SettleUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            Settle();
            if (done())
                return true;
            std::this_thread::yield();
        }
        return false;
    }
    // Empty because the fixture is never run as a test; the override is there so that the class
    // can be instantiated.
    void TestBody() override {}

    std::unique_ptr<platform::ScopedClock> m_real;
    std::unique_ptr<routersim::Simulator> m_sim;
    uint16_t m_port = 0;
};

void BM_ApplyThroughThePage(benchmark::State& state)
{
    for (auto _ : state) {
        // Each iteration gets a fresh fixture and simulator, since a router already configured by
        // an earlier round would not be the same starting point.
        Apply apply;
        apply.Open();
        const double seconds = apply.ApplyThroughThePage();
        // Close comes before the check so that a failed run is torn down too.
        apply.Close();
        if (seconds < 0) {
            state.SkipWithError("the page did not apply the setup");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
// Manual time makes the report use the seconds passed to SetIterationTime, leaving out Open,
// Connect and Close. The fixed count of three keeps the run short, as each round builds a whole
// simulator.
BENCHMARK(BM_ApplyThroughThePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The baseline for the page benchmark: the same steps around the measurement, but with
// ConfigureRouter called directly on a model of its own, so the difference is what the page adds.
void BM_ConfigureRouterAlone(benchmark::State& state)
{
    for (auto _ : state) {
        Apply apply;
        apply.Open();
        const double seconds = apply.ConfigureTheModel();
        apply.Close();
        if (seconds < 0) {
            state.SkipWithError("the model did not configure the router");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ConfigureRouterAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
