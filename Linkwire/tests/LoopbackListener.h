// Sockets on ephemeral loopback ports for the tests that talk to a plain peer, or to none; each
// closes with its object.
#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A socket bound to a loopback port: a datagram one hears and never answers; a stream one that
// does not listen refuses every connection.
class LoopbackPort {
public:
    explicit LoopbackPort(int type = SOCK_STREAM)
    {
        m_fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            return;
        m_port = ntohs(sa.sin_port);
    }
    ~LoopbackPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    // Bound to a port.
    bool Ok() const { return m_port != 0; }
    uint16_t Port() const { return m_port; }
    int Fd() const { return m_fd; }

protected:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// A TCP listener on a loopback port.
class LoopbackListener : public LoopbackPort {
public:
    LoopbackListener()
    {
        if (Ok() && ::listen(m_fd, 1) != 0)
            m_port = 0;
    }

    // The next session's socket (the caller closes it); -1 on failure.
    int Accept() const { return ::accept(m_fd, nullptr, nullptr); }
};
