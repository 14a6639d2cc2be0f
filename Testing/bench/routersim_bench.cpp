// A 500-line configuration sent line by line, each line waiting for its prompt.
#include "Testing/RouterSim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace {

int Connect(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int one = 1;
    // Sends each short line at once; otherwise it could be held back for an acknowledgement and
    // the delay would be measured too.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool WaitFor(int fd, const std::string& needle, std::string& buf)
{
    char tmp[4096];
    while (buf.find(needle) == std::string::npos) {
        ssize_t n = read(fd, tmp, sizeof tmp);
        if (n <= 0) return false;
        buf.append(tmp, static_cast<size_t>(n));
    }
    // Dropping everything up to the match keeps an old prompt from satisfying the next wait; bytes
    // after it stay in buf.
    buf.erase(0, buf.find(needle) + needle.size());
    return true;
}

// One simulator serves all iterations and is built outside the timed loop; connecting, entering
// configuration mode and closing are timed with the 500 lines.
void BM_Config500Lines(benchmark::State& state)
{
    routersim::Profile p;
    p.loginUser.clear();
    p.loginPassword.clear();
    p.enablePassword.clear();
    routersim::Simulator sim(p);
    uint16_t port = sim.StartTelnet();
    for (auto _ : state) {
        int fd = Connect(port);
        std::string buf;
        WaitFor(fd, "Router>", buf);
        std::string l = "enable\r\nconfigure terminal\r\n";
        send(fd, l.data(), l.size(), 0);
        WaitFor(fd, "Router(config)#", buf);
        for (int i = 0; i < 500; ++i) {
            std::string line = i % 5 == 0 ? "interface ethernet 0\r\n"
                               : i % 5 == 1 ? " description line " + std::to_string(i) + "\r\n"
                               : i % 5 == 2 ? "exit\r\n"
                               : "access-list " + std::to_string(100 + i % 50) + " permit ip any host 10.0.0." +
                                     std::to_string(i % 250) + "\r\n";
            send(fd, line.data(), line.size(), 0);
            // Waiting for just "#" accepts the prompt whichever configuration mode the line led
            // to.
            if (!WaitFor(fd, "#", buf)) state.SkipWithError("closed");
        }
        close(fd);
    }
}

} // namespace

BENCHMARK(BM_Config500Lines)->Unit(benchmark::kMillisecond);
