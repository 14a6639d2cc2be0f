// One monitor process watching 100 routers: each router's model connected to its own simulated
// router (one simulator process on loopback ports) and its interfaces kept current as the router
// window does, every (LAN + WAN) x 10 s, for 10 minutes on the real clock (SCALE_MINUTES to
// change). Reported: the monitor's processor time as a share of one core over that time, and its
// resident memory after the connections, after the first minute and at the end.
// Aim: under 5 % of one core on average and flat memory.
#include "Watchcore/tests/MonitorHarness.h"

#include "Devstore/CurrentConnection.h"
#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Cmdengine/QorvMessages.h"
#include "Hubcore/ModelMessages.h"
#include "Hubcore/RtrInfo.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRouters = 100;

int Minutes()
{
    const char* text = std::getenv("SCALE_MINUTES");
    const int minutes = text ? std::atoi(text) : 10;
    // Text that atoi cannot read gives 0, so "abc", "0" and "-3" all fall back to 10. The result
    // is thus at least 1, which the one-minute memory sample relies on.
    return minutes > 0 ? minutes : 10;
}

// The simulators in a process of their own, so that their work is not counted.
struct SimulatorProcess {
    // Stays -1 until the fork, and also when the fork fails, so the destructor never signals or
    // waits for a process that was not made.
    pid_t pid = -1;
    std::vector<uint16_t> ports;
    int control = -1;  // closed by the monitor: the simulators report and end
    int report = -1;

    bool Start()
    {
        // The pipe "up" carries the ports and later the refresh count to the monitor; "down"
        // carries no data, only its closing. Each process closes the ends it does not use: a copy
        // of down[1] kept in the child would stop its read from ever seeing the end, and a copy of
        // up[1] in the parent would hang the port loop if the child died early.
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0)
            return false;
        pid = ::fork();
        if (pid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            std::vector<std::unique_ptr<routersim::Simulator>> sims;
            for (int i = 0; i < kRouters; ++i) {
                routersim::Profile p = monitor_test::RouterProfile("Router" + std::to_string(i));
                p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                                {"Serial0", "WIC T1-DSU", "up", "up", "192.168.5.1", "255.255.255.252"}};
                sims.push_back(std::make_unique<routersim::Simulator>(p));
                const uint16_t port = sims.back()->StartTelnet();
                if (::write(up[1], &port, sizeof port) != sizeof port)
                    ::_exit(1);
            }
            // Blocks for the whole run; read returns 0 once the monitor closes its end of the
            // pipe, in Finish, in the destructor or by ending.
            char byte = 0;
            while (::read(down[0], &byte, 1) > 0) {
            }
            // Interface refreshes the routers received.
            long refreshes = 0;
            for (const auto& sim : sims)
                for (const std::string& line : sim->ReceivedLines())
                    if (line.rfind("show interface", 0) == 0)
                        ++refreshes;
            // The child leaves by _exit, so neither the simulators' destructors nor the exit
            // handlers copied from the parent run in it.
            if (::write(up[1], &refreshes, sizeof refreshes) != sizeof refreshes)
                ::_exit(1);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        control = down[1];
        report = up[0];
        uint16_t port = 0;
        // Ports arrive in the order the simulators were made, so ports[i] belongs to "Router" i.
        // The loop ends early at the end of the pipe, which is also how a failed fork or a
        // simulator that did not start shows up as false.
        while (ports.size() < kRouters && ::read(report, &port, sizeof port) == sizeof port)
            ports.push_back(port);
        return ports.size() == kRouters;
    }
    // Interface refreshes received by all routers; the simulators end.
    long Finish()
    {
        // A result of -1 means that no full count came back. The read blocks until the child has
        // counted, and works only after control is closed.
        long refreshes = -1;
        ::close(control);
        // Marked as closed so that the destructor does not close the same descriptor again.
        control = -1;
        if (::read(report, &refreshes, sizeof refreshes) != sizeof refreshes)
            refreshes = -1;
        return refreshes;
    }
    ~SimulatorProcess()
    {
        if (control >= 0)
            ::close(control);
        if (report >= 0)
            ::close(report);
        // The kill makes sure waitpid returns even if the child is stuck; a child that already
        // ended after Finish is simply reaped.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// User plus system time of this process alone: 3.25 s user and 1.5 s system give 4.75. RUSAGE_SELF
// leaves out the simulators' child process.
double CpuSeconds()
{
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    return use.ru_utime.tv_sec + use.ru_stime.tv_sec + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

double ResidentMegabytes()
{
    // The second field of statm is the resident size in pages: 25600 pages of 4096 bytes give 100
    // MB.
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1048576.0);
}

// Counts the routers' connection results.
class Connections : public CMessageTarget {
public:
    Connections() : CMessageTarget(0) { JoinBus(); }
    ~Connections() override { LeaveBus(); }
    long OnMessage(DWORD, DWORD message, LPARAM) override
    {
        if (message == MT_MODEL_ROUTER_CONNECTED)
            ++connected;
        else if (message == MT_MODEL_ROUTER_NOT_CONNECTED)
            ++failed;
        return 0;
    }
    // Atomic because the benchmark's thread polls them while it only sleeps, so results arriving
    // meanwhile are counted on other threads.
    std::atomic<int> connected{0}, failed{0};
};

// The monitor's environment (packages registered, test clock) outside a test run.
class Monitor : public monitor_test::MonitorTest {
public:
    std::vector<std::string> Plugins() const override { return {"Wrenpack.so", "Heronpack.so", "libHubcore.so"}; }
    void Open()
    {
        SetUp();
        // SetUp is called by hand, as no test runner does it here. The real clock is laid over the
        // test clock afterwards, and Close removes it before TearDown, in reverse order.
        m_real = std::make_unique<platform::ScopedClock>(std::make_shared<platform::RealClock>());
    }
    void Close()
    {
        m_real.reset();
        TearDown();
    }
    using MonitorTest::Package;

private:
    // Pure virtual in the test base class, so it needs a body before a Monitor can be created.
    void TestBody() override {}
    std::unique_ptr<platform::ScopedClock> m_real;
};

void BM_WatchHundredRouters(benchmark::State& state)
{
    // Started before the monitor is opened, so the fork happens before the monitor's own threads
    // exist; a forked child keeps only the thread that called fork.
    SimulatorProcess sims;
    if (!sims.Start()) {
        state.SkipWithError("the simulators did not start");
        return;
    }
    for (auto _ : state) {
        Monitor monitor;
        monitor.Open();
        const _PACKAGE_INFO* package = monitor.Package("Wren Router");
        // Must be listening before the first EstablishConnection, or an early result would be
        // missed and the wait below would run to its limit.
        Connections bus;
        std::vector<std::unique_ptr<CModel>> models;
        for (int i = 0; i < kRouters; ++i) {
            auto model = std::make_unique<CModel>(CMessageTarget::NewGroup(), 11, 2, 9, nullptr);
            model->SaveNewRouterInfo(FALSE);
            RTR_INFO info;
            std::snprintf(info.szRouterName, sizeof info.szRouterName, "Router%d", i);
            std::snprintf(info.szIPAddress, sizeof info.szIPAddress, "127.0.0.1");
            info.dwConnectionType = 2;
            info.nTelnetPortNumber = sims.ports[static_cast<size_t>(i)];
            info.pPackage = package;
            CRouterData* data = nullptr;
            CCurrentConnection* cc = nullptr;
            if (model->NewRouter(&info, FALSE) != S_OK || FAILED(model->GetRouterData(&data)) ||
                FAILED(data->GetCurrentConnection(&cc)) || !cc) {
                // The break leaves only the router loop. The wait then covers the models made so
                // far, and the check against kRouters does the cleanup and returns.
                state.SkipWithError("a router could not be set up");
                break;
            }
            cc->SetUserName("opsuser");
            cc->SetPassword("Pw0rd-xq");
            cc->SetEnablePassword("En4ble-zk");
            model->EstablishConnection();
            models.push_back(std::move(model));
        }
        // Bounds the wait for routers that report neither success nor failure.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (bus.connected + bus.failed < static_cast<int>(models.size()) && std::chrono::steady_clock::now() < guard)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (bus.connected < kRouters) {
            state.SkipWithError("not every router connected");
            models.clear();
            monitor.Close();
            return;
        }
        // The router window's refresh requests.
        int requests = 0;
        for (auto& model : models) {
            CRouterData* data = nullptr;
            model->GetRouterData(&data);
            int lan = 0, wan = 0;
            data->get_NumberOfLANInterfaces(&lan);
            data->get_NumberOfWANInterfaces(&wan);
            // The view's formula: one LAN and one WAN interface give 20000 ms. All interfaces
            // count here, though at most two of each kind are watched.
            const DWORD period = static_cast<DWORD>(lan + wan) * 10000u;
            // Indexes run over the LAN interfaces first, then the WAN ones: with one of each, 0 is
            // LAN 0 and 1 is WAN 0.
            for (int i = 0; i < std::min(lan, 2) + std::min(wan, 2); ++i) {
                CInterface* item = nullptr;
                if (i < std::min(lan, 2) ? FAILED(data->GetLANInterface(i, &item))
                                         : FAILED(data->GetWANInterface(i - std::min(lan, 2), &item)))
                    continue;
                DWORD handle = 0;
                // The view passes 1 and renews after each reading; here 0 is passed and the
                // request is placed just once. E_PENDING means it was queued.
                if (item && model->KeepInterfaceCurrent(&handle, item, 0, period) == E_PENDING)
                    ++requests;
            }
        }
        const double rssStart = ResidentMegabytes();
        double rssMinute = rssStart;
        // Taken after the connections and requests are set up, so their cost stays out of the
        // processor share.
        const double cpuStart = CpuSeconds();
        const auto realStart = std::chrono::steady_clock::now();
        const int seconds = Minutes() * 60;
        for (int second = 1; second <= seconds; ++second) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (second == 60)
                rssMinute = ResidentMegabytes();
        }
        // Refreshes still running finish on the real clock and count too.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double cpu = CpuSeconds() - cpuStart;
        // Spans the same stretch as the processor time, the two extra seconds included: 12.04 s of
        // processor time over 602 s is 2 %.
        const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
        state.counters["requests"] = requests;
        state.counters["cpu_s"] = cpu;
        state.counters["core_pct"] = 100.0 * cpu / real;
        state.counters["rss_start_MB"] = rssStart;
        state.counters["rss_1min_MB"] = rssMinute;
        state.counters["rss_end_MB"] = ResidentMegabytes();
        state.counters["real_s"] = real;
        for (auto& model : models)
            model->CancelAllRequests(TRUE);
        models.clear();
        monitor.Close();
        // Asked for last, since it ends the simulators, and they must outlive the models'
        // sessions.
        state.counters["refreshes"] = static_cast<double>(sims.Finish());
    }
}
// A single iteration, because Finish ends the simulators and a second pass would have no routers
// to connect to.
BENCHMARK(BM_WatchHundredRouters)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
