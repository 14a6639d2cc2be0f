// A whole session: CRouter connects over telnet to a server on loopback that plays the fuzzed
// bytes (a greeting, then one answer per text sent, then it hangs up). Every send ends with one of
// its documented answers and a reply that fits its buffer.
#include "Linkwire/Router.h"
#include "Platform/Clock.h"
#include "Platform/fuzz/FuzzSupport.h"
#include "Platform/fuzz/LoopbackPeer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using fuzzsupport::Fail;

// What the wizard sends: log-in answers, commands, inline help, a confirmation, Ctrl-Z.
constexpr const char* kTexts[] = {
    "\r\n", "opsuser\r\n", "Pw0rd-xq\r\n", "enable\r\n", "show version\r\n", "configure terminal\r\n",
    "hostname Edge-9\r\n", "interface Ethernet0\r\n", "show ?", "copy running-config startup-config\r\n\r\n",
    "\x1a", "end\r\nexit\r\n",
};

std::atomic<int> g_linkLost{0};

void OnNotify(DWORD code, DWORD_PTR)
{
    if (code == ROUTER_NOTIFY_LINK_LOST)
        ++g_linkLost;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzsupport::LoopbackPeer server;
    // Time passes only when the router and the server both wait: the server then moves the clock
    // past the router's time-out. An answer without a prompt costs no real wait, and one with a
    // prompt is always seen, however slowly the threads start.
    constexpr DWORD kTimeoutMs = 500;
    const auto clock = std::make_shared<platform::ManualClock>();
    platform::ScopedClock useClock(clock);

    FuzzedDataProvider in(data, size);
    const size_t sends = in.ConsumeIntegralInRange<size_t>(1, 4);
    std::vector<const char*> texts;
    for (size_t i = 0; i < sends; ++i)
        texts.push_back(kTexts[in.ConsumeIntegralInRange<size_t>(0, std::size(kTexts) - 1)]);
    std::vector<size_t> pieces;
    for (size_t n = in.ConsumeIntegralInRange<size_t>(0, 6); n > 0; --n)
        pieces.push_back(in.ConsumeIntegralInRange<size_t>(1, 32));
    const DWORD replySize = in.ConsumeIntegralInRange<DWORD>(0, 400);
    const bool transcript = in.ConsumeBool();
    std::vector<std::string> answers;
    for (size_t i = 0; i < sends; ++i)
        answers.push_back(in.ConsumeRandomLengthString(512));
    answers.push_back(in.ConsumeRemainingBytesAsString());

    server.Start([&] {
        server.Play(answers, pieces, 2000, [&] {
            clock->Advance(kTimeoutMs);
            return true;
        });
    });
    {
        CRouter router;
        router.SetNotifyCallback(OnNotify, 0);
        router.SetTimeout(kTimeoutMs, nullptr);
        if (transcript)
            router.UseDebugFile((fuzzsupport::Scratch() + "/sent.log").c_str(),
                                (fuzzsupport::Scratch() + "/received.log").c_str());
        if (SUCCEEDED(router.Connect("127.0.0.1", server.Port()))) {
            for (const char* text : texts) {
                std::vector<char> reply(replySize);
                const HRESULT hr = router.Send(text, reply.empty() ? nullptr : reply.data(), replySize);
                if (hr != S_OK && hr != ROUTER_E_TIMEOUT && hr != ROUTER_E_NOT_CONNECTED)
                    Fail("a send answered outside its documented answers");
                if (replySize > 0 && std::memchr(reply.data(), '\0', reply.size()) == nullptr)
                    Fail("a reply not ended within its buffer");
                if (hr == ROUTER_E_NOT_CONNECTED)
                    break;
            }
        }
        router.Disconnect();
    }
    server.Finish();
    return 0;
}
