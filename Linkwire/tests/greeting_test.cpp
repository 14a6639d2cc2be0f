// Waiting for a new session's first words, against a plain TCP peer on loopback.
#include "Linkwire/Router.h"
#include "Platform/Clock.h"

#include "LoopbackListener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

class Greeting : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(listener.Ok());
        port = listener.Port();
    }
    void TearDown() override
    {
        if (server.joinable())
            server.join();
        if (peer >= 0)
            ::close(peer);
    }
    // The peer accepts, waits, then writes each piece after its own pause.
    void Serve(std::vector<std::pair<int, std::string>> pieces)
    {
        server = std::thread([this, pieces] {
            peer = listener.Accept();
            for (const auto& [ms, text] : pieces) {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                if (::write(peer, text.data(), text.size()) < 0)
                    return;
            }
        });
    }
    LoopbackListener listener;
    int peer = -1;
    uint16_t port = 0;
    std::thread server;
};

TEST_F(Greeting, WaitsForALateGreetingAndItsLastPiece)
{
    Serve({{300, "\r\nUser Access Verification\r\n\r\n"}, {40, "Username: "}});
    // ten real ms are one of this clock's: the pause within the greeting is far inside the quiet
    // time, and a busy machine's delays far inside the bounds; the session opens on this clock
    platform::ScopedClock slow(std::make_shared<platform::ScaledClock>(0.1));
    CRouter router;
    ASSERT_EQ(router.Connect("127.0.0.1", port), S_OK);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(router.WaitForOutput(3000, 150), S_OK);
    EXPECT_LT(GetTickCount64() - start, 2000u);
    const ULONGLONG again = GetTickCount64();
    EXPECT_EQ(router.WaitForOutput(3000, 150), S_OK);  // spoken before: at once, no quiet time
    EXPECT_LT(GetTickCount64() - again, 150u);
    router.Disconnect();
}

TEST_F(Greeting, ASilentPeerTimesOut)
{
    Serve({});
    CRouter router;
    ASSERT_EQ(router.Connect("127.0.0.1", port), S_OK);
    EXPECT_EQ(router.WaitForOutput(150, 50), ROUTER_E_TIMEOUT);
    router.Disconnect();
    EXPECT_EQ(router.WaitForOutput(150, 50), ROUTER_E_NOT_CONNECTED);
}

TEST_F(Greeting, APromptFollowedByLateMessagesAnswersOnceTheLineIsQuiet)
{
    // the prompt, then a console message that ends the line without a new prompt
    Serve({{0, "\r\nRouter#"}, {40, "\r\n%LINK-3-UPDOWN: Interface Serial0, changed state to up\r\n"}});
    // a hundred real ms are one of this clock's: the message comes well within the settle time,
    // and a busy machine's delays stay far inside the budget; the session opens on this clock, so
    // what it hears is timed on it however late this thread goes on
    platform::ScopedClock slow(std::make_shared<platform::ScaledClock>(0.01));
    const ULONGLONG start = GetTickCount64();
    CRouter router;
    ASSERT_EQ(router.Connect("127.0.0.1", port), S_OK);
    EXPECT_EQ(router.WaitUntilAnswered(500, 30), S_OK);
    const ULONGLONG spent = GetTickCount64() - start;
    EXPECT_GE(spent, 30u);
    EXPECT_LT(spent, 500u);
    router.Disconnect();
}

} // namespace
