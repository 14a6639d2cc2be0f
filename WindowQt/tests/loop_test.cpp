// The Qt event loop drives the window thread: timers on the platform clock, messages posted from
// other threads, bus messages to window members, the end of the loop.
#include "QtWindowTest.h"

#include <QTimer>

#include "Platform/Clock.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Checks that a run of the Qt loop delivers timers, posted messages and bus messages on the thread
// that runs it, and that the loop can be ended with a code, also from another thread. The two
// receivers here note what reached them and then call a progress callback, which ends the loop
// once everything has arrived. That callback must be set before the first delivery, since calling
// an empty std::function throws. The last test needs no window: it changes the display variables
// of the environment and checks the reason given.
class Ticker : public CWnd {
public:
    int ticks = 0;
    bool pinged = false;
    std::function<void()> progress;

protected:
    afx_msg void OnTimer(UINT_PTR)
    {
        ++ticks;
        progress();
    }
    afx_msg LRESULT OnPing(WPARAM, LPARAM)
    {
        pinged = true;
        progress();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Ticker, CWnd)
    ON_WM_TIMER()
    ON_MESSAGE(WM_APP + 1, OnPing)
END_MESSAGE_MAP()

class Listener : public CWindowMessageTarget {
public:
    // A default id stands for no thread, so it also tells that nothing has been heard yet.
    std::thread::id heardOn;
    std::function<void()> progress;
    long OnWindowMessage(DWORD, DWORD message, LPARAM) override
    {
        if (message == 0x7A01) {
            heardOn = std::this_thread::get_id();
            progress();
        }
        return 0;
    }
};

using LoopTest = QtWindowTest;

TEST_F(LoopTest, TimersPostedAndBusMessagesRunInsideTheQtLoop)
{
    // 100 clock milliseconds pass in one real millisecond.
    platform::ScopedClock fast(std::make_shared<platform::ScaledClock>(100.0));
    Ticker ticker;
    ASSERT_TRUE(ticker.CreateEx(0, nullptr, "ticker", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
    Listener bus;
    // Every receiver calls this, so the arrivals may come in any order and the last one needed
    // ends the loop with 7.
    auto progress = [&] {
        if (ticker.ticks >= 2 && ticker.pinged && bus.heardOn != std::thread::id())
            ::PostQuitMessage(7);
    };
    ticker.progress = progress;
    bus.progress = progress;
    // 1000 clock milliseconds are about 10 real ones at this speed, so two ticks take about 20.
    ticker.SetTimer(1, 1000);
    // Both messages start on a second thread, so the check of heardOn at the end shows that the
    // bus message was carried over to the loop's thread.
    std::thread worker([&] {
        ticker.PostMessage(WM_APP + 1);
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, 0x7A01, 0, 0);
    });
    QTimer guard;
    guard.setSingleShot(true);
    // The guard is a Qt timer and counts real time. If something never arrives, the loop ends
    // after a minute with -1 and the check for 7 fails instead of the test hanging.
    QObject::connect(&guard, &QTimer::timeout, [] { window::qt::QuitLoop(-1); });
    guard.start(60000);
    const int code = window::qt::RunLoop();
    worker.join();
    EXPECT_EQ(code, 7);
    EXPECT_GE(ticker.ticks, 2);
    EXPECT_TRUE(ticker.pinged);
    EXPECT_EQ(bus.heardOn, std::this_thread::get_id());
}

TEST_F(LoopTest, TasksAndTheEndOfTheLoopComeFromAnyThread)
{
    std::thread::id ranOn;
    std::thread worker([&ranOn] {
        window::qt::PostToLoop([&ranOn] { ranOn = std::this_thread::get_id(); });
        // Posted after the task that notes the thread, so that one has its turn before the loop is
        // told to end.
        window::qt::PostToLoop([] { window::qt::QuitLoop(3); });
    });
    EXPECT_EQ(window::qt::RunLoop(), 3);
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // A quit asked for before the loop runs ends the next run at once.
    window::qt::QuitLoop(4);
    EXPECT_EQ(window::qt::RunLoop(), 4);
}

TEST(DisplayTest, NoDisplayIsSaidClearly)
{
    // A null pointer means that the variable is to be unset for the case.
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool available;
        const char* reason;
    } cases[] = {
        {nullptr, nullptr, nullptr, false, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {nullptr, ":7391", nullptr, false, "the X display \":7391\" does not answer"},
        {nullptr, nullptr, "trellan-none-7391", false, "the Wayland display \"trellan-none-7391\" does not answer"},
        {"offscreen", nullptr, nullptr, true, ""},
    };
    // The order must match that of the values array below, as both are read with the same index.
    const char* names[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    std::string saved[3];
    // Kept apart from the text, so that a variable that was unset is unset again and not left set
    // but empty.
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        saved[i] = v ? v : "";
    }
    for (const Case& c : cases) {
        const char* values[] = {c.platform, c.display, c.wayland};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                ::setenv(names[i], values[i], 1);
            else
                ::unsetenv(names[i]);
        }
        std::string why;
        // These checks don't leave the test on failure, so the environment is put back below in
        // either case.
        EXPECT_EQ(window::qt::DisplayAvailable(&why), c.available) << c.reason;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            ::setenv(names[i], saved[i].c_str(), 1);
        else
            ::unsetenv(names[i]);
    }
}

}  // namespace
