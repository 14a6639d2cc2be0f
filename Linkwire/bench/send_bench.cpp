// Our own cost per exchange: a 500-line configuration to the simulator, which answers at once.
// Run by hand: build with -DTRELLAN_BENCH=ON, then bin/Linkwire_bench (target: < 1 s per run).
#include "Linkwire/Router.h"
#include "Testing/RouterSim.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace {

routersim::Profile Profile()
{
    routersim::Profile p;
    p.loginUser.clear();
    p.loginPassword.clear();
    p.enablePassword.clear();
    return p;
}

double CpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_ConfigurationOf500Lines(benchmark::State& state)
{
    routersim::Simulator sim(Profile());
    const uint16_t port = sim.StartTelnet();
    CRouter r;
    if (r.Connect("127.0.0.1", port) != S_OK) {
        state.SkipWithError("connect failed");
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    char reply[30000];
    r.Send("\r\n", reply, sizeof reply);
    r.Send("enable\r\n", reply, sizeof reply);
    r.Send("configure terminal\r\n", reply, sizeof reply);
    r.Send("interface ethernet 0\r\n", reply, sizeof reply);
    for (auto _ : state) {
        for (int i = 0; i < 500; ++i) {
            const std::string line = "description line " + std::to_string(i) + "\r\n";
            if (r.Send(line.c_str(), reply, sizeof reply) != S_OK) {
                state.SkipWithError("send failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_ConfigurationOf500Lines)->Unit(benchmark::kMillisecond);

// The same exchanges over a console at 9600 baud: what a set-up costs on a real console line
// (expected: bound by the line, about 1 ms a character each way).
void BM_ConfigurationOver9600BaudConsole(benchmark::State& state)
{
    routersim::Profile p = Profile();
    p.baud = 9600;
    routersim::Simulator sim(p);
    if (::setenv("TRELLAN_COM2", sim.StartConsole().c_str(), 1) != 0) {
        state.SkipWithError("no console");
        return;
    }
    CRouter r;
    if (r.Connect(1) != S_OK) {
        state.SkipWithError("connect failed");
        return;
    }
    char reply[30000];
    r.Send("\r\n", reply, sizeof reply);
    r.Send("enable\r\n", reply, sizeof reply);
    r.Send("configure terminal\r\ninterface ethernet 0\r\n", reply, sizeof reply);
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            const std::string line = " description line " + std::to_string(i) + "\r\n";
            if (r.Send(line.c_str(), reply, sizeof reply) != S_OK) {
                state.SkipWithError("send failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_ConfigurationOver9600BaudConsole)->Iterations(1)->Unit(benchmark::kMillisecond);

// CPU used by an open, idle session in one second of wall time (expected: about zero).
void BM_IdleSession(benchmark::State& state)
{
    routersim::Simulator sim(Profile());
    const uint16_t port = sim.StartTelnet();
    CRouter r;
    r.Connect("127.0.0.1", port);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (auto _ : state) {
        const double before = CpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.counters["cpu_ms_per_idle_s"] = (CpuSeconds() - before) * 1000.0;
    }
}
BENCHMARK(BM_IdleSession)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
