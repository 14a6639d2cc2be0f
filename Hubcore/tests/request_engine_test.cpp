// The request engine: slots and handles, results, refused requests, cancels, and the messages.
#include "Hubcore/ModelMessages.h"
#include "Hubcore/RequestEngine.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Clock.h"
#include "Platform/Sync.h"

#include "HubcoreTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using hubcore_test::Gate;
using hubcore_test::kHangGuard;
using hubcore_test::Recorder;

// Differs from the zero that the tests preset their result variables to, so a result that was
// never written cannot pass for this one.
constexpr HRESULT kBodyAnswer = static_cast<HRESULT>(0x00040002);  // a success other than S_OK

// A body gets its CAsyncObject as an integer in its second argument. The cast back is right only
// for that argument, not for the handle that StartRequest gives out.
CAsyncObject* Request(DWORD_PTR request)
{
    return reinterpret_cast<CAsyncObject*>(request);
}

// The pointer is borrowed. Whatever a test passes this way must outlive the body's use of it, so a
// test with a local Gate waits for the completion message before it returns.
template <class T>
T* Param(DWORD_PTR request)
{
    return reinterpret_cast<T*>(Request(request)->m_dwParameter);
}

// Answers its parameter as the result.
HRESULT AnswerBody(DWORD_PTR, DWORD_PTR request, DWORD_PTR, DWORD_PTR)
{
    return static_cast<HRESULT>(Request(request)->m_dwParameter);
}

// Waits at the Gate given as parameter.
HRESULT GatedBody(DWORD_PTR, DWORD_PTR request, DWORD_PTR, DWORD_PTR)
{
    Param<Gate>(request)->Pass();
    return kBodyAnswer;
}

// Waits for a stop, then at the Gate given as parameter (when there is one); answers E_ABORT.
HRESULT StopBody(DWORD_PTR, DWORD_PTR request, DWORD_PTR, DWORD_PTR)
{
    // Blocks until a stop is marked, so a test that starts this body must also cancel it. A
    // parameter of 0 gives a null Gate and the body ends right after the stop.
    Request(request)->IsShutdown(INFINITE);
    if (Gate* gate = Param<Gate>(request))
        gate->Pass();
    return E_ABORT;
}

// Answers E_ABORT when a stop is marked at its start, else S_OK.
HRESULT PeekBody(DWORD_PTR, DWORD_PTR request, DWORD_PTR, DWORD_PTR)
{
    // A timeout of 0 only looks at the mark. Run after a cancel, this body shows whether a stop
    // was left behind for later requests.
    return Request(request)->IsShutdown(0) ? E_ABORT : S_OK;
}

class EngineTest : public ::testing::Test {
protected:
    // The order of these members matters. The group is needed to build the other two, and the
    // engine comes last so that it is destroyed first, while the recorder still exists.
    const DWORD group = CMessageTarget::NewGroup();
    Recorder bus{group};
    std::unique_ptr<CRequestEngine> engine = std::make_unique<CRequestEngine>(group);

    DWORD Start(ASYNC_BODY_PROC body, DWORD_PTR param = 0)
    {
        // Lies above the highest slot, 255, so a handle that was not written shows up.
        DWORD handle = 0xFFFF;
        EXPECT_EQ(engine->StartRequest(body, param, &handle, nullptr), S_OK);
        return handle;
    }
    // Runs one request to its end.
    DWORD Run(ASYNC_BODY_PROC body, DWORD_PTR param = 0)
    {
        // Counted before the start, because a short body can end before StartRequest returns. The
        // helper expects no other request to end in the meantime, as that message would satisfy
        // the wait too early.
        const size_t before = bus.Count(MT_MODEL_REQUEST_COMPLETE);
        const DWORD handle = Start(body, param);
        EXPECT_TRUE(bus.WaitCount(MT_MODEL_REQUEST_COMPLETE, before + 1));
        return handle;
    }
    LONG Result(DWORD handle)
    {
        // Only for requests that have ended; a running one answers E_PENDING and fails the check.
        LONG result = 0;
        EXPECT_EQ(engine->GetRequestResult(handle, &result), S_OK);
        return result;
    }
};

TEST_F(EngineTest, ARequestEndsWithItsMessageAndKeepsItsResult)
{
    Gate gate;
    const DWORD h = Start(GatedBody, reinterpret_cast<DWORD_PTR>(&gate));
    EXPECT_EQ(h, 0u);
    // Neither 0 nor 1, so the 0 expected below must have been written by the engine.
    BOOL done = -1;
    EXPECT_EQ(engine->IsRequestComplete(h, &done), S_OK);
    EXPECT_EQ(done, 0);
    LONG result = 0;
    EXPECT_EQ(engine->GetRequestResult(h, &result), E_PENDING);
    EXPECT_EQ(engine->GetOutstanding(), 1);

    gate.Open();
    // The checks after this line do not wait. The engine therefore has to store the result and
    // lower its outstanding count before the message goes out.
    ASSERT_TRUE(bus.WaitFor(MT_MODEL_REQUEST_COMPLETE, static_cast<LPARAM>(h)));
    EXPECT_EQ(engine->IsRequestComplete(h, &done), S_OK);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Result(h), kBodyAnswer);
    EXPECT_EQ(Result(h), kBodyAnswer);  // still there after the message
    EXPECT_EQ(engine->GetOutstanding(), 0);
    EXPECT_EQ(Run(AnswerBody, 7), 1u);  // the next empty slot
}

TEST_F(EngineTest, HandlesAreChecked)
{
    Run(AnswerBody);
    BOOL done = 0;
    LONG result = 0;
    // 256 and above are outside the slot range and give E_INVALIDARG. 1 and 255 are inside it but
    // have held no request, since only slot 0 was used, and give E_UNEXPECTED.
    struct Case {
        DWORD handle;
        HRESULT expected;
    } cases[] = {{256, E_INVALIDARG}, {0xFFFFFFFFu, E_INVALIDARG}, {1, E_UNEXPECTED}, {255, E_UNEXPECTED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        EXPECT_EQ(engine->IsRequestComplete(c.handle, &done), c.expected);
        EXPECT_EQ(engine->GetRequestResult(c.handle, &result), c.expected);
        EXPECT_EQ(engine->CancelRequest(c.handle, TRUE), c.expected);
    }
    // Handle 0 is good here, so the null pointer alone causes the refusal.
    EXPECT_EQ(engine->IsRequestComplete(0, nullptr), E_POINTER);
    EXPECT_EQ(engine->GetRequestResult(0, nullptr), E_POINTER);
}

TEST(EngineAge, ATickCountThatWrappedCountsAsOld)
{
    // Without a wrap the age is the plain difference, as 10 - 3 = 7. When now is below finish, the
    // ticks left up to 0xFFFFFFFF and now are added: 0xF + 5 = 0x14.
    struct Case {
        DWORD now, finish, age;
    } cases[] = {
        {5, 0xFFFFFFF0u, 0x14}, {10, 3, 7}, {3, 3, 0}, {0, 0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRequestEngine::Age(c.now, c.finish), c.age) << c.now << " " << c.finish;
}

TEST_F(EngineTest, SlotsAreReusedOldestFirstAcrossTheTickWrap)
{
    // 0x80 ticks before the wrap, so slots 0 to 127 end on high tick counts and slot 128 ends on
    // tick 0. Picking the smallest finish tick would reuse slot 128 first; going by age picks slot
    // 0.
    auto clock = std::make_shared<platform::ManualClock>(0xFFFFFF80u);
    platform::ScopedClock use(clock);
    // 256 requests end one millisecond apart; the tick count wraps after the 128th.
    for (DWORD i = 0; i < 256; ++i) {
        // Run returns after the completion message, so each request has ended before the clock
        // moves and the finish ticks stay one apart.
        EXPECT_EQ(Run(AnswerBody, i), i);
        clock->Advance(1);
    }
    EXPECT_EQ(GetTickCount(), 0x80u);

    // Every slot is taken: the one that ended longest ago goes first and its handle names the
    // new request.
    for (DWORD expected : {0u, 1u, 2u}) {
        // Adding 1000 tells the new result from the old one: slot 2 held 2 and now holds 1002.
        EXPECT_EQ(Run(AnswerBody, 1000 + expected), expected);
        EXPECT_EQ(Result(expected), static_cast<LONG>(1000 + expected));
        clock->Advance(1);
    }
    EXPECT_EQ(Result(3), 3);  // untouched
}

TEST_F(EngineTest, RequestsThatEndedThisTickAreNotReused)
{
    auto clock = std::make_shared<platform::ManualClock>(1000);
    platform::ScopedClock use(clock);
    // The clock stands still, so all 256 requests end on tick 1000 and have age 0.
    for (DWORD i = 0; i < 256; ++i)
        Run(AnswerBody, i);
    DWORD handle = 0xABCD;
    EXPECT_EQ(engine->StartRequest(AnswerBody, 0, &handle, nullptr), E_OUTOFMEMORY);
    EXPECT_EQ(handle, 0xABCDu);
    // One tick makes every slot old enough at once. With equal ages the lowest slot, 0, is taken.
    clock->Advance(1);
    EXPECT_EQ(Run(AnswerBody, 5), 0u);
}

TEST_F(EngineTest, ARefusedRequestLeavesTheResultInTheSlotItWouldHaveReused)
{
    auto clock = std::make_shared<platform::ManualClock>(1000);
    platform::ScopedClock use(clock);
    for (DWORD i = 0; i < 256; ++i) {
        Run(AnswerBody, 100 + i);
        clock->Advance(1);
    }
    // Shutdown comes after all requests have ended and leaves their results readable, which the
    // checks below rely on.
    engine->Shutdown();  // the pool takes no more workers
    DWORD handle = 0xABCD;
    EXPECT_TRUE(FAILED(engine->StartRequest(AnswerBody, 7, &handle, nullptr)));
    EXPECT_EQ(handle, 0xABCDu);
    // Still 100 and not 7: the engine may overwrite a reused slot only once the pool has accepted
    // the work.
    EXPECT_EQ(Result(0), 100);  // the oldest, which the refused request would have replaced
    BOOL done = 0;
    EXPECT_EQ(engine->IsRequestComplete(0, &done), S_OK);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(engine->GetOutstanding(), 0);
}

TEST_F(EngineTest, AFullPoolRefusesWithoutSlotMessageOrCount)
{
    // Workers hold raw Gate pointers while the vector grows, so each Gate is allocated on its own
    // and keeps its address.
    std::vector<std::unique_ptr<Gate>> gates;
    for (int i = 0; i < MAX_REQUEST_THREADS; ++i) {
        gates.push_back(std::make_unique<Gate>());
        Start(GatedBody, reinterpret_cast<DWORD_PTR>(gates.back().get()));
    }
    DWORD handle = 0xABCD;
    // E_FAIL stands for no free worker, unlike the E_OUTOFMEMORY for no usable slot. Slots are
    // still empty here.
    EXPECT_EQ(engine->StartRequest(AnswerBody, 1, &handle, nullptr), E_FAIL);
    EXPECT_EQ(handle, 0xABCDu);
    EXPECT_EQ(engine->GetOutstanding(), MAX_REQUEST_THREADS);
    BOOL done = 0;
    EXPECT_EQ(engine->IsRequestComplete(MAX_REQUEST_THREADS, &done), E_UNEXPECTED);

    for (auto& gate : gates)
        gate->Open();
    ASSERT_TRUE(bus.WaitCount(MT_MODEL_REQUEST_COMPLETE, MAX_REQUEST_THREADS));
    // The running requests hold handles 0 to MAX_REQUEST_THREADS - 1, so this is the handle the
    // refused one would have had. The last check gets that same slot, which shows it was not used
    // up.
    EXPECT_FALSE(bus.Has(MT_MODEL_REQUEST_COMPLETE, MAX_REQUEST_THREADS));
    EXPECT_EQ(engine->GetOutstanding(), 0);
    EXPECT_EQ(Run(AnswerBody, 2), static_cast<DWORD>(MAX_REQUEST_THREADS));
}

TEST_F(EngineTest, CancelAllWithoutWaitRefusesUntilExactlyOneAllComplete)
{
    Gate first, second;
    const DWORD a = Start(StopBody, reinterpret_cast<DWORD_PTR>(&first));
    const DWORD b = Start(StopBody, reinterpret_cast<DWORD_PTR>(&second));
    // Both bodies see the stop but are held at their gates, so the engine stays in the cancelling
    // state until the test opens them.
    EXPECT_EQ(engine->CancelAllRequests(FALSE), S_OK);
    DWORD handle = 0;
    EXPECT_EQ(engine->StartRequest(AnswerBody, 0, &handle, nullptr), E_UNEXPECTED);

    first.Open();
    ASSERT_TRUE(bus.WaitFor(MT_MODEL_REQUEST_COMPLETE, static_cast<LPARAM>(a)));
    // One request is still running, so the end of the first must not reopen the engine.
    EXPECT_EQ(engine->StartRequest(AnswerBody, 0, &handle, nullptr), E_UNEXPECTED);
    second.Open();
    ASSERT_TRUE(bus.WaitCount(MT_MODEL_ALL_REQUESTS_COMPLETE, 1));

    // Opening the gates one after the other fixes the order of the first two messages, so the
    // whole sequence can be compared.
    const std::vector<std::pair<DWORD, LPARAM>> expected = {
        {MT_MODEL_REQUEST_COMPLETE, a}, {MT_MODEL_REQUEST_COMPLETE, b}, {MT_MODEL_ALL_REQUESTS_COMPLETE, 0}};
    EXPECT_EQ(bus.Seen(), expected);
    EXPECT_EQ(Result(a), E_ABORT);
    EXPECT_EQ(Result(b), E_ABORT);
    // Open again, and the abort marks are gone.
    const DWORD c = Run(PeekBody);
    EXPECT_EQ(Result(c), S_OK);
    EXPECT_EQ(bus.Count(MT_MODEL_ALL_REQUESTS_COMPLETE), 1u);
}

TEST_F(EngineTest, CancelAllWithoutWaitAndNothingRunningSendsNothing)
{
    Run(AnswerBody);
    bus.Clear();
    // With nothing running there is no last request to send the message or lift the refusal, so
    // the engine must stay open for the next start.
    EXPECT_EQ(engine->CancelAllRequests(FALSE), S_OK);
    const DWORD h = Run(PeekBody);
    EXPECT_EQ(Result(h), S_OK);
    EXPECT_EQ(bus.Count(MT_MODEL_ALL_REQUESTS_COMPLETE), 0u);
}

TEST_F(EngineTest, CancelAllWithWaitReturnsWhenAllHaveEnded)
{
    const DWORD a = Start(StopBody);
    const DWORD b = Start(StopBody);
    // Runs on its own thread so that the test can limit the wait with kHangGuard.
    auto cancel = std::async(std::launch::async, [&] { return engine->CancelAllRequests(TRUE); });
    ASSERT_EQ(cancel.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_EQ(cancel.get(), S_OK);
    BOOL done = 0;
    EXPECT_EQ(engine->IsRequestComplete(a, &done), S_OK);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(engine->IsRequestComplete(b, &done), S_OK);
    EXPECT_EQ(done, 1);
    // Counted without waiting: both completion messages must be out before the waiting cancel
    // returns. Its return replaces the message for all requests, hence the 0 below.
    EXPECT_EQ(bus.Count(MT_MODEL_REQUEST_COMPLETE), 2u);
    EXPECT_EQ(bus.Count(MT_MODEL_ALL_REQUESTS_COMPLETE), 0u);
    EXPECT_EQ(Result(Run(PeekBody)), S_OK);
}

TEST_F(EngineTest, CancelRequestStopsOneRequestWithOrWithoutAWait)
{
    Gate gate;
    const DWORD waited = Start(StopBody);
    const DWORD other = Start(GatedBody, reinterpret_cast<DWORD_PTR>(&gate));
    auto cancel = std::async(std::launch::async, [&] { return engine->CancelRequest(waited, TRUE); });
    ASSERT_EQ(cancel.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_EQ(cancel.get(), S_OK);
    EXPECT_EQ(Result(waited), E_ABORT);
    ASSERT_TRUE(bus.WaitFor(MT_MODEL_REQUEST_COMPLETE, static_cast<LPARAM>(waited)));
    LONG result = 0;
    EXPECT_EQ(engine->GetRequestResult(other, &result), E_PENDING);  // the other one runs on

    const DWORD quick = Start(StopBody);
    // Returns without waiting for the body, so the result may be read only after the completion
    // message.
    EXPECT_EQ(engine->CancelRequest(quick, FALSE), S_OK);
    ASSERT_TRUE(bus.WaitFor(MT_MODEL_REQUEST_COMPLETE, static_cast<LPARAM>(quick)));
    EXPECT_EQ(Result(quick), E_ABORT);
    gate.Open();
    // The Gate is a local of this test, so the body must be done with it before the test returns.
    ASSERT_TRUE(bus.WaitFor(MT_MODEL_REQUEST_COMPLETE, static_cast<LPARAM>(other)));
}

// The body sends a message once it is told to stop; whoever hears it asks the engine.
constexpr DWORD kBodyMessage = 777;

HRESULT TalkingBody(DWORD_PTR, DWORD_PTR request, DWORD_PTR, DWORD_PTR)
{
    CAsyncObject* self = Request(request);
    // Waiting for the stop first puts the message inside the time in which a cancel may be waiting
    // for this body.
    self->IsShutdown(INFINITE);
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, kBodyMessage, static_cast<LPARAM>(self->GetHandle()),
                                  static_cast<DWORD>(self->m_dwParameter));
    return E_ABORT;
}

TEST_F(EngineTest, ACancelThatWaitsLeavesTheEngineToTheBody)
{
    // Atomic because the reaction runs on the worker while the test thread reads the count.
    std::atomic<int> asked{0};
    bus.React([&](DWORD message, LPARAM param) {
        if (message != kBodyMessage)
            return;
        BOOL done = 0;
        LONG result = 0;
        // These calls come while the cancel waits. If it held a lock they need, the body could not
        // return and the cancel would wait forever.
        EXPECT_EQ(engine->IsRequestComplete(static_cast<DWORD>(param), &done), S_OK);
        EXPECT_EQ(engine->GetRequestResult(static_cast<DWORD>(param), &result), E_PENDING);
        ++asked;
    });
    const DWORD h = Start(TalkingBody, group);
    auto cancel = std::async(std::launch::async, [&] { return engine->CancelRequest(h, TRUE); });
    ASSERT_EQ(cancel.wait_for(kHangGuard), std::future_status::ready) << "the cancel and the body wait for each other";
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Result(h), E_ABORT);
}

TEST_F(EngineTest, ARequestCancelledWithAWaitFromItsOwnWorkerEnds)
{
    bus.React([&](DWORD message, LPARAM param) {
        if (message == kBodyMessage) {
            // The caller is the worker that runs this request. Waiting for its own end would never
            // finish, so both cancels must return without that wait.
            EXPECT_EQ(engine->CancelRequest(static_cast<DWORD>(param), TRUE), S_OK);
            EXPECT_EQ(engine->CancelAllRequests(TRUE), S_OK);
        }
    });
    const DWORD h = Start(TalkingBody, group);
    EXPECT_EQ(engine->CancelRequest(h, FALSE), S_OK);
    ASSERT_TRUE(bus.WaitFor(MT_MODEL_REQUEST_COMPLETE, static_cast<LPARAM>(h)));
    EXPECT_EQ(Result(h), E_ABORT);
}

TEST_F(EngineTest, ManyRequestsCycleThroughTheSlotsWhileOthersPollAndCancel)
{
    auto clock = std::make_shared<platform::ScaledClock>(1000);
    platform::ScopedClock use(clock);
    std::atomic<bool> stop{false};
    std::vector<std::thread> pollers;
    for (int t = 0; t < 3; ++t) {
        pollers.emplace_back([&, t] {
            // A fixed seed per thread repeats each poller's choices, though not how the threads
            // interleave.
            std::mt19937 rnd(t);
            while (!stop) {
                const DWORD h = rnd() % MAX_REQUESTS;
                BOOL done = 0;
                LONG result = 0;
                // The answers are ignored, because the slot may be empty, running, ended or reused
                // at that moment. Only crashes, hangs and wrong totals count here.
                engine->IsRequestComplete(h, &done);
                engine->GetRequestResult(h, &result);
                if (rnd() % 8 == 0)
                    engine->CancelRequest(h, rnd() % 2);
            }
        });
    }
    int started = 0;
    // Only accepted requests are counted; a refused start is tried again.
    while (started < 10000) {
        DWORD handle = 0;
        const HRESULT hr = engine->StartRequest(AnswerBody, started, &handle, nullptr);
        if (hr == S_OK)
            ++started;
        else if (hr == E_OUTOFMEMORY || hr == E_FAIL)
            std::this_thread::yield();  // every slot busy or ended this tick, or every worker busy
        else
            ADD_FAILURE() << std::hex << hr;
    }
    // Each accepted request sends one completion message, cancelled or not. This is not an ASSERT,
    // since returning early would destroy threads that have not been joined.
    EXPECT_TRUE(bus.WaitCount(MT_MODEL_REQUEST_COMPLETE, 10000));
    stop = true;
    for (auto& t : pollers)
        t.join();
    EXPECT_EQ(engine->GetOutstanding(), 0);
    EXPECT_LE(engine->Pool().GetThreadCount(), MAX_REQUEST_THREADS);
}

} // namespace
