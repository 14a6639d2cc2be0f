/*
 * Drives CRASClient through whole telephone calls against FakeModem, a scripted modem with a
 * console behind it. The client reports progress from a worker as notification codes, which the
 * fixture records through both the callback and the window; tests wait for those codes and then
 * compare the full sequence. PauseClock speeds up time and lets a test step in during the login
 * pause. Codes, console input and hang-up counts build up over several calls, so a test that dials
 * twice clears the codes or measures from an earlier value.
 */
#include "Localsys/ModemClient.h"
#include "Platform/Clock.h"
#include "Platform/Sync.h"
#include "Testing/FakeModem.h"

#include "LocalsysTestSupport.h"
#include "ModemTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using localsys_test::AddModem;
using testpeers::FakeModem;

// The defaulted comparison lets a recorded post be checked as a whole with EXPECT_EQ.
struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Message&) const = default;
};

class RecordingWindow : public IRASNotifyWindow {
public:
    BOOL IsWindow() override { return TRUE; }
    BOOL PostMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Posts are stored instead of queued, so no message loop is needed to see them.
        messages.Add(Message{message, wParam, lParam});
        return TRUE;
    }
    localsys_test::Recorder<Message> messages;
};

// Runs twenty times faster than real time while the modem owes no answer; the login pause can be
// held until the worker is asked to stop.
class PauseClock : public platform::IClock {
public:
    int64_t WallMs() override { return m_inner.WallMs(); }
    uint64_t MonotonicMs() override { return m_inner.MonotonicMs(); }
    std::chrono::nanoseconds RealTimeFor(uint64_t ms) override { return m_inner.RealTimeFor(ms); }
    void SleepMs(uint64_t ms) override
    {
        // The hook is copied under the lock and run after it is released. A hook may block for a
        // long time, and holding the mutex would stall other sleepers and OnPause.
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            // The login pause is recognised by its length alone, so the hook runs for any sleep of
            // exactly that many milliseconds.
            if (ms == CRASClient::kLoginPause)
                hook = m_pauseHook;
        }
        if (hook)
            hook();
        m_inner.SleepMs(ms);
    }
    void Watch(testpeers::FakeModem* modem) { m_inner.Watch(modem); }
    void OnPause(std::function<void()> hook)
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_pauseHook = std::move(hook);
    }

private:
    localsys_test::ModemClock m_inner{20};
    std::mutex m_mutex;
    std::function<void()> m_pauseHook;
};

// Opens CancelEvent to the tests, which use it to hold the worker until a cancel arrives.
class TestRASClient : public CRASClient {
public:
    using CRASClient::CancelEvent;
};

class ModemClientTest : public localsys_test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        // The clock knows the modem and the device is registered before the client exists, so its
        // first dial finds both ready.
        clk->Watch(&modem);
        AddModem("Console modem", modem.DevicePath());
        client = std::make_unique<TestRASClient>();
        // The recorder's address travels as the callback's user value and is cast back in Record,
        // so codes must outlive the client.
        ASSERT_EQ(client->SetNotifyCallback(&ModemClientTest::Record, reinterpret_cast<DWORD_PTR>(&codes)), S_OK);
        ASSERT_EQ(client->SetNotifyWindow(&window, nullptr), S_OK);
    }
    void TearDown() override
    {
        // The client goes first: until it is gone its worker may still use the clock, the modem,
        // the window and the recorder.
        client.reset();
        clk->Watch(nullptr);
        IsolatedTest::TearDown();
    }
    static void Record(DWORD code, DWORD_PTR user)
    {
        reinterpret_cast<localsys_test::Recorder<DWORD>*>(user)->Add(code);
    }
    // Waits until the attempt has ended: the call is idle again, or its request failed (then no
    // idle follows). True for an idle call.
    bool WaitForEnd()
    {
        // Searches everything recorded so far. Without codes.Clear() before another dial, the idle
        // code of the previous call would end the wait at once.
        bool ended = codes.WaitFor([](const std::vector<DWORD>& v) {
            return std::find_if(v.begin(), v.end(), [](DWORD c) {
                       return c == RAS_NOTIFY_IDLE || c == RAS_NOTIFY_CALL_FAILED;
                   }) != v.end();
        });
        EXPECT_TRUE(ended);
        auto items = codes.Items();
        return std::find(items.begin(), items.end(), RAS_NOTIFY_IDLE) != items.end();
    }
    // Dials and waits for the end of the call.
    std::vector<DWORD> Dial(const char* user, const char* password, int noLogin = 0)
    {
        // Hang-ups are counted over the modem's lifetime, so the count is taken before dialling
        // and one more is awaited. A request that failed brings no idle code and no hang-up to
        // wait for.
        int hangups = modem.Hangups();
        EXPECT_EQ(client->DialUp("555-0100", user, password, noLogin), S_OK);
        if (WaitForEnd()) {
            EXPECT_TRUE(modem.WaitForHangups(hangups + 1));
        }
        EXPECT_FALSE(modem.OffHook());
        return codes.Items();
    }

    // Members are destroyed in reverse order, so the client, declared last, never outlives the
    // objects it reports to.
    std::shared_ptr<PauseClock> clk = std::make_shared<PauseClock>();
    platform::ScopedClock scope{clk};
    FakeModem modem;
    RecordingWindow window;
    localsys_test::Recorder<DWORD> codes;
    std::unique_ptr<TestRASClient> client;
};

using Codes = std::vector<DWORD>;

TEST_F(ModemClientTest, LoginReachesThePromptAndHangsUp)
{
    modem.SetConsole(FakeModem::Console::Login, "admin", "s3cret");
    // The fifth code is the login result; the next test checks the same sequence with named values
    // in that place.
    EXPECT_EQ(Dial("admin", "s3cret"), (Codes{101, 102, 104, 107, 109, 103}));
    // The hyphen in "555-0100" does not reach the modem.
    EXPECT_EQ(modem.Dialled(), std::vector<std::string>{"5550100"});
    std::string sent = modem.ConsoleInput();
    EXPECT_EQ(sent.rfind("admin\r\ns3cret\r\n", 0), 0u) << sent;

    // The window got the same codes, each in the first parameter, 0 in the second.
    auto messages = window.messages.Items();
    // Six codes, six posts: the callback and the window are both served, neither replaces the
    // other.
    ASSERT_EQ(messages.size(), 6u);
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(messages[i], (Message{WM_RAS_NOTIFY, codes.Items()[i], 0}));
    EXPECT_EQ(WM_RAS_NOTIFY, 1124u);

    // The line is free for the next call.
    codes.Clear();
    // This succeeds only because the first call is completely over; a dial during a call is
    // refused with E_FAIL.
    EXPECT_EQ(client->DialUp("5550100", "admin", "s3cret", 0), S_OK);
    EXPECT_TRUE(WaitForEnd());
    EXPECT_EQ(codes.Items(), (Codes{101, 102, 104, 107, 109, 103}));
}

TEST_F(ModemClientTest, ConsoleAnswersDecideTheOutcome)
{
    // A prompt without a login request counts as logged in and nothing is sent. A console that
    // says nothing gets two blank lines first: Quiet then counts as logged in, Mute does not.
    // Without a password request only the user name goes out.
    struct Case {
        FakeModem::Console console;
        const char* password;
        DWORD result;
        const char* sent;  // what reached the console
    } cases[] = {
        {FakeModem::Console::Login, "wrong", RAS_NOTIFY_LOGIN_FAILED, "admin\r\nwrong\r\n"},
        {FakeModem::Console::PromptFirst, "pw", RAS_NOTIFY_LOGGED_IN, ""},
        {FakeModem::Console::NoPassword, "pw", RAS_NOTIFY_LOGIN_FAILED, "admin\r\n"},
        {FakeModem::Console::Quiet, "pw", RAS_NOTIFY_LOGGED_IN, "\r\n\r\n"},
        {FakeModem::Console::Mute, "pw", RAS_NOTIFY_LOGIN_FAILED, "\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.console));
        modem.SetConsole(c.console, "admin", "secret");
        // The console input is never cleared, so the part sent during this call is cut off after
        // the old length.
        std::string before = modem.ConsoleInput();
        int hangups = modem.Hangups();
        codes.Clear();
        ASSERT_EQ(client->DialUp("5550100", "admin", c.password, 0), S_OK);
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(codes.Items(), (Codes{101, 102, 104, 107, c.result, 103}));
        std::string sent = modem.ConsoleInput().substr(before.size());
        // Only the escape sequence follows the dialogue.
        EXPECT_EQ(sent, std::string(c.sent) + "+++");
        EXPECT_TRUE(modem.WaitForHangups(hangups + 1));
    }
}

TEST_F(ModemClientTest, ConsoleTextAroundThePromptsIsReadPast)
{
    // 59 bytes with its line breaks, so the login prompt begins well into the stream and cannot be
    // found by reading a short first piece.
    const std::string banner = "\r\nThis line is monitored. Authorised administrators only.\r\n";
    struct Case {
        std::string banner;
        bool echo;
        const char* user;
    } cases[] = {
        {"", true, "operator-wren-01"},  // the echo and the prompt pass 25 bytes
        {banner, false, "admin"},        // the login text starts after 50 bytes
        {banner, true, "admin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user + std::string(c.echo ? " echoed" : "") + (c.banner.empty() ? "" : " after a banner"));
        modem.SetConsole(FakeModem::Console::Login, c.user, "s3cret");
        modem.SetConsoleManner(c.banner, c.echo);
        std::string before = modem.ConsoleInput();
        codes.Clear();
        EXPECT_EQ(Dial(c.user, "s3cret"), (Codes{101, 102, 104, 107, 109, 103}));
        // What is sent must not depend on banner or echo: the user name, the password and the
        // final escape sequence, each once.
        EXPECT_EQ(modem.ConsoleInput().substr(before.size()), c.user + std::string("\r\ns3cret\r\n+++"));
    }
}

TEST_F(ModemClientTest, BusyAndNoAnswerEndWithoutLogin)
{
    modem.SetDialResult(FakeModem::DialResult::Busy);
    // The third code tells the cases apart, 106 for busy and 105 for no carrier. No login codes
    // follow, since no console was reached.
    EXPECT_EQ(Dial("admin", "secret"), (Codes{101, 102, 106, 103}));
    codes.Clear();
    modem.SetDialResult(FakeModem::DialResult::NoCarrier);
    ASSERT_EQ(client->DialUp("5550100", "admin", "secret", 0), S_OK);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(codes.Items(), (Codes{101, 102, 105, 103}));
    // Two in total, one for each of the two calls.
    EXPECT_TRUE(modem.WaitForHangups(2));
    // Not even the escape sequence was sent: with no connection there is no data mode to leave.
    EXPECT_TRUE(modem.ConsoleInput().empty());
}

TEST_F(ModemClientTest, NoLoginNeedsNoCredentialsAndReadsOnce)
{
    modem.SetConsole(FakeModem::Console::Login);
    // Null credentials are accepted because noLogin is 1; with 0 the same call gives E_INVALIDARG.
    // The codes are those of a successful login.
    EXPECT_EQ(Dial(nullptr, nullptr, 1), (Codes{101, 102, 104, 107, 109, 103}));
    // Nothing but the escape sequence was sent.
    EXPECT_EQ(modem.ConsoleInput(), "+++");
}

TEST_F(ModemClientTest, CancelDuringThePauseStopsTheLoginAndHangsUp)
{
    // The flag and condition variable tell the test that the worker is inside the pause, so the
    // cancel falls exactly there and not before or after it.
    std::mutex m;
    std::condition_variable cv;
    bool paused = false;
    clk->OnPause([&] {
        {
            std::lock_guard<std::mutex> g(m);
            paused = true;
        }
        cv.notify_all();
        // Holds the pause until the cancel has been asked for.
        HANDLE cancel = client->CancelEvent();
        // Waits without a limit: if CancelDialUp failed to signal this event, the worker would
        // never leave the pause.
        WaitForSingleObject(cancel, INFINITE);
    });
    ASSERT_EQ(client->DialUp("5550100", "admin", "secret", 0), S_OK);
    {
        std::unique_lock<std::mutex> lk(m);
        // Checking the flag covers a notification that came before this wait began.
        ASSERT_TRUE(cv.wait_for(lk, std::chrono::seconds(60), [&] { return paused; }));
    }
    EXPECT_EQ(client->CancelDialUp(), S_OK);
    ASSERT_TRUE(WaitForEnd());
    // No login result stands between 107 and the last code, and the console got nothing but the
    // escape sequence.
    EXPECT_EQ(codes.Items(), (Codes{101, 102, 104, 107, 103}));
    EXPECT_TRUE(modem.WaitForHangups(1));
    EXPECT_FALSE(modem.OffHook());
    EXPECT_EQ(modem.ConsoleInput(), "+++");
    // Once the call has ended the client has no cancel event left.
    EXPECT_EQ(client->CancelEvent(), nullptr);
}

TEST_F(ModemClientTest, PortFailingDuringTheLoginIsACommError)
{
    // A separate modem held by pointer, so it can be destroyed in mid-call. The fixture's modem is
    // removed first, which leaves this one as the device to dial.
    auto gone = std::make_unique<FakeModem>();
    localsys_test::RemoveModems();
    AddModem("Unplugged modem", gone->DevicePath());
    // The modem goes away while the worker waits to read the console.
    clk->OnPause([&] { gone.reset(); });
    ASSERT_EQ(client->DialUp("5550100", "admin", "secret", 0), S_OK);
    ASSERT_TRUE(WaitForEnd());
    // 110 takes the place of the login result: a port that fails is kept apart from a refused
    // login, and the call still ends normally.
    EXPECT_EQ(codes.Items(), (Codes{101, 102, 104, 107, 110, 103}));
    EXPECT_EQ(client->GetCallCount(), 0u);
}

TEST_F(ModemClientTest, CancelWhileDiallingHangsUp)
{
    // A silent modem never answers the dial command, so the call stays in the dialling state until
    // it is cancelled.
    modem.SetDialResult(FakeModem::DialResult::Silent);
    ASSERT_EQ(client->DialUp("5550100", "admin", "secret", 0), S_OK);
    // Makes sure the cancel interrupts a dial in progress and not one that has yet to start.
    ASSERT_TRUE(codes.WaitForItem(RAS_NOTIFY_DIALING));
    EXPECT_EQ(client->CancelDialUp(), S_OK);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(modem.WaitForHangups(1));
    EXPECT_FALSE(modem.OffHook());
}

TEST_F(ModemClientTest, ArgumentsAndOneCallAtATime)
{
    EXPECT_EQ(client->DialUp("5550100", nullptr, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(client->DialUp("5550100", "", "", 0), E_INVALIDARG);
    // A line break in a credential would end the login line and send the rest as console input of
    // its own, here "show run".
    EXPECT_EQ(client->DialUp("5550100", "admin\r\nshow run", "pw", 0), E_INVALIDARG);
    EXPECT_EQ(client->DialUp("5550100", "admin", "pw\n", 0), E_INVALIDARG);
    EXPECT_EQ(client->SetNotifyWindow(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(client->SetNotifyCallback(nullptr, 0), E_POINTER);
    IRASNotifyWindow* previous = nullptr;
    RecordingWindow other;
    EXPECT_EQ(client->SetNotifyWindow(&other, &previous), S_OK);
    EXPECT_EQ(previous, &window);
    // other is a local and dies before the client, so the fixture's window has to be put back.
    client->SetNotifyWindow(&window, nullptr);

    modem.SetDialResult(FakeModem::DialResult::Silent);
    ASSERT_EQ(client->DialUp("5550100", "admin", "pw", 0), S_OK);
    // One call at a time: the second dial is refused while the first still waits for the modem.
    EXPECT_EQ(client->DialUp("5550100", "admin", "pw", 0), E_FAIL);
    ASSERT_TRUE(codes.WaitForItem(RAS_NOTIFY_DIALING));
    // Close ends the running call itself, with no CancelDialUp before it.
    EXPECT_EQ(client->Close(), S_OK);
    EXPECT_TRUE(modem.WaitForHangups(1));
    EXPECT_FALSE(modem.OffHook());
    EXPECT_EQ(client->GetCallCount(), 0u);
}

TEST_F(ModemClientTest, WithoutAModemDialUpFails)
{
    localsys_test::RemoveModems();
    // The telephony error is returned as it is, not mapped to E_FAIL. The attempt ends before any
    // notification, so waiting for an idle code here would time out.
    EXPECT_EQ(client->DialUp("5550100", "admin", "pw", 0), static_cast<HRESULT>(LINEERR_NODEVICE));
    EXPECT_TRUE(codes.Items().empty());
}

}  // namespace
