// Connecting to the router simulator through the wizard (Next on the selection, through the
// connect pop-up, to the connected broadcast) against CModel::EstablishConnection alone, on the
// real clock. The first should stay within 20 % of the second.
#include "Hubcore/tests/HubcoreTestSupport.h"
#include "Stageheron/tests/standins/SetupFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// The setup fixture outside a test run: set up and torn down by the benchmark.
class Wizard : public setup_test::SetupTest {
public:
    void Open()
    {
        SetUp();
        m_real = std::make_unique<platform::ScopedClock>(std::make_shared<platform::RealClock>());
        UseSimulator();
        RightCredentials();
    }
    void Close()
    {
        m_real.reset();
        TearDown();
    }
    // Seconds from Next on the selection to the connected broadcast; negative on failure.
    double ConnectThroughTheWizard()
    {
        if (Start("ConnectTest\\Select") != S_OK)
            return -1;
        const auto start = std::chrono::steady_clock::now();
        Next();
        if (!SettleUntil([&] { return log->connectedBroadcasts > 0; }))
            return -1;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Seconds of EstablishConnection alone on a model of the same router; negative on failure.
    double ConnectTheModel()
    {
        CModel model(CMessageTarget::NewGroup(), 11, 2, 9, nullptr);
        hubcore_test::Recorder bus(0);
        RTR_INFO info = script->info;
        if (model.NewRouter(&info, FALSE) != S_OK)
            return -1;
        CRouterData* data = nullptr;
        CCurrentConnection* cc = nullptr;
        model.GetRouterData(&data);
        data->GetCurrentConnection(&cc);
        cc->SetUserName(script->user);
        cc->SetPassword(script->password);
        cc->SetEnablePassword(script->enable);
        const auto start = std::chrono::steady_clock::now();
        if (model.EstablishConnection() != E_PENDING || !bus.WaitCount(MT_MODEL_ROUTER_CONNECTED, 1))
            return -1;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    void TestBody() override {}
    std::unique_ptr<platform::ScopedClock> m_real;
};

void BM_ConnectThroughTheWizard(benchmark::State& state)
{
    for (auto _ : state) {
        Wizard wizard;
        wizard.Open();
        const double seconds = wizard.ConnectThroughTheWizard();
        wizard.Close();
        if (seconds < 0) {
            state.SkipWithError("the wizard did not connect");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ConnectThroughTheWizard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EstablishConnectionAlone(benchmark::State& state)
{
    for (auto _ : state) {
        Wizard wizard;
        wizard.Open();
        const double seconds = wizard.ConnectTheModel();
        wizard.Close();
        if (seconds < 0) {
            state.SkipWithError("the model did not connect");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_EstablishConnectionAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
