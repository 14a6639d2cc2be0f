// Messages, timers and handles: posted order, sending, timers on the test clock, other threads,
// dead handles, and bus messages reaching a window member on its own thread.
#include "WindowTest.h"

#include <thread>
#include <vector>

namespace {

// Checks how one window receives its messages, with a Recorder whose message map turns pings and
// timer ticks into log lines that the tests compare in order. Posted messages and timers wait
// until Pump or RunFor runs them, while a send on the window's own thread runs at once. The same
// rule is then tested from worker threads, on handles that no longer name a window, and on bus
// messages addressed to a BusPage member.
constexpr UINT WM_PING = WM_USER + 1;

class Recorder : public CWnd {
public:
    std::vector<std::string> log;
    std::vector<std::thread::id> threads;

protected:
    afx_msg LRESULT OnPing(WPARAM w, LPARAM l)
    {
        log.push_back("ping " + std::to_string(w));
        threads.push_back(std::this_thread::get_id());
        // The result depends on both parameters, so a sender can tell that its own call was
        // answered: w 3 and l 1 give 7.
        return static_cast<LRESULT>(w * 2 + static_cast<WPARAM>(l));
    }
    afx_msg void OnTimer(UINT_PTR id)
    {
        log.push_back("timer " + std::to_string(id) + " at " + std::to_string(GetTickCount()));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Recorder, CWnd)
    ON_MESSAGE(WM_PING, OnPing)
    ON_WM_TIMER()
END_MESSAGE_MAP()

class QueueTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "recorder", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr));
    }
    Recorder wnd;
};

TEST_F(QueueTest, PostedMessagesRunInOrderAfterSentOnes)
{
    wnd.PostMessage(WM_PING, 1);
    wnd.PostMessage(WM_PING, 2);
    // The send overtakes the two pings already posted, so "ping 3" is logged before any pumping.
    EXPECT_EQ(wnd.SendMessage(WM_PING, 3, 1), 7);
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"ping 3"}));
    Pump();
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"ping 3", "ping 1", "ping 2"}));
}

TEST_F(QueueTest, TimersFireOnTheTestClockAndStopWhenKilled)
{
    ASSERT_EQ(wnd.SetTimer(7, 1000), 7u);
    ASSERT_EQ(wnd.SetTimer(8, 1500), 8u);
    RunFor(999);
    EXPECT_TRUE(wnd.log.empty());
    // The clock starts at 1000 and stands at 1999 after the first run, one tick before timer 7 is
    // due. At 4000 both timers are due and 7 comes first.
    RunFor(2001);  // clock 1000 + 3000
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"timer 7 at 2000", "timer 8 at 2500", "timer 7 at 3000",
                                                 "timer 7 at 4000", "timer 8 at 4000"}));
    wnd.log.clear();
    EXPECT_TRUE(wnd.KillTimer(7));
    EXPECT_FALSE(wnd.KillTimer(7));
    // The clock goes from 4000 to 5500. Timer 8 keeps its own rhythm of 1500 and fires at the very
    // end, while timer 7 stays silent.
    RunFor(1500);
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"timer 8 at 5500"}));
}

TEST_F(QueueTest, AnOverdueTimerFiresOnce)
{
    wnd.SetTimer(1, 100);
    // Ten periods pass in one jump without pumping, yet the missed ticks merge into a single one.
    clock->Advance(1000);
    Pump();
    EXPECT_EQ(wnd.log.size(), 1u);
}

TEST_F(QueueTest, OtherThreadsPostAndSendThroughTheOwnersQueue)
{
    const HWND h = wnd.m_hWnd;
    LRESULT sent = 0;
    std::thread worker([&] {
        ::PostMessage(h, WM_PING, 5, 0);
        sent = ::SendMessage(h, WM_PING, 6, 0);  // waits for the owner to pump
    });
    // The join must come after this loop: the worker's send returns when this thread pumps, so
    // joining first would wait forever.
    while (wnd.log.size() < 2)
        Pump();
    worker.join();
    EXPECT_EQ(sent, 12);
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"ping 5", "ping 6"}));
    for (auto id : wnd.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(QueueTest, DeadAndUnknownHandlesAnswerFailure)
{
    const HWND dead = wnd.m_hWnd;
    wnd.DestroyWindow();
    const HWND bogus = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    for (HWND h : {dead, bogus, static_cast<HWND>(nullptr)}) {
        EXPECT_FALSE(::IsWindow(h));
        EXPECT_EQ(::SendMessage(h, WM_PING, 1, 0), 0);
        // A null window is valid for SetTimer, which then makes a timer tied to no window, so this
        // call succeeds for null and fails for the other two.
        EXPECT_EQ(::SetTimer(h, 1, 10, nullptr) != 0, h == nullptr);
        EXPECT_EQ(::GetDlgItem(h, 1), nullptr);
        EXPECT_FALSE(::ShowWindow(h, SW_SHOW));
        EXPECT_FALSE(::SetWindowText(h, "x"));
        EXPECT_EQ(CWnd::FromHandle(h), nullptr);
        RECT r;
        EXPECT_FALSE(::GetWindowRect(h, &r));
    }
    EXPECT_FALSE(::PostMessage(dead, WM_PING, 1, 0));
    EXPECT_FALSE(::DestroyWindow(dead));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(wnd.GetDlgCtrlID(), 0);
    EXPECT_EQ(wnd.GetWindowTextLength(), 0);
    Pump();
    EXPECT_TRUE(wnd.log.empty());
}

class BusPage : public CWnd, public CWindowMessageTarget {
public:
    BusPage() : CWindowMessageTarget(0, 1, 1) {}
    // Leaves the bus while `heard` and the base classes still exist, since a destructor's body
    // runs before they are destroyed.
    ~BusPage() override { LeaveBus(); }
    std::vector<std::pair<DWORD, std::thread::id>> heard;
    long OnWindowMessage(DWORD, DWORD message, LPARAM) override
    {
        heard.emplace_back(message, std::this_thread::get_id());
        return 0;
    }
};

TEST_F(QueueTest, BusMessagesReachWindowMembersOnTheirThread)
{
    BusPage page;
    const DWORD group = CMessageTarget::NewGroup();
    page.SetGroup(group);
    std::thread worker([&] { CMessageTarget::SendMessageEx(__FILE__, __LINE__, 10055, 0, group); });
    worker.join();
    EXPECT_TRUE(page.heard.empty());  // waits for the window thread's pump
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, 10062, 0, group);
    ASSERT_EQ(page.heard.size(), 1u);  // sent on the window thread: at once
    Pump();
    ASSERT_EQ(page.heard.size(), 2u);
    // The later message is heard first: 10062 ran inside its send, while 10055 was still queued
    // from the worker.
    EXPECT_EQ(page.heard[0].first, 10062u);
    EXPECT_EQ(page.heard[1].first, 10055u);
    for (auto& h : page.heard)
        EXPECT_EQ(h.second, std::this_thread::get_id());
}

TEST_F(QueueTest, MessagesForADestroyedMemberAreDropped)
{
    auto page = std::make_unique<BusPage>();
    const DWORD group = CMessageTarget::NewGroup();
    page->SetGroup(group);
    std::thread worker([&] { CMessageTarget::SendMessageEx(__FILE__, __LINE__, 1, 0, group); });
    // Joining before the reset makes sure the delivery is queued while the page is still alive.
    worker.join();
    page.reset();
    EXPECT_GE(Pump(), 1);  // the queued delivery runs and finds the member gone
}

}  // namespace
