// Request engine costs. Run by hand: build with -DTRELLAN_BENCH=ON, then bin/Hubcore_bench.
#include "Hubcore/ModelMessages.h"
#include "Hubcore/RequestEngine.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Clock.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

// Counts completion messages and lets the bench thread wait for a number of them.
class Completions : public CMessageTarget {
public:
    explicit Completions(DWORD group) : CMessageTarget(group, 1, 1) { JoinBus(); }
    ~Completions() override { LeaveBus(); }
    long OnMessage(DWORD, DWORD message, LPARAM) override
    {
        if (message == MT_MODEL_REQUEST_COMPLETE) {
            std::lock_guard<std::mutex> lk(m_mutex);
            ++m_count;
            m_cv.notify_all();
        }
        return 0;
    }
    void WaitFor(long count)
    {
        std::unique_lock<std::mutex> lk(m_mutex);
        m_cv.wait(lk, [&] { return m_count >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    long m_count = 0;
};

// Resident memory of the process in KiB.
long ResidentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

HRESULT EmptyBody(DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    return S_OK;
}

// Blocks until the flag given as parameter is set.
HRESULT HoldBody(DWORD_PTR, DWORD_PTR request, DWORD_PTR, DWORD_PTR)
{
    auto* release = reinterpret_cast<std::atomic<bool>*>(reinterpret_cast<CAsyncObject*>(request)->m_dwParameter);
    while (!release->load())
        std::this_thread::yield();
    return S_OK;
}

// Start, run an empty body on the pool, completion message: one request's own cost.
void BM_RequestRoundTrip(benchmark::State& state)
{
    // Ticks run fast, so the slot of a request that ended is reusable at once.
    platform::ScopedClock clock(std::make_shared<platform::ScaledClock>(1e6));
    const DWORD group = CMessageTarget::NewGroup();
    Completions done(group);
    CRequestEngine engine(group);
    long count = 0;
    for (auto _ : state) {
        DWORD handle = 0;
        if (engine.StartRequest(EmptyBody, 0, &handle, nullptr) != S_OK) {
            state.SkipWithError("refused");
            break;
        }
        done.WaitFor(++count);
    }
    state.SetItemsProcessed(count);
}
BENCHMARK(BM_RequestRoundTrip)->UseRealTime();

// 150 requests held on a full pool at once, then released and all completed.
void BM_FullPool(benchmark::State& state)
{
    platform::ScopedClock clock(std::make_shared<platform::ScaledClock>(1e6));
    const DWORD group = CMessageTarget::NewGroup();
    Completions done(group);
    CRequestEngine engine(group);
    long count = 0;
    for (auto _ : state) {
        std::atomic<bool> release{false};
        for (int i = 0; i < MAX_REQUEST_THREADS; ++i) {
            DWORD handle = 0;
            if (engine.StartRequest(HoldBody, reinterpret_cast<DWORD_PTR>(&release), &handle, nullptr) != S_OK) {
                state.SkipWithError("refused below the pool size");
                release = true;
                return;
            }
        }
        DWORD handle = 0;
        if (engine.StartRequest(EmptyBody, 0, &handle, nullptr) != E_FAIL)
            state.SkipWithError("a full pool took one more");
        release = true;
        count += MAX_REQUEST_THREADS;
        done.WaitFor(count);
        engine.Pool().WaitForAllIdle();  // the workers finish just after their message
    }
    state.counters["threads"] = engine.Pool().GetThreadCount();
    state.SetItemsProcessed(count);
}
BENCHMARK(BM_FullPool)->UseRealTime()->Unit(benchmark::kMillisecond);

// 256 slots cycled 10,000 times: the rate of the last thousand is that of the first.
void BM_CycleSlots(benchmark::State& state)
{
    platform::ScopedClock clock(std::make_shared<platform::ScaledClock>(1e6));
    const DWORD group = CMessageTarget::NewGroup();
    Completions done(group);
    CRequestEngine engine(group);
    long count = 0;
    double firstUs = 0, lastUs = 0;
    long firstKb = 0, lastKb = 0;
    for (auto _ : state) {
        for (int cycle = 0; cycle < 10000; ++cycle) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int slot = 0; slot < MAX_REQUESTS; ++slot) {
                DWORD handle = 0;
                HRESULT hr;
                while ((hr = engine.StartRequest(EmptyBody, 0, &handle, nullptr)) == E_FAIL)
                    std::this_thread::yield();  // every worker busy for a moment
                if (hr != S_OK) {
                    state.SkipWithError("refused");
                    return;
                }
                ++count;
            }
            done.WaitFor(count);
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            if (cycle == 999)
                firstKb = ResidentKb();
            if (cycle == 9999)
                lastKb = ResidentKb();
            if (cycle < 1000)
                firstUs += us;
            else if (cycle >= 9000)
                lastUs += us;
        }
    }
    state.counters["first_1000_cycles_ms"] = firstUs / 1000;
    state.counters["last_1000_cycles_ms"] = lastUs / 1000;
    state.counters["rss_after_1000_kb"] = firstKb;
    state.counters["rss_after_10000_kb"] = lastKb;
    state.counters["threads"] = engine.Pool().GetThreadCount();
    state.SetItemsProcessed(count);
}
BENCHMARK(BM_CycleSlots)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
