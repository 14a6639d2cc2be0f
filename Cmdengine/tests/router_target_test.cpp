// The router command target over telnet to the router simulator.
#include "Cmdengine/CommandTargetDraft.h"
#include "Cmdengine/CommandTargetFile.h"
#include "Cmdengine/CommandTargetRouter.h"
#include "Platform/Clock.h"
#include "Testing/RouterSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

routersim::Profile TestProfile()
{
    routersim::Profile p;
    p.loginUser = "opsuser";
    p.loginPassword = "Pw0rd-xq";
    p.enablePassword = "En4ble-zk";
    return p;
}

// Real time until the router goes silent, then a hundred times faster: the answered pieces get
// their full time-out on a busy machine, the silent one times out at once.
class SilenceClock : public platform::IClock {
public:
    int64_t WallMs() override { return m_startWall + static_cast<int64_t>(MonotonicMs()); }
    uint64_t MonotonicMs() override
    {
        std::lock_guard<std::mutex> g(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        m_virtualMs += std::chrono::duration<double, std::milli>(now - m_last).count() * (silent ? 100.0 : 1.0);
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
        return std::chrono::microseconds(std::clamp<uint64_t>(virtualMs * 1000 / (silent ? 100 : 1), 1, 5000));
    }
    std::atomic<bool> silent{false};

private:
    const int64_t m_startWall = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
    double m_virtualMs = 0;
};

class RouterTarget : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/cmdengine-rt-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        prev = fs::current_path();
        fs::current_path(dir);

        const uint16_t port = sim.StartTelnet();
        ASSERT_EQ(target.Connect("127.0.0.1", port), S_OK);
        // the first exchange goes once the router's greeting (its login prompt) is in
        ASSERT_EQ(target.WaitUntilAnswered(60000, 0), S_OK);
    }
    void TearDown() override
    {
        target.Disconnect();
        fs::current_path(prev);
        fs::remove_all(dir);
    }

    void LogIn()
    {
        char out[4096];
        CConnectionLock hold(&target);
        target.UseDebugFile(0);
        ASSERT_EQ(target.Send("opsuser\r\nPw0rd-xq\r\n", out, sizeof out), S_OK);
        ASSERT_EQ(target.Send("enable\r\nEn4ble-zk\r\n", out, sizeof out), S_OK);
        target.UseDebugFile(1);
        ASSERT_NE(std::string(out).find("Router#"), std::string::npos) << out;
    }

    std::vector<std::string> Lines() const { return sim.ReceivedLines(); }
    bool Got(const std::string& line) const
    {
        const auto l = Lines();
        return std::find(l.begin(), l.end(), line) != l.end();
    }

    fs::path dir, prev;
    routersim::Simulator sim{TestProfile()};
    CCommandTargetRouter target;
};

TEST_F(RouterTarget, MultiSendStopsAtFailingPiece)
{
    auto clock = std::make_shared<SilenceClock>();
    sim.AddCommand({routersim::Mode::Config}, "hang", [clock](routersim::Context& c, const std::vector<std::string>&) {
        c.Sim().SetSilent(true);
        clock->silent = true;
    });
    LogIn();
    platform::ScopedClock fast(clock);
    ASSERT_EQ(target.SetTimeout(3000, nullptr), S_OK);
    char out[8192];
    const HRESULT hr = target.MultiSend("configure terminal\r\n|hang\r\n|hostname Never\r\n", out, sizeof out);
    EXPECT_EQ(hr, ROUTER_E_TIMEOUT);
    EXPECT_TRUE(Got("configure terminal"));
    EXPECT_TRUE(Got("hang"));
    EXPECT_FALSE(Got("hostname Never"));
    EXPECT_NE(std::string(out).find("Router(config)#"), std::string::npos) << out;
}

TEST_F(RouterTarget, ARefusedPieceEndsMultiSendAndARunSendsNothingAfterIt)
{
    LogIn();
    char out[8192];
    // outside a run: the refused piece ends MultiSend, its reply kept, the line named
    EXPECT_EQ(target.MultiSend("configure terminal\r\n|ip frob 7\r\n|hostname Never\r\n", out, sizeof out),
              CMDTARGET_E_REFUSED);
    EXPECT_FALSE(Got("hostname Never"));
    CString line;
    ASSERT_EQ(target.GetRefusedCommand(line), S_OK);
    EXPECT_EQ(std::string(line), "ip frob 7");
    char reply[4096] = "";
    EXPECT_EQ(target.Send("ip frob 8\r\n", reply, sizeof reply), CMDTARGET_E_REFUSED);
    EXPECT_NE(std::string(reply).find("% Invalid input"), std::string::npos) << reply;
    // the removal of a routing process the router does not know, and a probe, pass
    EXPECT_EQ(target.Send("no router frob 5\r\n", reply, sizeof reply), S_OK);
    EXPECT_NE(std::string(reply).find("% Invalid input"), std::string::npos) << reply;
    {
        CRefusalAllowed probing(&target);
        EXPECT_EQ(target.Send("frob ?", reply, sizeof reply), S_OK);
        EXPECT_EQ(target.Send("\x15\r\n", reply, sizeof reply), S_OK);
        EXPECT_EQ(target.Send("hostname\r\n", reply, sizeof reply), S_OK);
    }
    ASSERT_EQ(target.GetRefusedCommand(line), S_OK);
    EXPECT_EQ(std::string(line), "ip frob 8");

    // inside a run: after the refusal this thread sends nothing until it resumes
    {
        CRefusalStop run(&target);
        EXPECT_EQ(target.GetRefusedCommand(line), S_FALSE);
        EXPECT_EQ(target.Send("hostname Edge5\r\n", reply, sizeof reply), S_OK);
        EXPECT_EQ(target.Send("ip frob 9\r\n", reply, sizeof reply), CMDTARGET_E_REFUSED);
        const size_t before = Lines().size();
        EXPECT_EQ(target.Send("hostname Never\r\n", reply, sizeof reply), CMDTARGET_E_REFUSED);
        EXPECT_EQ(Lines().size(), before);
        // another thread's sends go on
        std::thread other([&] {
            char r[4096] = "";
            EXPECT_EQ(target.Send("hostname Other\r\n", r, sizeof r), S_OK);
        });
        other.join();
        target.ResumeAfterRefusal();
        EXPECT_EQ(target.Send("end\r\n", reply, sizeof reply), S_OK);
        ASSERT_EQ(target.GetRefusedCommand(line), S_OK);
        EXPECT_EQ(std::string(line), "ip frob 9");
    }
    EXPECT_FALSE(Got("hostname Never"));
    EXPECT_TRUE(Got("hostname Other"));
}

TEST_F(RouterTarget, MultiSendConfiguresAndEmptySendLeavesReply)
{
    LogIn();
    char out[8192];
    ASSERT_EQ(target.MultiSend("configure terminal\r\n|hostname Edge9\r\n|end\r\n", out, sizeof out), S_OK);
    const std::string o(out);
    EXPECT_LT(o.find("configure terminal"), o.find("hostname Edge9"));
    EXPECT_NE(o.find("Edge9#"), std::string::npos) << o;
    char reply[8] = "keep";
    EXPECT_EQ(target.Send("", reply, sizeof reply), S_OK);
    EXPECT_STREQ(reply, "keep");
    DWORD old = 0;
    EXPECT_EQ(target.SetTimeout(1234, &old), S_OK);
    EXPECT_EQ(target.SetTimeout(old, &old), S_OK);
    EXPECT_EQ(old, 1234u);
}

TEST_F(RouterTarget, TranscriptNeverHoldsASecretWhileOthersSend)
{
    ASSERT_EQ(target.UseDebugFile("router.out", "router.out"), S_OK);
    LogIn();
    // one thread sets secrets while another keeps resuming the transcript with its own pieces
    std::thread other([this] {
        char out[4096];
        for (int i = 0; i < 15; ++i)
            target.MultiSend("show clock\r\n|show version\r\n", out, sizeof out);
    });
    char out[4096];
    for (int i = 0; i < 15; ++i) {
        CConnectionLock hold(&target);
        const std::string cmds = "configure terminal\r\n|username admin" + std::to_string(i) +
                                 " password Hx7-" + std::to_string(i) + "\r\n|end\r\n";
        EXPECT_EQ(target.MultiSend(cmds.c_str(), out, sizeof out), S_OK);
    }
    other.join();
    target.Disconnect();

    std::ifstream in("router.out", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string t = s.str();
    EXPECT_NE(t.find("show clock"), std::string::npos);
    EXPECT_NE(t.find("configure terminal"), std::string::npos);
    for (const char* secret : {"Hx7-", "Pw0rd-xq", "En4ble-zk", "opsuser"})
        EXPECT_EQ(t.find(secret), std::string::npos) << secret;
    EXPECT_TRUE(Got("username admin3 password Hx7-3")) << "the secrets did reach the router";
}

} // namespace

TEST_F(RouterTarget, TheTranscriptNamesARefusedLineWithItsCredentialMasked)
{
    ASSERT_EQ(target.UseDebugFile("router.out", "router.out"), S_OK);
    LogIn();
    char reply[4096] = "";
    EXPECT_EQ(target.Send("ip frob 7\r\n", reply, sizeof reply), CMDTARGET_E_REFUSED);
    EXPECT_EQ(target.Send("frob password Zq9-secret\r\n", reply, sizeof reply), CMDTARGET_E_REFUSED);
    target.Disconnect();

    std::ifstream in("router.out", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string t = s.str();
    EXPECT_NE(t.find("*** refused by the router: ip frob 7"), std::string::npos) << t;
    EXPECT_EQ(t.find("Zq9-secret"), std::string::npos) << t;
}

// A changed pool the router refuses, and then refuses to have put back: the transcript tells the
// put-back's refusal from the run's, and the run names the old pool as what the router now lacks.
TEST_F(RouterTarget, TheTranscriptTellsARefusedPutBackFromTheRefusedLine)
{
    ASSERT_EQ(target.UseDebugFile("router.out", "router.out"), S_OK);
    LogIn();
    char reply[4096] = "";
    const std::string oldPool = "ip nat pool p 10.0.0.1 10.0.0.9 netmask 255.255.255.0";
    const std::string newPool = "ip nat pool p 10.0.0.2 10.0.0.8 netmask 255.255.255.0";
    ASSERT_EQ(target.Send(("configure terminal\r\n" + oldPool + "\r\n").c_str(), reply, sizeof reply), S_OK);
    {
        CRefusalStop run(&target);
        sim.RefuseAtCommand("ip nat pool p ", "%Error: not taken");
        sim.RefuseAtCommand("ip nat pool p ", "%Error: not taken");
        EXPECT_EQ(target.SendChange({{"no ip nat pool p\r\n", oldPool + "\r\n", oldPool},
                                     {newPool + "\r\n", "no ip nat pool p\r\n", {}}}),
                  CMDTARGET_E_REFUSED);
        CString refused, lacking;
        ASSERT_EQ(target.GetRefusedCommand(refused), S_OK);
        EXPECT_EQ(std::string(refused), newPool);
        ASSERT_EQ(target.GetLacking(lacking), S_OK);
        EXPECT_EQ(std::string(lacking), oldPool);
    }
    target.Disconnect();

    std::ifstream in("router.out", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string t = s.str();
    EXPECT_NE(t.find("*** refused by the router: " + newPool), std::string::npos) << t;
    EXPECT_NE(t.find("*** not put back, refused by the router: " + oldPool), std::string::npos) << t;
    EXPECT_EQ(t.find("*** refused by the router: " + oldPool), std::string::npos) << t;
}

// A line longer than the session sends is not sent; the run names its start, never a secret on it,
// and the next run starts without the name.
TEST_F(RouterTarget, ALineTooLongToSendIsNamedByItsStartAndNotSent)
{
    LogIn();
    char reply[4096] = "";
    const std::string name(5000, 'o');
    CString unsent;
    {
        CRefusalStop run(&target);
        const size_t before = Lines().size();
        EXPECT_EQ(target.Send(("configure terminal\r\nusername " + name + " password 0 Zq9-secret\r\n").c_str(), reply,
                              sizeof reply),
                  ROUTER_E_LINE_TOO_LONG);
        EXPECT_EQ(Lines().size(), before);
        ASSERT_EQ(target.GetUnsent(unsent), S_OK);
        EXPECT_EQ(std::string(unsent), "username " + std::string(31, 'o') + "...");
        EXPECT_EQ(target.Send(("ip host h " + std::string(5000, '1') + "\r\n").c_str(), reply, sizeof reply),
                  ROUTER_E_LINE_TOO_LONG);
        ASSERT_EQ(target.GetUnsent(unsent), S_OK);
        EXPECT_EQ(std::string(unsent), "username " + std::string(31, 'o') + "...");
    }
    {
        CRefusalStop run(&target);
        EXPECT_EQ(target.GetUnsent(unsent), S_FALSE);
        EXPECT_EQ(target.Send(("ip host h " + std::string(5000, '1') + "\r\n").c_str(), reply, sizeof reply),
                  ROUTER_E_LINE_TOO_LONG);
        ASSERT_EQ(target.GetUnsent(unsent), S_OK);
        EXPECT_EQ(std::string(unsent), "ip host h " + std::string(30, '1') + "...");
    }
    {
        CRefusalStop run(&target);
        EXPECT_EQ(target.Send(("enable secret " + std::string(5000, 'Z') + "\r\n").c_str(), reply, sizeof reply),
                  ROUTER_E_LINE_TOO_LONG);
        ASSERT_EQ(target.GetUnsent(unsent), S_OK);
        EXPECT_EQ(std::string(unsent), "enable secret *****");
    }
}

// A refused line keeps the router's words, as they may be shown: without control characters,
// credentials masked, cut after cmdengine::kLongestRefusalWords; a line the router took leaves the
// last refusal's words as they were, and the next run starts without them.
TEST_F(RouterTarget, ARefusalKeepsTheRoutersWordsAsText)
{
    LogIn();
    char reply[4096] = "";
    const struct {
        std::string line, words, shown;
    } cases[] = {
        {"ip frob 7", "", "% Invalid input detected at '^' marker."},
        {"ip nat pool p 10.0.0.9 10.0.0.1 netmask 255.255.255.0", "%End address less than start address",
         "%End address less than start address"},
        {"ip frob 8", "%Error:\x1b[7m not\a here\t", "%Error:[7m not here"},
        {"ip frob 9", "%Error: key password Zq9-secret", "%Error: key password *****"},
        {"ip frob 10", "%Error: " + std::string(300, 'x'),
         "%Error: " + std::string(cmdengine::kLongestRefusalWords - 8, 'x') + "..."},
    };
    ASSERT_EQ(target.Send("configure terminal\r\n", reply, sizeof reply), S_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CRefusalStop run(&target);
        if (!c.words.empty())
            sim.RefuseAtCommand(c.line, c.words);
        EXPECT_EQ(target.Send((c.line + "\r\n").c_str(), reply, sizeof reply), CMDTARGET_E_REFUSED);
        CString line, words;
        ASSERT_EQ(target.GetRefusedCommand(line), S_OK);
        EXPECT_EQ(std::string(line), c.line);
        ASSERT_EQ(target.GetRefusalWords(words), S_OK);
        EXPECT_EQ(std::string(words), c.shown);
    }
    CRefusalStop run(&target);
    CString words;
    EXPECT_EQ(target.GetRefusalWords(words), S_FALSE);
    EXPECT_EQ(std::string(words), "");
}

// A line no router could be sent (a value missing, a line too long) is held back alike by every
// target: the router's session, a file and a rehearsal's draft. None of it goes, and its start is
// named.
TEST_F(RouterTarget, EveryTargetHoldsBackTheLinesNoneCanSend)
{
    LogIn();
    CCommandTargetFile file;
    file.SetFilename((dir / "draft.qorv").string().c_str());
    ASSERT_EQ(file.Connect(0), S_OK);
    CCommandTargetDraft draft;
    const struct {
        std::string text;
        HRESULT answer;
        std::string named;
    } cases[] = {
        {"configure terminal\r\nip dhcp pool  Spare\r\nend\r\n", E_INVALIDARG, "ip dhcp pool  Spare"},
        {"username  password Zq9-secret\r\n", E_INVALIDARG, "username  password *****"},
        {"ip host h " + std::string(5000, '1') + "\r\n", ROUTER_E_LINE_TOO_LONG, "ip host h " + std::string(30, '1') + "..."},
    };
    for (CCommandTarget* t : std::initializer_list<CCommandTarget*>{&target, &file, &draft}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.named);
            CRefusalStop run(t);
            const size_t before = Lines().size();
            char reply[256] = "";
            EXPECT_EQ(t->Send(c.text.c_str(), reply, sizeof reply), c.answer);
            EXPECT_EQ(Lines().size(), before);
            CString unsent;
            ASSERT_EQ(t->GetUnsent(unsent), S_OK);
            EXPECT_EQ(std::string(unsent), c.named);
        }
    }
    EXPECT_EQ(file.Disconnect(), S_OK);
    std::ifstream in(dir / "draft.qorv", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");
}

// The window thread asks whether the target is connected while the request thread connects it.
TEST(RouterTargetThreads, IsConnectedIsAskedWhileAnotherThreadConnects)
{
    routersim::Simulator sim{TestProfile()};
    const uint16_t port = sim.StartTelnet();
    CCommandTargetRouter target;
    EXPECT_EQ(target.IsConnected(), S_FALSE);
    std::atomic<bool> done{false};
    HRESULT connected = E_FAIL;
    std::thread request([&] {
        CConnectionLock hold(&target);
        connected = target.Connect("127.0.0.1", port);
        done = true;
    });
    do {
        const HRESULT hr = target.IsConnected();
        EXPECT_TRUE(hr == S_OK || hr == S_FALSE) << hr;
        std::this_thread::yield();
    } while (!done);
    request.join();
    EXPECT_EQ(connected, S_OK);
    EXPECT_EQ(target.IsConnected(), S_OK);
    target.Disconnect();
}
