/*
 * Drives a CTAPILine against a fake modem and checks the events, handles and error codes that come
 * out. The fixture registers Record as the line's callback, so a test starts something with
 * CreateLine, MakeCall or LineDrop, waits on the shared event recorder, and then compares the call
 * count, the modem's commands and the port's data. A device list is set up with AddModem before
 * the line is created, and dialling needs a created line. The TapiLayer test at the end calls the
 * line and port functions directly, without the fixture.
 */
#include "Localsys/Tapi.h"
#include "Localsys/TapiCall.h"
#include "Localsys/TapiLine.h"
#include "Platform/Clock.h"
#include "Testing/FakeModem.h"

#include "LocalsysTestSupport.h"
#include "ModemTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using localsys_test::AddModem;
using testpeers::FakeModem;

// One callback as the line's owner saw it. The instance and the last parameter are not kept, so
// events that differ only in those compare equal. The defaulted comparison lets a whole sequence
// be checked against a literal vector.
struct LineEvent {
    DWORD message;
    DWORD_PTR call;
    DWORD_PTR p1, p2;
    bool operator==(const LineEvent&) const = default;
};

class TapiTest : public localsys_test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        clk->Watch(&modem);
        // The recorder's address travels as the instance value, and Record casts it back. Both
        // must name the same type.
        ASSERT_EQ(line.SetNotifyCallback(&TapiTest::Record, reinterpret_cast<DWORD_PTR>(&events)), S_OK);
    }
    void TearDown() override
    {
        // The line is closed while the modem is still watched and the recorder still exists, since
        // closing may end calls that use both.
        line.Close();
        clk->Watch(nullptr);
        IsolatedTest::TearDown();
    }
    static void Record(DWORD message, DWORD_PTR instance, DWORD_PTR call, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR)
    {
        reinterpret_cast<localsys_test::Recorder<LineEvent>*>(instance)->Add(LineEvent{message, call, p1, p2});
    }
    // Asks for a data modem, so a device that offers only voice is passed over. A null err is
    // allowed.
    HRESULT CreateLine(LONG* err = nullptr)
    {
        return line.Create(err, nullptr, TAPI_VERSION_1_4, "test", LINECALLPRIVILEGE_NONE, LINEMEDIAMODE_DATAMODEM);
    }
    // Searches the whole history, not just new events: a state seen earlier returns at once. A
    // test that waits for the same state twice has to clear the events in between.
    bool WaitState(DWORD state)
    {
        return events.WaitFor([&](const std::vector<LineEvent>& v) {
            for (const auto& e : v)
                if (e.message == LINE_CALLSTATE && e.p1 == state)
                    return true;
            return false;
        });
    }
    // The call states in order of arrival, with replies and other messages left out.
    std::vector<DWORD_PTR> States()
    {
        std::vector<DWORD_PTR> out;
        for (const auto& e : events.Items())
            if (e.message == LINE_CALLSTATE)
                out.push_back(e.p1);
        return out;
    }

    // A connected call to a console that keeps quiet until it gets an empty line. Its port reads
    // only what has already arrived and is emptied of the rest of the connect line. Null on a failure.
    HANDLE ConnectQuietConsole()
    {
        AddModem("Modem", modem.DevicePath());
        modem.SetConsole(FakeModem::Console::Quiet);
        CTAPICall* call = nullptr;
        HANDLE port = nullptr;
        if (CreateLine() != S_OK || line.MakeCall(call, "1", nullptr, 0, nullptr) != S_OK ||
            !WaitState(LINECALLSTATE_CONNECTED) || call->GetCommHandle(&port) != S_OK)
            return nullptr;
        // An interval of all ones with zero totals makes a read return at once with whatever is
        // there, even nothing.
        COMMTIMEOUTS now{0xFFFFFFFFu, 0, 0, 10, 50};
        char buf[32];
        DWORD got = 0;
        // This read's bytes are thrown away, so that a later exact comparison starts at the first
        // byte of the prompt.
        if (!SetCommTimeouts(port, &now) || !ReadComm(port, buf, sizeof buf, &got))
            return nullptr;
        return port;
    }
    // Sends the quiet console an empty line and waits until the modem no longer owes its answer.
    void AskForThePrompt(HANDLE port)
    {
        DWORD put = 0;
        EXPECT_TRUE(WriteComm(port, "\r", 1, &put));
        // The limit runs on real time because the test clock may stand still while the modem owes
        // an answer. When it passes, the function simply returns, and the caller's comparison of
        // the read bytes is what fails.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (modem.Busy() && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
    }

    // Modem guard times and answers run twenty times faster; the clock waits for the modem's answers.
    std::shared_ptr<localsys_test::ModemClock> clk = std::make_shared<localsys_test::ModemClock>(20);
    // Built before the modem, the events and the line and destroyed after them, so all three live
    // wholly under the test clock.
    platform::ScopedClock clock{clk};
    FakeModem modem;
    localsys_test::Recorder<LineEvent> events;
    // Declared last and so destroyed first: its callback writes into events and its calls talk to
    // the modem.
    CTAPILine line;
};

TEST_F(TapiTest, MakeCallBeforeCreateFails)
{
    CTAPICall* call = reinterpret_cast<CTAPICall*>(1);
    EXPECT_EQ(line.MakeCall(call, "123", nullptr, 0, nullptr), E_FAIL);
}

TEST_F(TapiTest, NoModemsAnswerNoDevice)
{
    LONG err = 0;
    // The first failure returns the line error itself as the result. The second one, further down,
    // returns E_FAIL and gives the line error only through err.
    EXPECT_EQ(CreateLine(&err), static_cast<HRESULT>(LINEERR_NODEVICE));
    LONG last = 0;
    line.GetLastError(&last);
    EXPECT_EQ(last, LINEERR_NODEVICE);
    // TAPI stays initialised: a modem added later is seen only after Close.
    AddModem("Modem", modem.DevicePath());
    err = 0;
    EXPECT_EQ(CreateLine(&err), E_FAIL);
    EXPECT_EQ(err, LINEERR_NODEVICE);
    line.Close();
    EXPECT_EQ(CreateLine(), S_OK);
}

// Feeds the line events as the layer's event thread would.
struct EventLine : CTAPILine {
    using CTAPILine::lineCallbackFunc;
};

TEST_F(TapiTest, EventsOfUnknownCallsAndRequestsReachTheOwnerWithoutCall)
{
    AddModem("Modem", modem.DevicePath());
    ASSERT_EQ(CreateLine(), S_OK);
    CTAPICall* call = nullptr;
    ASSERT_EQ(line.MakeCall(call, "123", nullptr, 0, nullptr), S_OK);
    ASSERT_TRUE(WaitState(LINECALLSTATE_CONNECTED));
    HCALL known = 0;
    ASSERT_EQ(call->GetCallHandle(&known), S_OK);
    events.Clear();

    const auto instance = reinterpret_cast<DWORD_PTR>(&line);
    // A handle that differs from that of the line's only call, so the line cannot match it.
    const HCALL stranger = known + 1000;
    EventLine::lineCallbackFunc(stranger, LINE_CALLSTATE, instance, LINECALLSTATE_IDLE, 0, 0);
    EventLine::lineCallbackFunc(stranger, LINE_CALLSTATE, instance, LINECALLSTATE_DISCONNECTED,
                                LINEDISCONNECTMODE_BUSY, 0);
    EventLine::lineCallbackFunc(0, LINE_REPLY, instance, 0x7777, static_cast<DWORD>(LINEERR_OPERATIONFAILED), 0);
    EventLine::lineCallbackFunc(0, 99, instance, 1, 2, 3);
    // Each event arrives with a zero call, and its other values pass through unchanged. Message 99
    // was fed 1, 2, 3 and shows 1, 2 because Record drops the last parameter.
    EXPECT_EQ(events.Items(), (std::vector<LineEvent>{
                                  {LINE_CALLSTATE, 0, LINECALLSTATE_IDLE, 0},
                                  {LINE_CALLSTATE, 0, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_BUSY},
                                  {LINE_REPLY, 0, 0x7777, static_cast<DWORD>(LINEERR_OPERATIONFAILED)},
                                  {99, 0, 1, 2},
                              }));
    // Nothing of the line's own call changed.
    EXPECT_EQ(line.GetCallCount(), 1u);
    EXPECT_TRUE(line.IsConnected());
}

TEST_F(TapiTest, FirstDeviceWithTheMediaModeIsChosenAndItsNameCut)
{
    const std::string longName(200, 'M');  // needs a second, larger capabilities block
    // Stands first in the list but offers voice only, so a choice by position alone would take the
    // wrong device.
    AddModem("Voice", "/dev/null", LINEMEDIAMODE_INTERACTIVEVOICE);
    AddModem(longName, modem.DevicePath());
    ASSERT_EQ(CreateLine(), S_OK);
    char name[128] = {};
    ASSERT_EQ(line.GetModemName(name, sizeof name), S_OK);
    // Of 200 characters 99 remain, so a buffer of 100 bytes is just enough with the terminator.
    EXPECT_EQ(std::string(name), longName.substr(0, 99));

    // Exactly the name's length leaves no room for the terminator.
    std::vector<char> exact(100);
    EXPECT_EQ(line.GetModemName(exact.data(), 99), E_FAIL);
    EXPECT_EQ(line.GetModemName(exact.data(), 100), S_OK);
    EXPECT_EQ(line.GetModemName(nullptr, 100), E_POINTER);
}

TEST_F(TapiTest, NoDeviceWithTheMediaMode)
{
    AddModem("Voice 1", "/dev/null", LINEMEDIAMODE_INTERACTIVEVOICE);
    AddModem("Voice 2", "/dev/null", LINEMEDIAMODE_INTERACTIVEVOICE);
    LONG err = 0;
    // There are devices here, but none fits the media mode. The result is E_FAIL with its own code
    // in err, unlike the empty list, whose first attempt returns the line error directly.
    EXPECT_EQ(CreateLine(&err), E_FAIL);
    EXPECT_EQ(err, static_cast<LONG>(0x80000016u));
    CTAPICall* call = nullptr;
    EXPECT_EQ(line.MakeCall(call, "123", nullptr, 0, nullptr), E_FAIL);
}

TEST_F(TapiTest, RefusedAddressLeavesTheListUnchanged)
{
    AddModem("Modem", modem.DevicePath());
    ASSERT_EQ(CreateLine(), S_OK);
    // In a modem command line a carriage return would end the dial command early, and trailing
    // letters could act as further commands. Such addresses and the empty one are refused whole,
    // not trimmed to their digits.
    for (const char* bad : {"123;ATH", "12\r34", "", "5551234ATZ"}) {
        // Starts as a non-null value to prove that a refusal sets the pointer to null.
        CTAPICall* call = reinterpret_cast<CTAPICall*>(1);
        LONG err = 0;
        EXPECT_EQ(line.MakeCall(call, bad, &err, 0, nullptr), E_FAIL) << bad;
        EXPECT_EQ(call, nullptr);
        EXPECT_EQ(err, LINEERR_INVALADDRESS);
    }
    EXPECT_EQ(line.GetCallCount(), 0u);
    // The refusals happened before anything was sent to the modem.
    EXPECT_TRUE(modem.Commands().empty());
}

TEST_F(TapiTest, ConnectedCallGivesItsPortAndEndsIdleAfterTheDrop)
{
    AddModem("Modem", modem.DevicePath());
    modem.SetConsole(FakeModem::Console::PromptFirst);
    ASSERT_EQ(CreateLine(), S_OK);
    CTAPICall* call = nullptr;
    // Starts at -1, so the zero checked below must have been written by MakeCall.
    LONG err = -1;
    ASSERT_EQ(line.MakeCall(call, "(0)555-0100", &err, 0, nullptr), S_OK);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(err, 0);
    ASSERT_TRUE(WaitState(LINECALLSTATE_CONNECTED));
    EXPECT_TRUE(line.IsConnected());
    // Brackets and the dash are dropped before dialling: "(0)555-0100" goes out as 05550100.
    EXPECT_EQ(modem.Dialled(), std::vector<std::string>{"05550100"});

    // The request was answered before the call progressed.
    auto first = events.Items().front();
    EXPECT_EQ(first.message, static_cast<DWORD>(LINE_REPLY));
    // The second parameter of a reply is the result of the request, zero for success.
    EXPECT_EQ(first.p2, 0u);

    HANDLE port = nullptr;
    ASSERT_EQ(call->GetCommHandle(&port), S_OK);
    // The read may take 40 ms for each byte asked for plus 50 ms: for the 31 bytes below, 31 * 40
    // + 50 = 1290 ms.
    COMMTIMEOUTS t{0, 40, 50, 10, 50};
    ASSERT_TRUE(SetCommTimeouts(port, &t));
    char buf[32] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadComm(port, buf, sizeof buf - 1, &got));
    // The rest of the connect line may come before the prompt, so the prompt is searched for and
    // not compared exactly.
    EXPECT_NE(std::string(buf, got).find("Router>"), std::string::npos);
    DWORD put = 0;
    ASSERT_TRUE(WriteComm(port, "show\r", 5, &put));
    EXPECT_EQ(put, 5u);

    {
        // A drop goes through the event thread; the call is gone once idle.
        EXPECT_EQ(call->LineDrop(), E_FAIL);
    }
    ASSERT_TRUE(WaitState(LINECALLSTATE_IDLE));
    EXPECT_TRUE(modem.WaitForHangups(1));
    EXPECT_FALSE(modem.OffHook());
    EXPECT_EQ(line.GetCallCount(), 0u);
    EXPECT_FALSE(line.IsConnected());
    // A drop from this side goes from connected straight to idle. The disconnected state appears
    // when the far end is the cause, as in the dial result test.
    EXPECT_EQ(States(), (std::vector<DWORD_PTR>{LINECALLSTATE_DIALING, LINECALLSTATE_CONNECTED, LINECALLSTATE_IDLE}));
    EXPECT_NE(modem.ConsoleInput().find("show\r"), std::string::npos);
    // The escape sequence came before the hang-up command.
    auto commands = modem.Commands();
    EXPECT_EQ(commands.back(), "ATH0");

    // After the idle state the line must be opened again.
    CTAPICall* again = nullptr;
    EXPECT_EQ(line.MakeCall(again, "123", nullptr, 0, nullptr), E_FAIL);
    EXPECT_EQ(CreateLine(), S_OK);
    EXPECT_EQ(line.MakeCall(again, "123", nullptr, 0, nullptr), S_OK);
}

// The test clock stands still while the fake modem owes an answer: from the moment bytes are
// written to it until its answer can be read.
TEST_F(TapiTest, TheModemIsBusyUntilItsAnswerCanBeRead)
{
    HANDLE port = ConnectQuietConsole();
    ASSERT_NE(port, nullptr);
    // Repeated because a gap between the write and the modem counting as busy would show only now
    // and then. The port's reads do not wait, so a modem reported idle too early gives a short
    // read.
    for (int i = 0; i < 50; ++i) {
        AskForThePrompt(port);
        char buf[32];
        DWORD got = 0;
        ASSERT_TRUE(ReadComm(port, buf, sizeof buf, &got));
        ASSERT_EQ(std::string(buf, got), "\r\nRouter>") << "round " << i;
    }
}

// Holds the reading thread up at its second look at the clock: meanwhile the answer comes, and the
// thread then finds its time long run out.
class HeldUpClock : public platform::ManualClock {
public:
    explicit HeldUpClock(std::function<void()> meanwhile) : m_meanwhile(std::move(meanwhile)) {}
    uint64_t MonotonicMs() override
    {
        // The thread is compared first, so looks by other threads neither count nor touch m_looks.
        // The count is raised before m_meanwhile runs, so looks made inside it are the third and
        // later and cannot start it again.
        if (std::this_thread::get_id() == m_reader && ++m_looks == 2) {
            m_meanwhile();
            Advance(1000);
        }
        return ManualClock::MonotonicMs();
    }

private:
    // The reader is the thread that builds the clock, so the clock must be made on the thread that
    // will read.
    const std::thread::id m_reader = std::this_thread::get_id();
    std::function<void()> m_meanwhile;
    int m_looks = 0;
};

TEST_F(TapiTest, AReadHeldUpPastItsTimeTakesTheAnswerThatCameMeanwhile)
{
    HANDLE port = ConnectQuietConsole();
    ASSERT_NE(port, nullptr);
    // The whole read gets a fixed 100 ms, whatever its size. The held clock jumps by 1000 ms, so
    // the time is up at the second look, and the read must still collect what has arrived.
    COMMTIMEOUTS t{0, 0, 100, 10, 50};
    ASSERT_TRUE(SetCommTimeouts(port, &t));
    char buf[32];
    DWORD got = 0;
    {
        // Replaces the fixture's clock for this one read only. The wait inside AskForThePrompt
        // runs on real time and is not affected by it.
        platform::ScopedClock held(std::make_shared<HeldUpClock>([&] { AskForThePrompt(port); }));
        ASSERT_TRUE(ReadComm(port, buf, sizeof buf, &got));
    }
    EXPECT_EQ(std::string(buf, got), "\r\nRouter>");
}

TEST_F(TapiTest, FarEndResultsDisconnectAndAreHungUp)
{
    struct Case {
        FakeModem::DialResult result;
        DWORD mode;
    } cases[] = {
        {FakeModem::DialResult::Busy, LINEDISCONNECTMODE_BUSY},
        {FakeModem::DialResult::NoCarrier, LINEDISCONNECTMODE_NOANSWER},
        {FakeModem::DialResult::NoDialtone, LINEDISCONNECTMODE_NODIALTONE},
    };
    AddModem("Modem", modem.DevicePath());
    int hangups = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        modem.SetDialResult(c.result);
        // Opened anew in each round, because a line whose call went idle refuses to dial.
        ASSERT_EQ(CreateLine(), S_OK);
        CTAPICall* call = nullptr;
        ASSERT_EQ(line.MakeCall(call, "123", nullptr, 0, nullptr), S_OK);
        ASSERT_TRUE(WaitState(LINECALLSTATE_IDLE));
        bool sawMode = false;
        for (const auto& e : events.Items())
            if (e.message == LINE_CALLSTATE && e.p1 == LINECALLSTATE_DISCONNECTED)
                sawMode = e.p2 == c.mode;
        EXPECT_TRUE(sawMode);
        // The modem counts hang-ups across all rounds, so the rounds wait for 1, 2 and 3.
        EXPECT_TRUE(modem.WaitForHangups(++hangups));
        EXPECT_EQ(line.GetCallCount(), 0u);
        // Without this the next round would find the old idle state and not wait for its own call.
        events.Clear();
    }
}

TEST_F(TapiTest, UnopenableDeviceFailsTheRequest)
{
    AddModem("Gone", "/nonexistent/ttyS9");
    ASSERT_EQ(CreateLine(), S_OK);
    CTAPICall* call = nullptr;
    // Dialling is accepted at first; the device that cannot be opened shows up later, as an error
    // in the reply.
    ASSERT_EQ(line.MakeCall(call, "123", nullptr, 0, nullptr), S_OK);
    ASSERT_TRUE(events.WaitFor([](const std::vector<LineEvent>& v) { return !v.empty(); }));
    auto e = events.Items().front();
    EXPECT_EQ(e.message, static_cast<DWORD>(LINE_REPLY));
    EXPECT_EQ(static_cast<LONG>(e.p2), LINEERR_RESOURCEUNAVAIL);
    EXPECT_EQ(line.GetCallCount(), 0u);
}

TEST_F(TapiTest, SecondCreateDropsTheCallsWithoutReadingTheListAgain)
{
    AddModem("Modem", modem.DevicePath());
    ASSERT_EQ(CreateLine(), S_OK);
    CTAPICall* call = nullptr;
    ASSERT_EQ(line.MakeCall(call, "123", nullptr, 0, nullptr), S_OK);
    ASSERT_TRUE(WaitState(LINECALLSTATE_CONNECTED));

    // Already initialized: the changed list is not read.
    localsys_test::RemoveModems();
    // The first creation with an empty list fails, so success here shows that the list was not
    // read again. The connected call is hung up on the way.
    ASSERT_EQ(CreateLine(), S_OK);
    EXPECT_EQ(line.GetCallCount(), 0u);
    EXPECT_FALSE(line.IsConnected());
    EXPECT_TRUE(modem.WaitForHangups(1));
    EXPECT_FALSE(modem.OffHook());
}

TEST(TapiLayer, ArgumentsAndStructureSizes)
{
    EXPECT_EQ(sizeof(LINECALLPARAMS), 112u);
    // 12345 is no open line either, yet the null pointer is reported: pointers are checked before
    // handles.
    EXPECT_EQ(lineMakeCall(12345, nullptr, "1", 0, nullptr), LINEERR_INVALPOINTER);
    HCALL call = 0;
    EXPECT_EQ(lineMakeCall(12345, &call, "1", 0, nullptr), LINEERR_INVALLINEHANDLE);
    EXPECT_EQ(lineDrop(12345, nullptr, 0), LINEERR_INVALCALLHANDLE);
    EXPECT_EQ(lineShutdown(12345), LINEERR_INVALAPPHANDLE);
    COMMTIMEOUTS t{};
    EXPECT_FALSE(SetCommTimeouts(nullptr, &t));
    // Starts at 7 to show that a failed read sets the count to zero.
    DWORD got = 7;
    char b[4];
    EXPECT_FALSE(ReadComm(nullptr, b, 4, &got));
    EXPECT_EQ(got, 0u);
}

}  // namespace
