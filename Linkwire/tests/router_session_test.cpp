// CRouter against the router simulator, over telnet on loopback and over a pseudo-terminal.
#include "Linkwire/Router.h"
#include "Linkwire/RouterHeard.h"
#include "Platform/Clock.h"
#include "Testing/RouterSim.h"

#include "LoopbackListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class Link { Telnet, Console };

routersim::Profile TestProfile()
{
    routersim::Profile p;
    p.loginUser = "opsuser";
    p.loginPassword = "Pw0rd-xq";
    p.enablePassword = "En4ble-zk";
    return p;
}

// Real time until `fast` holds, then `factor` times faster: what the router answers gets its full
// time-out on a busy machine, the silence after it is over at once.
class SwitchClock : public platform::IClock {
public:
    SwitchClock(double factor, std::function<bool()> fast) : m_factor(factor), m_fast(std::move(fast)) {}
    int64_t WallMs() override { return m_startWall + static_cast<int64_t>(MonotonicMs()); }
    uint64_t MonotonicMs() override
    {
        std::lock_guard<std::mutex> g(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        m_virtualMs += std::chrono::duration<double, std::milli>(now - m_last).count() * Rate();
        m_last = now;
        return static_cast<uint64_t>(m_virtualMs);
    }
    void SleepMs(uint64_t ms) override
    {
        const uint64_t deadline = MonotonicMs() + ms;
        for (uint64_t now = MonotonicMs(); now < deadline; now = MonotonicMs())
            std::this_thread::sleep_for(RealTimeFor(deadline - now));
    }
    std::chrono::nanoseconds RealTimeFor(uint64_t virtualMs) override
    {
        const double us = static_cast<double>(virtualMs) * 1000.0 / Rate();
        return std::chrono::microseconds(static_cast<int64_t>(std::clamp(us, 1.0, 5000.0)));
    }

private:
    double Rate() { return m_fast() ? m_factor : 1.0; }

    const double m_factor;
    const std::function<bool()> m_fast;
    const int64_t m_startWall = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
    double m_virtualMs = 0;
};

// Guards against a hang: a wait for the router's answer fails the test after this long.
constexpr DWORD kGuardMs = 60000;

bool EndsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The router greets a new telnet session with its login prompt: the session's first line goes
// once the greeting is in.
void WaitForGreeting(CRouter& router)
{
    ASSERT_EQ(router.WaitUntilAnswered(kGuardMs, 0), S_OK);
}

// Waits until done() holds, at most the hang guard.
bool WaitUntil(const std::function<bool()>& done)
{
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
    while (!done() && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

bool Received(const routersim::Simulator& sim, const std::string& line)
{
    const auto lines = sim.ReceivedLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class RouterSession : public ::testing::TestWithParam<Link> {
protected:
    RouterSession() = default;
    explicit RouterSession(routersim::Profile profile) : sim(std::move(profile)) {}

    void SetUp() override
    {
        if (GetParam() == Link::Telnet) {
            const uint16_t port = sim.StartTelnet("127.0.0.1", 0);
            ASSERT_EQ(router.Connect("127.0.0.1", port), S_OK);
            WaitForGreeting(router);
        } else {
            const std::string tty = sim.StartConsole();
            ASSERT_EQ(::setenv("TRELLAN_COM2", tty.c_str(), 1), 0);
            ASSERT_EQ(router.Connect(1), S_OK);
        }
        EXPECT_EQ(router.IsConnected(), S_OK);
    }

    std::string Send(const std::string& text, HRESULT expected = S_OK)
    {
        char reply[8192];
        EXPECT_EQ(router.Send(text.c_str(), reply, sizeof reply), expected) << text;
        return reply;
    }

    // Logs in (console routers may ask nothing) and enables.
    void LogIn()
    {
        // telnet: the router greets with "Username: "; the console waits for a line end
        std::string r = GetParam() == Link::Telnet ? "Username: " : Send("\r\n");
        if (EndsWith(r, "Username: "))
            r = Send("opsuser\r\nPw0rd-xq\r\n");
        ASSERT_TRUE(EndsWith(r, "Router>")) << r;
        r = Send("enable\r\nEn4ble-zk\r\n");
        ASSERT_TRUE(EndsWith(r, "Router#")) << r;
    }

    routersim::Simulator sim{TestProfile()};
    CRouter router;
};

TEST_P(RouterSession, SendReturnsEchoAnswerAndPrompt)
{
    LogIn();
    const std::string r = Send("show version\r\n");
    EXPECT_EQ(r.rfind("show version\r\n", 0), 0u) << r;
    EXPECT_NE(r.find("12.0(3)"), std::string::npos) << r;
    EXPECT_TRUE(EndsWith(r, "Router#")) << r;
    EXPECT_TRUE(Received(sim, "show version"));
}

TEST_P(RouterSession, SeveralLinesAndTypeAheadConfirmation)
{
    LogIn();
    std::string r = Send("configure terminal\r\nhostname Edge7\r\nend\r\n");
    EXPECT_TRUE(EndsWith(r, "Edge7#")) << r;
    r = Send("copy running-config startup-config\r\n\r\n");
    EXPECT_NE(r.find("[OK]"), std::string::npos) << r;
    EXPECT_TRUE(EndsWith(r, "Edge7#")) << r;
    EXPECT_EQ(sim.SaveCount(), 1);
    // the next exchange starts clean: nothing of the save is left over
    r = Send("\r\n");
    EXPECT_EQ(r, "\r\nEdge7#");
}

TEST_P(RouterSession, InlineHelpEndsAtReprintedPartialCommand)
{
    LogIn();
    std::string r = Send("show ?");
    EXPECT_TRUE(EndsWith(r, "Router#show ")) << r;
    EXPECT_NE(r.find("version"), std::string::npos) << r;
    r = Send("clock\r\n");
    EXPECT_NE(r.find("UTC"), std::string::npos) << r;
    EXPECT_TRUE(EndsWith(r, "Router#")) << r;
}

TEST_P(RouterSession, LineKillAfterInlineHelpEndsAtThePromptAtOnce)
{
    LogIn();
    EXPECT_TRUE(EndsWith(Send("configure terminal\r\n"), "Router(config)#"));
    EXPECT_TRUE(EndsWith(Send("ip routing ?"), "Router(config)#ip routing "));
    // the router wipes the half-typed command with its erase echo
    const std::string r = Send("\x15\r\n");
    EXPECT_NE(r.find("\b \b"), std::string::npos) << r;
    EXPECT_TRUE(EndsWith(r, "\r\nRouter(config)#")) << r;
    // a new host name on its own ends at the new prompt
    EXPECT_TRUE(EndsWith(Send("hostname Edge8\r\n"), "Edge8(config)#"));
    EXPECT_TRUE(EndsWith(Send("end\r\n"), "Edge8#"));
}

TEST_P(RouterSession, ReplyLargerThanBufferKeepsStartAndReadsToPrompt)
{
    LogIn();
    char small[16];
    ASSERT_EQ(router.Send("show running-config\r\n", small, sizeof small), S_OK);
    EXPECT_EQ(std::string(small), std::string("show running-config").substr(0, 15));
    EXPECT_EQ(Send("\r\n"), "\r\nRouter#");
    // no reply buffer at all
    EXPECT_EQ(router.Send("show clock\r\n", nullptr, 0), S_OK);
    EXPECT_EQ(router.Send("show clock\r\n", nullptr, 5), E_POINTER);
}

// A listing far over any fixed buffer (1000 host lines, some 41 KB) is kept whole to its prompt.
TEST_P(RouterSession, AListingIsReadWhole)
{
    std::string hosts;
    for (int i = 0; i < 1000; ++i)
        hosts += "ip host host-" + std::to_string(1000 + i) + ".branch.example 10.1." + std::to_string(i / 250) + "." +
                 std::to_string(i % 250 + 1) + "\n";
    // a copy: the router's thread prints it, and the router outlives this body's locals
    sim.AddCommand({routersim::Mode::Privileged}, "show running-config",
                   [hosts](routersim::Context& c, const std::vector<std::string>&) { c.Print("!\n" + hosts + "end\n"); });
    LogIn();
    std::string listing;
    ASSERT_EQ(router.Send("show running-config\r\n", listing), S_OK);
    EXPECT_GT(listing.size(), 40000u);
    EXPECT_NE(listing.find("ip host host-1999.branch.example 10.1.3.250\r\n"), std::string::npos);
    EXPECT_TRUE(EndsWith(listing, "\r\nRouter#"));
    EXPECT_EQ(Send("\r\n"), "\r\nRouter#");
}

// A line of 600 characters is told answered at its prompt (S_OK: not by a time-out); one longer
// than the session can tell answered is not sent at all.
TEST_P(RouterSession, ALongLineIsAnsweredAndAnOverlongOneIsNotSent)
{
    LogIn();
    ASSERT_TRUE(EndsWith(Send("configure terminal\r\n"), "Router(config)#"));
    const std::string user(600, 'u');
    EXPECT_TRUE(EndsWith(Send("no username " + user + "\r\n"), "Router(config)#"));
    const std::string overlong = "no username " + std::string(5000, 'v') + "\r\n";
    char reply[64] = "x";
    EXPECT_EQ(router.Send(overlong.c_str(), reply, sizeof reply), ROUTER_E_LINE_TOO_LONG);
    EXPECT_STREQ(reply, "");
    const auto lines = sim.ReceivedLines();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("vvvv") != std::string::npos; }));
    EXPECT_EQ(Send("\r\n"), "\r\nRouter(config)#");
}

// An answer that came after its exchange (sent without waiting) is no part of the next reply,
// also when the router was slow to give it.
TEST_P(RouterSession, UnsolicitedOutputIsLeftOutOfTheReply)
{
    LogIn();
    for (const int lateMs : {0, 700}) {
        SCOPED_TRACE(lateMs);
        sim.SetAnswerDelayMs(lateMs);
        DWORD old = 0;
        ASSERT_EQ(router.SetTimeout(0, &old), S_OK);
        EXPECT_EQ(Send("show version\r\n"), ""); // sent without waiting
        ASSERT_EQ(router.SetTimeout(old, nullptr), S_OK);
        // the answer has come, to its prompt, before the next exchange
        ASSERT_EQ(router.WaitUntilAnswered(kGuardMs, 0), S_OK);
        sim.SetAnswerDelayMs(0);
        const std::string r = Send("show clock\r\n");
        EXPECT_EQ(r.find("12.0(3)"), std::string::npos) << r;
        EXPECT_EQ(r.rfind("show clock", 0), 0u) << r;
    }
}

// The time-out is the router's silence: an answer that keeps coming is waited for, however long
// it takes in all; one that stops for longer than the time-out is not.
TEST_P(RouterSession, AnAnswerThatKeepsComingIsWaitedForPastTheTimeOut)
{
    LogIn();
    const auto slowly = [](int pauseMs, int parts) {
        return [pauseMs, parts](routersim::Context& c, const std::vector<std::string>&) {
            for (int i = 0; i < parts; ++i) {
                c.Print("part " + std::to_string(i) + "\n");
                c.Pause(pauseMs);
            }
            c.Print("done\n");
        };
    };
    // parts a tenth of the time-out apart (a busy machine may stretch a gap much before it reaches
    // the time-out), near two time-outs in all; the stalled answer does not go on while the
    // session waits
    sim.AddCommand(std::vector<routersim::Mode>{routersim::Mode::Privileged}, "show slowly", slowly(100, 18));
    sim.AddCommand(std::vector<routersim::Mode>{routersim::Mode::Privileged}, "show stalled", slowly(600000, 1));
    ASSERT_EQ(router.SetTimeout(1000, nullptr), S_OK);
    const std::string r = Send("show slowly\r\n");
    EXPECT_NE(r.find("part 17\r\ndone"), std::string::npos) << r;
    EXPECT_TRUE(EndsWith(r, "Router#")) << r;
    Send("show stalled\r\n", ROUTER_E_TIMEOUT);
}

TEST_P(RouterSession, TimeOutAndCancelFailAtOnce)
{
    LogIn();
    sim.SetSilent(true);
    {
        // a minute of platform time passes in a few real milliseconds
        platform::ScopedClock fast(std::make_shared<platform::ScaledClock>(10000.0));
        ASSERT_EQ(router.SetTimeout(60000, nullptr), S_OK);
        Send("show version\r\n", ROUTER_E_TIMEOUT);
    }

    // cancel from another thread ends a send waiting on the real clock
    ASSERT_EQ(router.SetTimeout(600000, nullptr), S_OK);
    auto pending = std::async(std::launch::async, [this] {
        char reply[64];
        return router.Send("show clock\r\n", reply, sizeof reply);
    });
    EXPECT_TRUE(WaitUntil([this] { return Received(sim, "show clock"); }));
    ASSERT_EQ(router.CancelCommand(), S_OK);
    EXPECT_EQ(pending.get(), E_ABORT);
    Send("show clock\r\n", E_ABORT); // refused until uncancelled
    EXPECT_EQ(router.UncancelCommand(), S_OK);
    sim.SetSilent(false);
    ASSERT_EQ(router.SetTimeout(5000, nullptr), S_OK);
    EXPECT_TRUE(EndsWith(Send("\r\n"), "Router#"));
}

TEST_P(RouterSession, DisconnectEndsAPendingSend)
{
    LogIn();
    sim.SetSilent(true);
    ASSERT_EQ(router.SetTimeout(600000, nullptr), S_OK);
    auto pending = std::async(std::launch::async, [this] {
        char reply[64];
        return router.Send("show clock\r\n", reply, sizeof reply);
    });
    EXPECT_TRUE(WaitUntil([this] { return Received(sim, "show clock"); }));
    EXPECT_EQ(router.Disconnect(), S_OK);
    EXPECT_EQ(pending.get(), ROUTER_E_NOT_CONNECTED);
    EXPECT_EQ(router.IsConnected(), S_FALSE);
}

std::mutex g_notifyMu;
std::condition_variable g_notifyCv;
std::vector<std::pair<DWORD, DWORD_PTR>> g_notified;

void OnNotify(DWORD code, DWORD_PTR context)
{
    std::lock_guard<std::mutex> lk(g_notifyMu);
    g_notified.emplace_back(code, context);
    g_notifyCv.notify_all();
}

TEST_P(RouterSession, DroppedLinkCallsCode10)
{
    {
        std::lock_guard<std::mutex> lk(g_notifyMu);
        g_notified.clear();
    }
    int marker = 0;
    ASSERT_EQ(router.SetNotifyCallback(&OnNotify, reinterpret_cast<DWORD_PTR>(&marker)), S_OK);
    LogIn();
    sim.DropLinks();
    if (GetParam() == Link::Console)
        sim.Stop(); // a console link is lost when the line goes away
    std::unique_lock<std::mutex> lk(g_notifyMu);
    ASSERT_TRUE(g_notifyCv.wait_for(lk, std::chrono::milliseconds(kGuardMs), [] { return !g_notified.empty(); }));
    EXPECT_EQ(g_notified[0].first, ROUTER_NOTIFY_LINK_LOST);
    EXPECT_EQ(g_notified[0].second, reinterpret_cast<DWORD_PTR>(&marker));
    lk.unlock();
    EXPECT_EQ(router.IsConnected(), S_FALSE);
    Send("show version\r\n", ROUTER_E_NOT_CONNECTED);
    // a deliberate close is not reported
    EXPECT_EQ(router.Disconnect(), S_OK);
    lk.lock();
    EXPECT_EQ(g_notified.size(), 1u);
}

TEST_P(RouterSession, ReloadThatGoesSilentFailsWithoutHanging)
{
    LogIn();
    platform::ScopedClock fast(std::make_shared<SwitchClock>(10.0, [this] { return sim.Reloading(); }));
    ASSERT_EQ(router.SetTimeout(5000, nullptr), S_OK);
    char reply[1024];
    const HRESULT hr = router.Send("reload\r\n\r\nn\r\n\r\n", reply, sizeof reply);
    EXPECT_TRUE(hr == ROUTER_E_TIMEOUT || hr == ROUTER_E_NOT_CONNECTED) << std::hex << hr;
    EXPECT_NE(std::string(reply).find("reload"), std::string::npos) << reply;
    EXPECT_EQ(sim.ReloadCount(), 1);
}

TEST_P(RouterSession, PauseForTheAnswerEndsAtThePromptAfterIt)
{
    LogIn();
    // the router works a while between its first line and its last one and the prompt
    sim.AddCommand({routersim::Mode::Privileged}, "write memory", [](routersim::Context& c, const std::vector<std::string>&) {
        c.Print("Building configuration...\n");
        c.Pause(300);
        c.Print("[OK]\n");
    });
    // already answered: the prompt is back, the pause is the settle time
    {
        auto manual = std::make_shared<platform::ManualClock>();
        platform::ScopedClock use(manual);
        Send("show clock\r\n");
        const ULONGLONG start = GetTickCount64();
        EXPECT_EQ(router.WaitUntilAnswered(4000, 30), S_OK);
        const ULONGLONG spent = GetTickCount64() - start;
        EXPECT_GE(spent, 30u);
        EXPECT_LT(spent, 100u);
    }
    // sent without waiting: the old prompt does not count, the one after the answer does
    platform::ScopedClock scaled(std::make_shared<platform::ScaledClock>(10.0));
    DWORD old = 0;
    ASSERT_EQ(router.SetTimeout(0, &old), S_OK);
    Send("write memory\r\n");
    ASSERT_EQ(router.SetTimeout(old, nullptr), S_OK);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(router.WaitUntilAnswered(60000, 30), S_OK);
    const ULONGLONG spent = GetTickCount64() - start;
    EXPECT_GE(spent, 2000u); // the router's 300 real ms are 3000 of this clock
    EXPECT_LT(spent, 60000u);
    // what came during the pause is no part of the next reply
    const std::string r = Send("show clock\r\n");
    EXPECT_EQ(r.rfind("show clock", 0), 0u) << r;
    EXPECT_EQ(r.find("[OK]"), std::string::npos) << r;
}

TEST_P(RouterSession, PauseForTheAnswerEndsAtItsBoundCancelOrClose)
{
    LogIn();
    auto manual = std::make_shared<platform::ManualClock>();
    platform::ScopedClock use(manual);
    sim.SetSilent(true);
    DWORD old = 0;
    ASSERT_EQ(router.SetTimeout(0, &old), S_OK);
    Send("show clock\r\n");
    ASSERT_EQ(router.SetTimeout(old, nullptr), S_OK);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(router.WaitUntilAnswered(1000, 30), S_FALSE);
    EXPECT_GE(GetTickCount64() - start, 1000u);

    ASSERT_EQ(router.CancelCommand(), S_OK);
    EXPECT_EQ(router.WaitUntilAnswered(1000, 30), E_ABORT);
    ASSERT_EQ(router.UncancelCommand(), S_OK);
    ASSERT_EQ(router.Disconnect(), S_OK);
    EXPECT_EQ(router.WaitUntilAnswered(1000, 30), ROUTER_E_NOT_CONNECTED);
}

INSTANTIATE_TEST_SUITE_P(Links, RouterSession, ::testing::Values(Link::Telnet, Link::Console),
                         [](const ::testing::TestParamInfo<Link>& i) {
                             return std::string(i.param == Link::Telnet ? "Telnet" : "Console");
                         });

// A router that prints its log messages on the console and, as with "terminal monitor", over
// telnet: after the prompt of every "interface" line (and of the lines that change an
// interface's state or leave configuration mode), inside an echo, in the middle of a listing.
class LoggingRouter : public RouterSession {
protected:
    static routersim::Profile LoggingProfile()
    {
        routersim::Profile p = TestProfile();
        p.logToMonitor = true;
        p.logAfter = {{"interface", "%LINK-3-UPDOWN: Interface BRI0:1, changed state to up"}};
        return p;
    }
    LoggingRouter() : RouterSession(LoggingProfile()) {}
};

TEST_P(LoggingRouter, MessagesAreLeftOutOfTheRepliesAndKeptInTheTranscript)
{
    char dir[] = "/tmp/linkwire-log-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string transcript = std::string(dir) + "/router.txt";
    ASSERT_EQ(router.UseDebugFile(transcript.c_str(), transcript.c_str()), S_OK);
    LogIn();
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "logging synchronous" : "as the router starts");
        // the reply as without the messages; with the prompt printed again after them, the echo
        // may stand behind that one
        const auto answered = [&](const std::string& text, const std::string& reply) {
            const std::string r = Send(text);
            if (!again) {
                EXPECT_EQ(r, reply);
                return;
            }
            EXPECT_EQ(r.find('%'), std::string::npos) << r;
            EXPECT_NE(r.find(text.substr(0, text.find('\r')) + "\r\n"), std::string::npos) << r;
            EXPECT_TRUE(EndsWith(r, reply.substr(reply.rfind('\n') + 1))) << r;
        };
        answered("configure terminal\r\n",
                 "configure terminal\r\nEnter configuration commands, one per line.  End with CNTL/Z.\r\nRouter(config)#");
        answered("interface BRI0\r\n", "interface BRI0\r\nRouter(config-if)#");
        answered("no shutdown\r\n", "no shutdown\r\nRouter(config-if)#");
        sim.LogWhileTyping("description to the", "%LINEPROTO-5-UPDOWN: Line protocol on Interface BRI0:1, changed state to up");
        answered("description to the exchange\r\n", "description to the exchange\r\nRouter(config-if)#");
        answered("interface Dialer1\r\nencapsulation ppp\r\n",
                 "interface Dialer1\r\nRouter(config-if)#encapsulation ppp\r\nRouter(config-if)#");
        answered("end\r\n", "end\r\nRouter#");
        // a listing read for the record holds none, wherever they fall
        sim.LogInOutput("show running-config", again ? 3 : 60, "%SYS-5-CONFIG_I: Configured from console by console");
        std::string read, plain;
        ASSERT_EQ(router.Send("show running-config\r\n", read), S_OK);
        ASSERT_EQ(router.Send("show running-config\r\n", plain), S_OK);
        EXPECT_EQ(read, plain);
        EXPECT_EQ(read.find('%'), std::string::npos) << read;
        EXPECT_TRUE(EndsWith(read, "\r\nend\r\nRouter#")) << read;
        if (!again) {
            // from here on the router prints its prompt and what was typed again after a message
            answered("configure terminal\r\nline con 0\r\nlogging synchronous\r\nline vty 0 4\r\nlogging synchronous\r\n",
                     "configure terminal\r\nEnter configuration commands, one per line.  End with CNTL/Z.\r\n"
                     "Router(config)#line con 0\r\nRouter(config-line)#logging synchronous\r\n"
                     "Router(config-line)#line vty 0 4\r\nRouter(config-line)#logging synchronous\r\nRouter(config-line)#");
            const std::string r = Send("end\r\n");
            EXPECT_EQ(r.find('%'), std::string::npos) << r;
            EXPECT_TRUE(EndsWith(r, "Router#")) << r;
        }
    }
    // the log's own listing keeps them
    const std::string log = Send("show logging\r\n");
    EXPECT_NE(log.find("%LINK-3-UPDOWN: Interface BRI0:1, changed state to up"), std::string::npos) << log;
    EXPECT_NE(log.find("%SYS-5-CONFIG_I: Configured from console by"), std::string::npos) << log;
    EXPECT_EQ(Send("\r\n"), "\r\nRouter#");
    router.Disconnect();
    std::ifstream in(transcript, std::ios::binary);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_NE(kept.str().find("\r\n%LINK-3-UPDOWN: Interface BRI0:1, changed state to up\r\n"), std::string::npos);
    fs::remove_all(dir);
}

// A router that shows a long host name cut short in its prompt.
class ShortPromptRouter : public RouterSession {
protected:
    static routersim::Profile ShortPromptProfile()
    {
        routersim::Profile p = TestProfile();
        p.promptNameLength = 20;
        return p;
    }
    ShortPromptRouter() : RouterSession(ShortPromptProfile()) {}
};

TEST_P(ShortPromptRouter, ANewNameShownCutShortIsTheRoutersAnswer)
{
    LogIn();
    const std::string name = "Branch-Office-Number-Twenty-Seven-" + std::string(29, 'x');
    ASSERT_EQ(name.size(), 63u);
    EXPECT_TRUE(EndsWith(Send("configure terminal\r\nhostname " + name + "\r\n"), "\r\nBranch-Office-Number(config)#"));
    EXPECT_TRUE(EndsWith(Send("end\r\n"), "end\r\nBranch-Office-Number#"));
    EXPECT_EQ(Send("\r\n"), "\r\nBranch-Office-Number#");
    EXPECT_TRUE(EndsWith(Send("show clock\r\n"), "UTC Mon Mar 1 1993\r\nBranch-Office-Number#"));
    // a name longer than the router takes is refused; the prompt stays
    const std::string r = Send("configure terminal\r\nhostname " + name + "y\r\nend\r\n");
    EXPECT_NE(r.find("% Invalid input"), std::string::npos) << r;
    EXPECT_TRUE(EndsWith(r, "\r\nBranch-Office-Number#")) << r;
    EXPECT_EQ(sim.Hostname(), name);
}

INSTANTIATE_TEST_SUITE_P(Links, ShortPromptRouter, ::testing::Values(Link::Telnet, Link::Console),
                         [](const ::testing::TestParamInfo<Link>& i) {
                             return std::string(i.param == Link::Telnet ? "Telnet" : "Console");
                         });

INSTANTIATE_TEST_SUITE_P(Links, LoggingRouter, ::testing::Values(Link::Telnet, Link::Console),
                         [](const ::testing::TestParamInfo<Link>& i) {
                             return std::string(i.param == Link::Telnet ? "Telnet" : "Console");
                         });

class Transcript : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/linkwire-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        prev = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override
    {
        fs::current_path(prev);
        fs::remove_all(dir);
    }
    fs::path dir, prev;
};

TEST_F(Transcript, RecordsTheSessionButNoSecret)
{
    routersim::Simulator sim{TestProfile()};
    const uint16_t port = sim.StartTelnet();
    CRouter r;
    ASSERT_EQ(r.Connect("127.0.0.1", port), S_OK);
    WaitForGreeting(r);
    // what is sent goes to one file, what is received to the other
    ASSERT_EQ(r.UseDebugFile("router.out", "router.in"), S_OK);
    char reply[4096];
    // the session pauses around the login dialogue
    r.UseDebugFile(0);
    ASSERT_EQ(r.Send("opsuser\r\nPw0rd-xq\r\n", reply, sizeof reply), S_OK);
    r.UseDebugFile(1);
    // without a pause, what is typed at a password prompt stays out too
    ASSERT_EQ(r.Send("enable\r\n", reply, sizeof reply), S_OK);
    ASSERT_EQ(r.Send("En4ble-zk\r\n", reply, sizeof reply), S_OK);
    // a secret in a command is kept out even without a pause
    ASSERT_EQ(r.Send("configure terminal\r\nenable secret Zq9-hidden\r\nend\r\n", reply, sizeof reply), S_OK);
    ASSERT_EQ(r.Send("show version\r\n", reply, sizeof reply), S_OK);
    r.Disconnect();

    std::ifstream out("router.out", std::ios::binary), in("router.in", std::ios::binary);
    std::stringstream s;
    s << out.rdbuf() << "\n----\n" << in.rdbuf();
    const std::string t = s.str();
    EXPECT_NE(t.find("show version\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find("12.0(3)"), std::string::npos) << t;
    for (const char* secret : {"opsuser", "Pw0rd-xq", "En4ble-zk", "Zq9-hidden"})
        EXPECT_EQ(t.find(secret), std::string::npos) << secret;
    struct stat st{};
    ASSERT_EQ(::stat("router.out", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A log message the router prints while it waits at a password prompt: what is typed there is
// still a credential, kept out of the transcript.
TEST_F(Transcript, APasswordTypedAfterALogMessageStaysOut)
{
    routersim::Profile p = TestProfile();
    p.logToMonitor = true;
    routersim::Simulator sim{p};
    const uint16_t port = sim.StartTelnet();
    CRouter r;
    ASSERT_EQ(r.Connect("127.0.0.1", port), S_OK);
    WaitForGreeting(r);
    ASSERT_EQ(r.UseDebugFile("router.out", "router.in"), S_OK);
    std::string reply;
    r.UseDebugFile(0);
    ASSERT_EQ(r.Send("opsuser\r\nPw0rd-xq\r\n", reply), S_OK);
    r.UseDebugFile(1);
    ASSERT_EQ(r.Send("enable\r\n", reply), S_OK);
    ASSERT_TRUE(EndsWith(reply, "Password: ")) << reply;
    // the message has come before the password is typed
    const std::string message = "%SYS-5-CONFIG_I: Configured from console by console";
    const uint64_t heard = linkwire::HeardFromRouters().chars;
    sim.RaiseLog(message);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (linkwire::HeardFromRouters().chars < heard + message.size() + 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(linkwire::HeardFromRouters().chars, heard + message.size() + 4);
    ASSERT_EQ(r.Send("En4ble-zk\r\n", reply), S_OK);
    EXPECT_TRUE(EndsWith(reply, "Router#")) << reply;
    ASSERT_EQ(r.Send("show clock\r\n", reply), S_OK);
    r.Disconnect();

    std::ifstream out("router.out", std::ios::binary), in("router.in", std::ios::binary);
    std::stringstream s;
    s << out.rdbuf() << "\n----\n" << in.rdbuf();
    const std::string t = s.str();
    EXPECT_NE(t.find(message), std::string::npos) << t;
    EXPECT_NE(t.find("show clock"), std::string::npos) << t;
    EXPECT_EQ(t.find("En4ble-zk"), std::string::npos) << t;
}

// A console at 9600 baud whose answer holds ">" and "#" where the output pauses, and pauses
// again before the prompt.
TEST(PacedConsole, ReplyEndsOnlyAtTheRoutersPrompt)
{
    routersim::Profile p = TestProfile();
    p.baud = 9600;
    routersim::Simulator sim(p);
    using routersim::Context;
    sim.AddCommand({routersim::Mode::Privileged}, "show ip bgp", [](Context& c, const std::vector<std::string>&) {
        c.Print("BGP table version is 7, local router ID is 10.0.0.1\n"
                "   Network          Next Hop            Metric LocPrf Weight Path\n*>");
        c.Pause(300);
        c.Print(" 10.0.0.0/8       10.0.0.2                 0    100      0 i\nCore#");
        c.Pause(300);
        c.Print(" is the neighbour's prompt\n");
        c.Pause(300);
    });
    ASSERT_EQ(::setenv("TRELLAN_COM2", sim.StartConsole().c_str(), 1), 0);
    CRouter router;
    ASSERT_EQ(router.Connect(1), S_OK);
    char reply[8192];
    ASSERT_EQ(router.Send("\r\n", reply, sizeof reply), S_OK);
    ASSERT_EQ(router.Send("enable\r\nEn4ble-zk\r\n", reply, sizeof reply), S_OK);
    ASSERT_TRUE(EndsWith(reply, "Router#")) << reply;

    ASSERT_EQ(router.Send("show ip bgp\r\n", reply, sizeof reply), S_OK);
    std::string r = reply;
    EXPECT_NE(r.find("0    100      0 i\r\nCore# is the neighbour's prompt\r\n"), std::string::npos) << r;
    EXPECT_TRUE(EndsWith(r, "prompt\r\nRouter#")) << r;

    ASSERT_EQ(router.Send("configure terminal\r\n", reply, sizeof reply), S_OK);
    ASSERT_EQ(router.Send("ip routing ?", reply, sizeof reply), S_OK);
    ASSERT_EQ(router.Send("\x15\r\n", reply, sizeof reply), S_OK);
    EXPECT_TRUE(EndsWith(reply, "\r\nRouter(config)#")) << reply;
    ASSERT_EQ(router.Send("hostname Edge8\r\nend\r\n", reply, sizeof reply), S_OK);
    EXPECT_TRUE(EndsWith(reply, "Edge8#")) << reply;
}

// Lines of a listing shaped like a login prompt, as an owner may have written them: a login banner
// ending "Username:", a banner ending "Password:", descriptions ending "Board:" and "login:".
void AddLoginShapedLines(routersim::Simulator& sim)
{
    for (const char* line : {"banner login ^C", "Authorised staff only.", "Username:", "^C", "banner exec ^C",
                             "Password:", "^C"})
        sim.ConfigLine("", line);
    sim.ConfigLine("interface Ethernet0", "description Link to Board:");
    sim.ConfigLine("interface Serial0", "description Remote login:");
    sim.ConfigLine("line vty 0 4", "access-class 5 in");
    sim.AddLog("%SYS-5-CONFIG_I: Configured from console by vty0, then asked Password:");
    sim.AddLog("%LINK-3-UPDOWN: Interface Serial0, changed state to up");
}

// At a console's pace every read stops after a character or two, so one stops right after each
// of those lines: a listing still ends only at the session's own prompt, whole, and a password
// the session asks for still ends at its prompt.
TEST(PacedConsole, ALineShapedLikeALoginPromptDoesNotEndAListing)
{
    routersim::Profile p = TestProfile();
    p.baud = 9600;
    routersim::Simulator sim(p);
    AddLoginShapedLines(sim);
    ASSERT_EQ(::setenv("TRELLAN_COM2", sim.StartConsole().c_str(), 1), 0);
    CRouter router;
    ASSERT_EQ(router.Connect(1), S_OK);
    std::string r;
    ASSERT_EQ(router.Send("\r\n", r), S_OK);
    ASSERT_EQ(router.Send("enable\r\n", r), S_OK);
    ASSERT_NE(r.find("\r\nPassword:"), std::string::npos) << r;
    ASSERT_EQ(router.Send("En4ble-zk\r\n", r), S_OK);
    ASSERT_TRUE(EndsWith(r, "Router#")) << r;

    const struct {
        const char* command;
        const char* last; // the listing's last line, right before the prompt
    } listings[] = {{"show running-config\r\n", "end\r\nRouter#"},
                    {"show logging\r\n", "changed state to up\r\nRouter#"}};
    for (const auto& l : listings) {
        SCOPED_TRACE(l.command);
        std::string listing;
        ASSERT_EQ(router.Send(l.command, listing), S_OK);
        EXPECT_TRUE(EndsWith(listing, l.last)) << listing;
        // nothing of the listing is left to be taken as the next answer
        ASSERT_EQ(router.Send("\r\n", r), S_OK);
        EXPECT_EQ(r, "\r\nRouter#");
    }
}

// A login banner holding the session's own prompt, a note on how to log in: at a console's pace a
// read stops right after each of its lines, and a configuration listing still ends only at the
// prompt after its "end" line, whole, in each listing that holds it.
TEST(PacedConsole, ABannerLineThatIsTheSessionsOwnPromptDoesNotEndAListing)
{
    routersim::Profile p = TestProfile();
    p.baud = 9600;
    p.hostname = "BranchA";
    routersim::Simulator sim(p);
    for (const char* line : {"banner login ^C", "Log in, then type enable at", "BranchA>", "and you see", "BranchA#", "^C"})
        sim.ConfigLine("", line);
    sim.SaveRunningConfig();
    ASSERT_EQ(::setenv("TRELLAN_COM2", sim.StartConsole().c_str(), 1), 0);
    CRouter router;
    ASSERT_EQ(router.Connect(1), S_OK);
    std::string r;
    ASSERT_EQ(router.Send("\r\n", r), S_OK);
    ASSERT_EQ(router.Send("enable\r\nEn4ble-zk\r\n", r), S_OK);
    ASSERT_TRUE(EndsWith(r, "BranchA#")) << r;

    const struct {
        const char* command;
        const char* last; // what the listing ends with
    } listings[] = {{"show running-config\r\n", "\r\nend\r\nBranchA#"},
                    {"show startup-config\r\n", "\r\nend\r\nBranchA#"},
                    {"write terminal\r\n", "\r\nend\r\nBranchA#"},
                    {"show tech-support\r\n", "\r\nBranchA#"}};
    for (const auto& l : listings) {
        SCOPED_TRACE(l.command);
        std::string listing;
        ASSERT_EQ(router.Send(l.command, listing), S_OK);
        EXPECT_NE(listing.find("\r\nBranchA#\r\n^C\r\n"), std::string::npos) << listing;
        EXPECT_TRUE(EndsWith(listing, l.last)) << listing;
        ASSERT_EQ(router.Send("\r\n", r), S_OK);
        EXPECT_EQ(r, "\r\nBranchA#");
    }
}

// A listing over the longest reply kept is refused, also when a line shaped like a login prompt
// comes early and the router pauses right after it.
TEST(RouterSessionLimits, AListingTooLongIsRefusedPastALoginShapedLine)
{
    routersim::Simulator sim{TestProfile()};
    std::string hosts;
    while (hosts.size() <= CRouter::kLongestReply)
        hosts += "ip host host-" + std::to_string(hosts.size()) + ".branch.example 10.1.2.3\n";
    sim.AddCommand({routersim::Mode::Privileged}, "show running-config",
                   [hosts](routersim::Context& c, const std::vector<std::string>&) {
                       c.Print("!\nbanner login ^C\nUsername:");
                       c.Pause(200);
                       c.Print("\n^C\n" + hosts + "end\n");
                   });
    const uint16_t port = sim.StartTelnet("127.0.0.1", 0);
    CRouter router;
    ASSERT_EQ(router.Connect("127.0.0.1", port), S_OK);
    WaitForGreeting(router);
    std::string r;
    ASSERT_EQ(router.Send("opsuser\r\nPw0rd-xq\r\n", r), S_OK);
    ASSERT_EQ(router.Send("enable\r\nEn4ble-zk\r\n", r), S_OK);
    ASSERT_TRUE(EndsWith(r, "Router#")) << r;
    EXPECT_EQ(router.Send("show running-config\r\n", r), ROUTER_E_REPLY_TOO_LONG);
    EXPECT_EQ(r, "");
    ASSERT_EQ(router.Send("\r\n", r), S_OK);
    EXPECT_EQ(r, "\r\nRouter#");
}

TEST(RouterConnect, RefusesBadAddressesAndPorts)
{
    CRouter r;
    EXPECT_EQ(r.Connect("300.1.1.1", 23), E_INVALIDARG);
    EXPECT_EQ(r.Connect("router.example", 23), E_INVALIDARG);
    EXPECT_EQ(r.Connect(nullptr, 23), E_POINTER);
    EXPECT_EQ(r.Connect("127.0.0.1", 70000), E_INVALIDARG);
    EXPECT_EQ(r.Connect(4), E_INVALIDARG);
    EXPECT_EQ(r.IsConnected(), S_FALSE);
    char reply[8];
    EXPECT_EQ(r.Send("x\r\n", reply, sizeof reply), ROUTER_E_NOT_CONNECTED);
    // nobody listening
    routersim::Simulator sim;
    const uint16_t port = sim.StartTelnet();
    sim.Stop();
    EXPECT_TRUE(FAILED(r.Connect("127.0.0.1", port)));
    CString prompt;
    EXPECT_EQ(r.GetPrompt(prompt), S_OK);
    EXPECT_EQ(prompt, ">#");
    EXPECT_EQ(r.SetPrompt("#"), S_OK);
    EXPECT_EQ(r.GetPrompt(prompt), S_OK);
    EXPECT_EQ(prompt, "#");
}

// The socket of this process that is connected to the loopback port (-1 when there is none).
int SocketConnectedTo(uint16_t port)
{
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (...) {
            continue;
        }
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0 && peer.sin_family == AF_INET &&
            ntohs(peer.sin_port) == port)
            return fd;
    }
    return -1;
}

// A telnet peer that never reads what it is sent: once the link takes no more, the first write that
// waits out its time fails the link. The session is told, and the reader and later sends wait no
// more (the peer may go on toggling an option, each toggle answered with a write).
TEST(PeerThatNeverReads, AWriteThatTimesOutFailsTheSession)
{
    const struct {
        const char* name;
        std::string fromPeer; // sent over and over
        bool sends;           // the session sends over and over, without waiting for answers
    } cases[] = {
        {"option toggles", std::string("\xff\xfb\x01\xff\xfc\x01"), false},
        {"session's own sends", std::string(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lk(g_notifyMu);
            g_notified.clear();
        }
        LoopbackListener listener;
        ASSERT_TRUE(listener.Ok());
        CRouter router;
        ASSERT_EQ(router.SetNotifyCallback(&OnNotify, 0), S_OK);
        ASSERT_EQ(router.SetTimeout(0, nullptr), S_OK);
        ASSERT_EQ(router.Connect("127.0.0.1", listener.Port()), S_OK);
        const int peer = listener.Accept();
        ASSERT_GE(peer, 0);
        // Small buffers on both sides, so the link is full after a few thousand bytes.
        const int small = 4096;
        ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        const int client = SocketConnectedTo(listener.Port());
        ASSERT_GE(client, 0);
        ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        ::fcntl(peer, F_SETFL, ::fcntl(peer, F_GETFL) | O_NONBLOCK);

        std::string burst;
        for (int i = 0; i < 4096 && !c.fromPeer.empty(); ++i)
            burst += c.fromPeer;
        std::string text; // lines the session sends, each short enough to be told answered
        while (text.size() < 65536)
            text += std::string(4000, 'x') + "\r\n";
        auto told = [] {
            std::lock_guard<std::mutex> lk(g_notifyMu);
            return !g_notified.empty();
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        HRESULT sent = S_OK;
        std::atomic<bool> stop{false};
        std::thread sender;
        if (c.sends)
            sender = std::thread([&] {
                while (!stop && (sent = router.Send(text.c_str(), nullptr, 0)) == S_OK) {
                }
            });
        size_t at = 0; // whole toggles only, however the peer's writes are cut
        while (!told() && std::chrono::steady_clock::now() < deadline) {
            const ssize_t n = burst.empty() ? -1 : ::send(peer, burst.data() + at, burst.size() - at, MSG_NOSIGNAL);
            if (n > 0) {
                at = (at + static_cast<size_t>(n)) % burst.size();
            } else {
                pollfd p{peer, POLLOUT, 0};
                ::poll(&p, 1, 20);
            }
        }
        const bool wasTold = told();
        stop = true;
        if (sender.joinable())
            sender.join();
        ::close(peer);
        ASSERT_TRUE(wasTold);
        // a send under way ends with the link's failure
        if (c.sends) {
            EXPECT_EQ(sent, ROUTER_E_NOT_CONNECTED);
        }
        {
            std::lock_guard<std::mutex> lk(g_notifyMu);
            EXPECT_EQ(g_notified[0].first, ROUTER_NOTIFY_LINK_LOST);
        }
        EXPECT_EQ(router.IsConnected(), S_FALSE);
        EXPECT_EQ(router.Send("show version\r\n", nullptr, 0), ROUTER_E_NOT_CONNECTED);
    }
}

} // namespace
