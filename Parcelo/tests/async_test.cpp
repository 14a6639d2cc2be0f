/*
 * Checks how a CAsyncObject runs its body, can be cancelled, and reports its end. Start runs on a
 * worker thread, calls the body, stores the result, signals the event and then calls the
 * completion function, here RecordDone. RecordDone notes the call in the Calls of the running
 * test, reached through g_calls, which the AsyncTest fixture sets and clears. The waiting tests
 * swap in a manual clock, so a pause ends only by a cancel or by moving that clock.
 */
#include "Parcelo/AsyncObject.h"

#include "Platform/Clock.h"
#include "Platform/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Guards against a hang when a wake-up is lost: the test fails instead of blocking for ever.
constexpr auto kHangGuard = std::chrono::seconds(30);

// Holds what the completion callback saw. With object set, the callback also samples that
// request's state, which shows what was already in place at that moment.
struct Calls {
    std::mutex m;
    std::condition_variable cv;
    std::vector<ASYNC_COMPLETION> done;
    bool completeWhenDone = false;
    HRESULT resultWhenDone = S_OK;
    CAsyncObject* object = nullptr;
};
// Lets RecordDone, a plain function, find the running test's record; valid only between SetUp and
// TearDown.
Calls* g_calls = nullptr;

void RecordDone(DWORD_PTR p)
{
    // The argument is the address of an ASYNC_COMPLETION passed as an integer; the record is
    // copied, so the test can look at it after the call has returned.
    auto* c = reinterpret_cast<ASYNC_COMPLETION*>(p);
    std::lock_guard<std::mutex> lock(g_calls->m);
    g_calls->done.push_back(*c);
    // A test that deletes the request early leaves object null, because the request may be gone by
    // the time this runs.
    if (g_calls->object) {
        g_calls->completeWhenDone = g_calls->object->IsComplete();
        g_calls->resultWhenDone = g_calls->object->m_hrResult;
    }
    g_calls->cv.notify_all();
}

class AsyncTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls = &calls; }
    void TearDown() override { g_calls = nullptr; }
    Calls calls;
};

struct BodyArgs {
    DWORD_PTR session, request, routerData, target;
};
// Written by the body on the worker thread and read by the test after joining it, so it needs no
// lock.
BodyArgs g_args;

HRESULT RecordingBody(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target)
{
    g_args = {session, request, routerData, target};
    return static_cast<HRESULT>(0x00040001);  // a success code other than S_OK
}

TEST_F(AsyncTest, StartRunsBodyThenSignalsThenCallsDoneWithHandleAndContext)
{
    int session = 0, routerData = 0, target = 0;
    // The handle 17 and the address of calls are arbitrary marks that must come back unchanged in
    // the completion record.
    CAsyncObject req(17, RecordingBody, RecordDone, reinterpret_cast<DWORD_PTR>(&calls));
    calls.object = &req;
    req.m_dwSession = reinterpret_cast<DWORD_PTR>(&session);
    req.m_dwRouterData = reinterpret_cast<DWORD_PTR>(&routerData);
    req.m_dwCommandTarget = reinterpret_cast<DWORD_PTR>(&target);
    EXPECT_FALSE(req.IsComplete());

    std::thread worker(CAsyncObject::Start, reinterpret_cast<DWORD_PTR>(&req));
    worker.join();

    EXPECT_EQ(g_args.session, reinterpret_cast<DWORD_PTR>(&session));
    EXPECT_EQ(g_args.request, reinterpret_cast<DWORD_PTR>(&req));
    EXPECT_EQ(g_args.routerData, reinterpret_cast<DWORD_PTR>(&routerData));
    EXPECT_EQ(g_args.target, reinterpret_cast<DWORD_PTR>(&target));
    EXPECT_EQ(req.m_hrResult, 0x00040001);
    // A timeout of 0 only asks whether the event is set and doesn't wait.
    EXPECT_EQ(WaitForSingleObject(req.m_hCompleteEvent, 0), WAIT_OBJECT_0);
    ASSERT_EQ(calls.done.size(), 1u);
    EXPECT_EQ(calls.done[0].handle, 17u);
    EXPECT_EQ(calls.done[0].context, reinterpret_cast<DWORD_PTR>(&calls));
    EXPECT_TRUE(calls.completeWhenDone) << "the event is signalled before the callback";
    // The result was stored before the callback ran, so a callback may read it from the request.
    EXPECT_EQ(calls.resultWhenDone, 0x00040001);
}

TEST_F(AsyncTest, CheckFreeThreadFailureEndsTheRequestAtOnce)
{
    struct Case {
        long hr;
        bool ends;
    };
    // Each case gets its own request. A failure code ends it without the body ever being started;
    // S_OK leaves it open, with no callback. The code passed in is returned in both cases.
    for (const Case c : {Case{E_FAIL, true}, Case{E_OUTOFMEMORY, true}, Case{S_OK, false}}) {
        calls.done.clear();
        CAsyncObject req(3, RecordingBody, RecordDone, 0);
        calls.object = &req;
        EXPECT_EQ(req.CheckFreeThread(c.hr), c.hr);
        EXPECT_EQ(static_cast<bool>(req.IsComplete()), c.ends);
        EXPECT_EQ(calls.done.size(), c.ends ? 1u : 0u);
        if (c.ends) {
            EXPECT_EQ(req.m_hrResult, c.hr);
            EXPECT_EQ(calls.done[0].handle, 3u);
        }
        // The request dies at the end of this round, and the record mustn't keep a pointer to it.
        calls.object = nullptr;
    }
}

TEST_F(AsyncTest, StopMarks)
{
    // No completion function is needed here, as the request is never started.
    CAsyncObject req(0, RecordingBody, nullptr, 0);
    EXPECT_FALSE(req.IsShutdown(0));
    req.SetAbort();
    EXPECT_TRUE(req.IsShutdown(0));
    req.ResetAbort();
    EXPECT_FALSE(req.IsShutdown(0));
    req.Shutdown();
    EXPECT_TRUE(req.IsShutdown(0));
    req.ResetAbort();
    EXPECT_TRUE(req.IsShutdown(0)) << "ResetAbort clears only the abort mark";
}

// Under a clock that never moves by itself, a wait can only end through the cancel.
TEST_F(AsyncTest, IsShutdownWaitEndsAtOnceOnCancelUnderTheTestClock)
{
    // Shared ownership lets the test go on moving the clock while ScopedClock has it in use.
    auto clock = std::make_shared<platform::ManualClock>();
    platform::ScopedClock use(clock);

    // Round 0 cancels with Shutdown, round 1 with SetAbort; both have to wake the waiter.
    for (int kind = 0; kind < 2; ++kind) {
        CAsyncObject req(0, RecordingBody, nullptr, 0);
        std::promise<BOOL> answer;
        auto result = answer.get_future();
        std::atomic<bool> waiting{false};
        std::thread waiter([&] {
            // Set just before the call, so the cancel may arrive either before the wait begins or
            // during it. Both orders must give a true answer.
            waiting = true;
            answer.set_value(req.IsShutdown(5000));
        });
        while (!waiting)
            std::this_thread::yield();
        if (kind == 0)
            req.Shutdown();
        else
            req.SetAbort();
        ASSERT_EQ(result.wait_for(kHangGuard), std::future_status::ready);
        EXPECT_TRUE(result.get());
        waiter.join();
        // Already stopped: answers at once.
        EXPECT_TRUE(req.IsShutdown(5000));
    }

    // Without a cancel the wait runs its full time on the clock, and answers 0.
    CAsyncObject req(0, RecordingBody, nullptr, 0);
    auto result = std::async(std::launch::async, [&] { return req.IsShutdown(5000); });
    // 50 real milliseconds pass while the manual clock stands still, so the 5000 on that clock
    // must not run out.
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "the wait ended although the test clock did not move";
    // moved on until it ends: the waiter may read the clock only after a move
    const auto guard = std::chrono::steady_clock::now() + kHangGuard;
    // One move isn't enough: if the clock goes from 0 to 5000 before the waiter first reads it,
    // the wait runs until 10000. The real-time guard stops the loop if the waiter never ends.
    while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < guard)
        clock->Advance(5000);
    ASSERT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_FALSE(result.get());
}

// A keep-current style body: pauses with IsShutdown(5000) between calls, ends on the cancel.
HRESULT PollingBody(DWORD_PTR, DWORD_PTR request, DWORD_PTR, DWORD_PTR counter)
{
    // Both arguments are addresses carried as integers: the request itself, and the counter the
    // test put into m_dwCommandTarget.
    auto* req = reinterpret_cast<CAsyncObject*>(request);
    auto* n = reinterpret_cast<std::atomic<int>*>(counter);
    while (!req->IsShutdown(5000))
        ++*n;
    return E_ABORT;
}

TEST_F(AsyncTest, CancelledBodyEndsAndWaiterMayDeleteTheObjectAtOnce)
{
    auto clock = std::make_shared<platform::ManualClock>();
    platform::ScopedClock use(clock);

    std::atomic<int> rounds{0};
    auto* req = new CAsyncObject(9, PollingBody, RecordDone, 0);
    req->m_dwCommandTarget = reinterpret_cast<DWORD_PTR>(&rounds);
    // Taken while the request certainly exists, so the waiting thread below needs only the handle
    // and never goes through req.
    HANDLE done = req->m_hCompleteEvent;

    std::thread worker(CAsyncObject::Start, reinterpret_cast<DWORD_PTR>(req));
    // Each move can end one pause of the body; how many rounds it runs depends on thread timing,
    // and the test doesn't rely on the number.
    clock->Advance(5000);
    clock->Advance(5000);
    req->Shutdown();

    auto waited = std::async(std::launch::async, [&] { return WaitForSingleObject(done, INFINITE); });
    ASSERT_EQ(waited.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_EQ(waited.get(), WAIT_OBJECT_0);
    EXPECT_EQ(req->m_hrResult, E_ABORT);
    delete req;  // as soon as the event is seen; the worker must not touch the object any more
    // The callback may still be running after the delete, so the recorded calls are looked at only
    // once the worker has ended.
    worker.join();

    ASSERT_EQ(calls.done.size(), 1u);
    EXPECT_EQ(calls.done[0].handle, 9u);
}

HRESULT ThrowingBody(DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    throw std::runtime_error("body failed");
}

TEST_F(AsyncTest, BodyThatThrowsOrIsMissingStillEndsTheRequest)
{
    // Both ways of having no result from the body must look the same to a waiter: event set,
    // failure code stored, callback called once.
    for (ASYNC_BODY_PROC body : {ASYNC_BODY_PROC(ThrowingBody), ASYNC_BODY_PROC(nullptr)}) {
        calls.done.clear();
        CAsyncObject req(1, body, RecordDone, 0);
        std::thread worker(CAsyncObject::Start, reinterpret_cast<DWORD_PTR>(&req));
        // An exception that escaped Start would end the whole test program, so reaching the checks
        // already shows that it was caught.
        worker.join();
        EXPECT_TRUE(req.IsComplete());
        EXPECT_TRUE(FAILED(req.m_hrResult));
        EXPECT_EQ(calls.done.size(), 1u);
    }
    CAsyncObject::Start(0);  // no object: nothing happens
}

}  // namespace
