// A TCP server on loopback for the fuzz targets of clients: it plays fuzzed answers to one client
// at a time, the first at once and each next one when the client has sent something (or has been
// silent for the given time), each written in the given pieces; then it hangs up.
#pragma once

#include "Platform/fuzz/FuzzSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fuzzsupport {

class LoopbackPeer {
public:
    LoopbackPeer()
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
    ~LoopbackPeer() { ::close(m_fd); }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    int Port() const { return m_port; }

    // Serves one connection (none when no client comes within 5 s).
    void Play(const std::vector<std::string>& answers, const std::vector<size_t>& pieces, int patienceMs)
    {
        if (!Readable(m_fd, 5000))
            return;
        const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            return;
        int one = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char sink[4096];
        bool open = true;
        for (size_t i = 0; i < answers.size() && open; ++i) {
            if (i > 0 && Readable(c, patienceMs) && ::read(c, sink, sizeof sink) <= 0)
                break; // the client hung up
            const std::string& a = answers[i];
            for (size_t at = 0, k = 0; at < a.size(); ++k) {
                const size_t n = std::min(a.size() - at, pieces.empty() ? a.size() : pieces[k % pieces.size()]);
                if (::send(c, a.data() + at, n, MSG_NOSIGNAL) <= 0) {
                    open = false;
                    break;
                }
                at += n;
            }
        }
        ::shutdown(c, SHUT_RDWR);
        ::close(c);
    }

private:
    static bool Readable(int fd, int ms)
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

    int m_fd = -1;
    int m_port = 0;
};

} // namespace fuzzsupport
