// Opening a session and configuring the three end-to-end models on the real clock, against the
// router simulator answering each input after a delay like a real router's: over telnet, and over
// the console pseudo-terminal at 9600 baud. Every pause of the session counts here. Counters:
// "lines" the lines the router took, "wire_s" the time the bytes exchanged take on the line at
// 9600 baud (ten bits a byte, the larger direction), "x_wire" the time taken over it. Run by
// hand: build with -DTRELLAN_BENCH=ON, then bin/Cmdengine_bench --benchmark_filter=RealClock.
// Aims: opening and the largest configuration under 2 s over telnet; at 9600 baud within 1.2
// times the wire time.
#include "../tests/EndToEndModels.h"
#include "Cmdengine/Qorv.h"
#include "Localsys/HostPC.h"
#include "Parcelo/AsyncObject.h"
#include "Parcelo/MessageTarget.h"
#include "SessionBench.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned kBaud = 9600;

enum class Line { Telnet, Console };

// The three end-to-end models; the third, over a serial line with an ISDN backup, exchanges the
// most bytes.
using Build = HRESULT (*)(CRouterData*);
constexpr Build kModels[] = {e2e::IspOverIsdn, e2e::CorporateOverFrameRelay, e2e::IspOverSerialWithBackup};

routersim::Profile BranchRouter(Line line)
{
    routersim::Profile profile;
    profile.hostname = "Branch-7";
    profile.loginUser = "Branch-7";
    profile.loginPassword = "Login-Pw-1";
    profile.enablePassword = "Enable-Pw-2";
    profile.neighbors = {{"Core", "10.0.0.254", "WN-T"}};
    profile.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "", ""},
                          {"Ethernet1", "QUICC Ethernet", "up", "up", "", ""},
                          {"Serial0", "WIC T1-DSU", "up", "up", "", ""},
                          {"BRI0", "BRI with S/T interface", "up", "up", "", ""}};
    if (line == Line::Console)
        profile.baud = kBaud;
    return profile;
}

// The simulator on the line asked for, the model pointed at it.
class Bench {
public:
    Bench(Line line, int answerDelayMs) : m_line(line), m_profile(BranchRouter(line)), m_sim(m_profile)
    {
        m_sim.SetAnswerDelayMs(answerDelayMs);
        if (line == Line::Telnet) {
            m_port = m_sim.StartTelnet();
        } else {
            ::setenv("TRELLAN_COM2", m_sim.StartConsole().c_str(), 1);
        }
    }
    ~Bench()
    {
        if (m_line == Line::Console)
            ::unsetenv("TRELLAN_COM2");
    }

    void Point(CRouterData& root)
    {
        sessionbench::UseSimulator(root, m_port, m_profile);
        if (m_line == Line::Console) {
            CCurrentConnection* cc = nullptr;
            root.GetCurrentConnection(&cc);
            cc->BlankDesiredIPAddress();
            cc->SetDesiredConnectionType(CONNECTION_C_CONSOLE);
            cc->set_COMPortNumber(2);
        }
    }

    void StartCount()
    {
        m_from = std::max(m_sim.BytesSent(), m_sim.BytesReceived());
        m_linesFrom = m_sim.ReceivedLines().size();
    }
    // Lines the router took since StartCount.
    double Lines() const { return static_cast<double>(m_sim.ReceivedLines().size() - m_linesFrom); }
    // Wire time of what the session exchanged since StartCount, in seconds.
    double WireSeconds() const
    {
        const uint64_t bytes = std::max(m_sim.BytesSent(), m_sim.BytesReceived()) - m_from;
        return static_cast<double>(bytes) * 10.0 / kBaud;
    }
    Line GetLine() const { return m_line; }

private:
    Line m_line;
    routersim::Profile m_profile;
    routersim::Simulator m_sim;
    uint16_t m_port = 0;
    uint64_t m_from = 0;
    size_t m_linesFrom = 0;
};

void Report(benchmark::State& state, Bench& bench, double lines, double wire, double seconds)
{
    state.counters["lines"] = lines;
    if (bench.GetLine() != Line::Console)
        return;
    state.counters["wire_s"] = wire;
    state.counters["x_wire"] = wire > 0 ? seconds / wire : 0;
}

void RealClockOpen(benchmark::State& state)
{
    sessionbench::Folder folder;
    if (!folder.Ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    Bench bench(static_cast<Line>(state.range(0)), static_cast<int>(state.range(1)));
    _PACKAGE_INFO package{};
    std::strcpy(package.szName, "Wren");
    std::strcpy(package.szSupportedTypes, "1600");
    double wire = 0, seconds = 0, lines = 0;
    for (auto _ : state) {
        const DWORD group = CMessageTarget::NewGroup();
        CRouterData root(group);
        root.SetRoutersPackage(&package);
        bench.Point(root);
        CCommandTargetRouter target;
        CQorv session(group);
        CAsyncObject request(1, nullptr, nullptr, 0);
        bench.StartCount();
        const auto start = std::chrono::steady_clock::now();
        const HRESULT hr = session.EstablishConnection(&request, &root, &target);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        wire += bench.WireSeconds();
        lines += bench.Lines();
        if (!sessionbench::EndSession(state, hr, "the session did not open", target))
            break;
    }
    const double n = static_cast<double>(state.iterations());
    Report(state, bench, lines / n, wire / n, seconds / n);
}

void RealClockConfigure(benchmark::State& state)
{
    sessionbench::Folder folder;
    if (!folder.Ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    Bench bench(static_cast<Line>(state.range(0)), static_cast<int>(state.range(2)));
    const DWORD group = CMessageTarget::NewGroup();
    CRouterData root(group);
    kModels[state.range(1)](&root);
    bench.Point(root);
    CQorv session(group);
    CAsyncObject request(1, nullptr, nullptr, 0);
    double wire = 0, seconds = 0, lines = 0;
    for (auto _ : state) {
        CCommandTargetRouter target;
        bench.StartCount();
        const auto start = std::chrono::steady_clock::now();
        const HRESULT hr = session.ConfigureRouter(&request, &root, &target);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        wire += bench.WireSeconds();
        lines += bench.Lines();
        if (!sessionbench::EndSession(state, hr, "the router was not configured", target))
            break;
    }
    const double n = static_cast<double>(state.iterations());
    Report(state, bench, lines / n, wire / n, seconds / n);
}

// Arguments: the line (0 telnet, 1 console), for configuring the model, then the router's answer
// delay in ms (2: a small router on a LAN answering a configuration line; 10: a slow one).
BENCHMARK(RealClockOpen)
    ->ArgsProduct({{0, 1}, {2, 10}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(RealClockConfigure)
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {2}})
    ->Args({0, 2, 10})
    ->Args({1, 2, 10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
