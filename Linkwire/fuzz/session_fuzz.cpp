// A whole session: CRouter connects over telnet to a server on loopback that plays the fuzzed
// bytes (a greeting, then one answer per text sent, then it hangs up). Every send ends with one of
// its documented answers and a reply that fits its buffer.
#include "Linkwire/Router.h"
#include "Platform/Clock.h"
#include "Platform/fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using fuzzsupport::Fail;

// What the wizard sends: log-in answers, commands, inline help, a confirmation, Ctrl-Z.
constexpr const char* kTexts[] = {
    "\r\n", "opsuser\r\n", "Pw0rd-xq\r\n", "enable\r\n", "show version\r\n", "configure terminal\r\n",
    "hostname Edge-9\r\n", "interface Ethernet0\r\n", "show ?", "copy running-config startup-config\r\n\r\n",
    "\x1a", "end\r\nexit\r\n",
};

// Waits at most ms for fd to be readable.
bool Readable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

class LoopbackServer {
public:
    LoopbackServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(m_fd, 4) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            Fail("no loopback server");
        m_port = ntohs(sa.sin_port);
    }
    int Port() const { return m_port; }

    // Plays one connection: the greeting, then each answer after the client has sent something,
    // each written in the given pieces; then hangs up.
    void Play(const std::vector<std::string>& answers, const std::vector<size_t>& pieces)
    {
        if (!Readable(m_fd, 5000))
            return;
        const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            return;
        int one = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char sink[4096];
        for (size_t i = 0; i < answers.size(); ++i) {
            if (i > 0) {
                // The next answer follows what the client typed (its option replies count too).
                if (!Readable(c, 2000) || ::read(c, sink, sizeof sink) <= 0)
                    break;
            }
            const std::string& a = answers[i];
            for (size_t at = 0, k = 0; at < a.size(); ++k) {
                const size_t n = std::min(a.size() - at, pieces.empty() ? a.size() : pieces[k % pieces.size()]);
                if (::send(c, a.data() + at, n, MSG_NOSIGNAL) <= 0)
                    break;
                at += n;
            }
        }
        ::shutdown(c, SHUT_RDWR);
        ::close(c);
    }

private:
    int m_fd = -1;
    int m_port = 0;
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
    static LoopbackServer server;
    // Time-outs pass 100 times faster: an answer without a prompt costs 5 ms of real time.
    static const auto clock = std::make_shared<platform::ScaledClock>(100.0);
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

    std::thread peer([&] { server.Play(answers, pieces); });
    {
        CRouter router;
        router.SetNotifyCallback(OnNotify, 0);
        router.SetTimeout(500, nullptr);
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
    peer.join();
    return 0;
}
