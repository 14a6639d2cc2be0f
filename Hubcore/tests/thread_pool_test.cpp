// The worker pool: reuse of idle workers, a full pool, waiting for idle, retiring, shutting down.
#include "Hubcore/ThreadManager.h"
#include "Platform/Clock.h"
#include "Platform/Sync.h"

#include "HubcoreTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using hubcore_test::Gate;
using hubcore_test::kHangGuard;

// What a function handed to the pool does: note its thread, wait at its gate, count itself.
struct Job {
    Gate gate;
    std::atomic<DWORD> thread{0};
    std::atomic<bool> done{false};
};

void RunJob(DWORD_PTR arg)
{
    auto* job = reinterpret_cast<Job*>(arg);
    job->thread = GetCurrentThreadId();
    job->gate.Pass();
    job->done = true;
}

DWORD_PTR Arg(Job& job)
{
    return reinterpret_cast<DWORD_PTR>(&job);
}

void WaitIdle(CThreadManager& pool)
{
    auto f = std::async(std::launch::async, [&] { return pool.WaitForAllIdle(); });
    ASSERT_EQ(f.wait_for(kHangGuard), std::future_status::ready);
}

TEST(ThreadPool, InitRefusesNoWorkersAndKeepsARunningPool)
{
    CThreadManager pool;
    Job job;
    EXPECT_EQ(pool.GetFreeThread(RunJob, Arg(job), 0, THREAD_PRIORITY_LOWEST), E_UNEXPECTED);
    EXPECT_EQ(pool.Init(0), E_FAIL);
    ASSERT_EQ(pool.Init(1), S_OK);
    EXPECT_EQ(pool.Init(5), S_OK);  // unchanged: still one worker at most

    ASSERT_EQ(pool.GetFreeThread(RunJob, Arg(job), 0, THREAD_PRIORITY_LOWEST), S_OK);
    Job second;
    EXPECT_EQ(pool.GetFreeThread(RunJob, Arg(second), 0, THREAD_PRIORITY_LOWEST), E_FAIL);
    job.gate.Open();
    WaitIdle(pool);
}

TEST(ThreadPool, AFinishedWorkerRunsTheNextFunction)
{
    CThreadManager pool;
    ASSERT_EQ(pool.Init(150), S_OK);
    DWORD first = 0;
    for (int i = 0; i < 20; ++i) {
        Job job;
        job.gate.Open();
        ASSERT_EQ(pool.GetFreeThread(RunJob, Arg(job), 0, THREAD_PRIORITY_LOWEST), S_OK);
        WaitIdle(pool);
        ASSERT_TRUE(job.done);
        if (i == 0)
            first = job.thread;
        EXPECT_EQ(job.thread, first);
    }
    EXPECT_EQ(pool.GetThreadCount(), 1);
}

TEST(ThreadPool, AFullPoolRefusesAtOnceOrAfterItsWait)
{
    auto clock = std::make_shared<platform::ManualClock>();
    platform::ScopedClock use(clock);
    CThreadManager pool;
    ASSERT_EQ(pool.Init(150), S_OK);
    std::vector<std::unique_ptr<Job>> jobs;
    for (int i = 0; i < 150; ++i) {
        jobs.push_back(std::make_unique<Job>());
        ASSERT_EQ(pool.GetFreeThread(RunJob, Arg(*jobs.back()), 0, THREAD_PRIORITY_LOWEST), S_OK);
    }
    EXPECT_EQ(pool.GetThreadCount(), 150);
    EXPECT_EQ(pool.GetActiveThreadCount(), 150);

    Job extra;
    extra.gate.Open();
    EXPECT_EQ(pool.GetFreeThread(RunJob, Arg(extra), 0, THREAD_PRIORITY_LOWEST), E_FAIL);

    // With a wait of 500 ms nobody finishes: refused once the clock has moved on.
    auto refused = std::async(std::launch::async,
                              [&] { return pool.GetFreeThread(RunJob, Arg(extra), 500, THREAD_PRIORITY_LOWEST); });
    EXPECT_EQ(refused.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // (Advanced again until it ends: the waiter may have read the clock only after a move.)
    const auto guard = std::chrono::steady_clock::now() + kHangGuard;
    while (refused.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < guard)
        clock->Advance(500);
    ASSERT_EQ(refused.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_EQ(refused.get(), E_FAIL);

    // A worker that finishes within the wait takes the function; no new thread.
    auto taken = std::async(std::launch::async,
                            [&] { return pool.GetFreeThread(RunJob, Arg(extra), 500, THREAD_PRIORITY_LOWEST); });
    jobs[7]->gate.Open();
    ASSERT_EQ(taken.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_EQ(taken.get(), S_OK);
    EXPECT_EQ(pool.GetThreadCount(), 150);

    for (auto& job : jobs)
        job->gate.Open();
    WaitIdle(pool);
    EXPECT_TRUE(extra.done);
    EXPECT_EQ(extra.thread, jobs[7]->thread);
}

TEST(ThreadPool, AnIdleWorkerAheadOfTheLastFinishedOneIsFound)
{
    CThreadManager pool;
    ASSERT_EQ(pool.Init(2), S_OK);
    Job a, b;
    ASSERT_EQ(pool.GetFreeThread(RunJob, Arg(a), 0, THREAD_PRIORITY_LOWEST), S_OK);
    ASSERT_EQ(pool.GetFreeThread(RunJob, Arg(b), 0, THREAD_PRIORITY_LOWEST), S_OK);
    a.gate.WaitForWaiting(1);
    b.gate.WaitForWaiting(1);
    a.gate.Open();  // the first worker in the list finishes first ...
    while (pool.GetActiveThreadCount() != 1)
        std::this_thread::yield();
    b.gate.Open();  // ... then the second, which becomes the last idle one
    WaitIdle(pool);

    Job c, d;
    ASSERT_EQ(pool.GetFreeThread(RunJob, Arg(c), 0, THREAD_PRIORITY_LOWEST), S_OK);  // the second again
    EXPECT_EQ(pool.GetFreeThread(RunJob, Arg(d), 0, THREAD_PRIORITY_LOWEST), S_OK);   // the first, idle
    EXPECT_EQ(pool.GetThreadCount(), 2);
    c.gate.Open();
    d.gate.Open();
    WaitIdle(pool);
    EXPECT_EQ(c.thread, b.thread);
    EXPECT_EQ(d.thread, a.thread);
}

TEST(ThreadPool, WaitForAllIdleEndsAfterTheLastFunction)
{
    CThreadManager pool;
    ASSERT_EQ(pool.Init(4), S_OK);
    EXPECT_EQ(pool.WaitForAllIdle(), S_OK);  // nothing busy: at once

    Job a, b;
    ASSERT_EQ(pool.GetFreeThread(RunJob, Arg(a), 0, THREAD_PRIORITY_LOWEST), S_OK);
    ASSERT_EQ(pool.GetFreeThread(RunJob, Arg(b), 0, THREAD_PRIORITY_LOWEST), S_OK);
    auto idle = std::async(std::launch::async, [&] { return pool.WaitForAllIdle(); });
    a.gate.Open();
    EXPECT_EQ(idle.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    b.gate.Open();
    ASSERT_EQ(idle.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_TRUE(a.done);
    EXPECT_TRUE(b.done);
}

struct WaitingJob {
    CThreadManager* pool;
    std::atomic<bool> returned{false};
};

void WaitForOthers(DWORD_PTR arg)
{
    auto* job = reinterpret_cast<WaitingJob*>(arg);
    job->pool->WaitForAllIdle();
    job->returned = true;
}

TEST(ThreadPool, AWorkerWaitingForAllIdleWaitsForTheOthersOnly)
{
    CThreadManager pool;
    ASSERT_EQ(pool.Init(4), S_OK);
    Job other;
    ASSERT_EQ(pool.GetFreeThread(RunJob, Arg(other), 0, THREAD_PRIORITY_LOWEST), S_OK);
    WaitingJob waiting{&pool};
    ASSERT_EQ(pool.GetFreeThread(WaitForOthers, reinterpret_cast<DWORD_PTR>(&waiting), 0, THREAD_PRIORITY_LOWEST),
              S_OK);
    EXPECT_FALSE(waiting.returned);
    other.gate.Open();
    WaitIdle(pool);
    EXPECT_TRUE(waiting.returned);
}

TEST(ThreadPool, IdleWorkersRetireAndShutdownWaitsForTheBusyOne)
{
    auto clock = std::make_shared<platform::ScaledClock>(100);
    platform::ScopedClock use(clock);
    CThreadManager pool;
    ASSERT_EQ(pool.Init(4), S_OK);
    Job a, b, c;
    // both busy at once, so the pool has two workers
    ASSERT_EQ(pool.GetFreeThread(RunJob, Arg(a), 0, THREAD_PRIORITY_LOWEST), S_OK);
    ASSERT_EQ(pool.GetFreeThread(RunJob, Arg(b), 0, THREAD_PRIORITY_LOWEST), S_OK);
    a.gate.Open();
    b.gate.Open();
    WaitIdle(pool);
    ASSERT_EQ(pool.GetThreadCount(), 2);
    ASSERT_EQ(pool.GetFreeThread(RunJob, Arg(c), 0, THREAD_PRIORITY_LOWEST), S_OK);  // one busy again
    const int before = pool.GetThreadCount();

    pool.OnIdleTime();
    const auto guard = std::chrono::steady_clock::now() + kHangGuard;
    while (pool.GetThreadCount() == before && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(pool.GetThreadCount(), before - 1);

    auto down = std::async(std::launch::async, [&] { pool.Shutdown(); });
    // the shutdown has begun once the pool refuses work; until then a function that ends at once
    // is taken and run
    const THREAD_FUNC nothing = [](DWORD_PTR) {};
    const auto begun = std::chrono::steady_clock::now() + kHangGuard;
    while (pool.GetFreeThread(nothing, 0, 0, THREAD_PRIORITY_LOWEST) != E_UNEXPECTED &&
           std::chrono::steady_clock::now() < begun)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Job late;
    EXPECT_EQ(pool.GetFreeThread(RunJob, Arg(late), 0, THREAD_PRIORITY_LOWEST), E_UNEXPECTED);
    // c is still held at its gate: the shutdown waits for it
    EXPECT_EQ(down.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    c.gate.Open();
    ASSERT_EQ(down.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_TRUE(c.done);
    EXPECT_EQ(pool.GetThreadCount(), 0);

    // A stopped pool can be started again.
    ASSERT_EQ(pool.Init(2), S_OK);
    late.gate.Open();
    EXPECT_EQ(pool.GetFreeThread(RunJob, Arg(late), 0, THREAD_PRIORITY_LOWEST), S_OK);
    WaitIdle(pool);
}

} // namespace
