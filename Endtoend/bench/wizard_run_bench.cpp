// The whole scripted wizard run, timed: to a file (aim: under 2 s), and against the simulator over
// telnet (aim: within 20 % of the time the model's own requests take; the pages add nothing). The
// router run waits on the real clock, as the session's waits for a quiet line do.
#include "Endtoend/tests/Shapes.h"
#include "Endtoend/tests/SimulatorRun.h"
#include "Endtoend/tests/WizardRun.h"

#include "Testing/RouterSim.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

using namespace endtoend;

// One run in a fresh folder and store: set-up and tear-down are not timed.
class Run : public WizardRunTest {
public:
    void TestBody() override {}
    void Begin() { SetUp(); }
    void End()
    {
        TearDown();
        m_sim.reset();
    }
    double FileRun(const Shape& shape)
    {
        const auto start = std::chrono::steady_clock::now();
        StartWizard();
        Walk(FileSteps(shape, Cwd("copy.qorv")));
        return Seconds(start);
    }
    // The factory-fresh router on a loopback address of this process, telnet on its standard
    // port; the run's seconds, and in requestSeconds the part the model had requests out.
    double RouterRun(const Shape& shape, double& requestSeconds)
    {
        const std::string address = ProcessAddress(45);
        m_sim = std::make_unique<routersim::Simulator>(FreshProfile(shape, address));
        std::string why;
        if (!StartDiscoverable(*m_sim, address, Cwd("trellan.ini"), &why))
            throw std::runtime_error(why);
        MoveClock();
        m_requestTime = std::chrono::nanoseconds(0);
        const auto start = std::chrono::steady_clock::now();
        StartWizard();
        Walk(RouterSteps(shape, false));
        const double total = Seconds(start);
        requestSeconds = std::chrono::duration<double>(m_requestTime).count();
        return total;
    }

private:
    static double Seconds(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::unique_ptr<routersim::Simulator> m_sim;
};

void BM_WizardToFile(benchmark::State& state)
{
    const Shape shape = AllShapes()[static_cast<size_t>(state.range(0))];
    for (auto _ : state) {
        state.PauseTiming();
        Run run;
        run.Begin();
        state.ResumeTiming();
        const double seconds = run.FileRun(shape);
        state.PauseTiming();
        state.SetIterationTime(seconds);
        run.End();
        state.ResumeTiming();
    }
    state.SetLabel(shape.name);
}
BENCHMARK(BM_WizardToFile)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WizardOverTelnet(benchmark::State& state)
{
    const Shape shape = RouterShapes()[static_cast<size_t>(state.range(0))];
    double requests = 0, total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Run run;
        run.Begin();
        double mine = 0;
        const double seconds = run.RouterRun(shape, mine);
        state.SetIterationTime(seconds);
        requests += mine;
        total += seconds;
        run.End();
        state.ResumeTiming();
    }
    state.counters["requests_s"] = requests / static_cast<double>(state.iterations());
    state.counters["pages_share"] = total > 0 ? (total - requests) / total : 0;
    state.SetLabel(shape.name);
}
BENCHMARK(BM_WizardOverTelnet)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
