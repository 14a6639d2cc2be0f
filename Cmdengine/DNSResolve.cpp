/*
 * Sends a discovery query over UDP and keeps the outcome in flags and a responder address. Setup
 * has to succeed before Resolve, which records the name and port that were asked for. Wait then
 * polls the socket and passes readable datagrams to OnReceive, which checks them against the
 * recorded values and raises the answered or error flag that ends the wait.
 */
#include "Cmdengine/DNSResolve.h"

#include "Cmdengine/DNSMessage.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/Clock.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

CDNSResolve::CDNSResolve() = default;

CDNSResolve::~CDNSResolve() { Close(); }

// May be called repeatedly. The answered and error flags and the responder address are kept, so a
// result can still be read after closing.
void CDNSResolve::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_bReady = 0;
}

HRESULT CDNSResolve::Setup()
{
    // Closing first keeps a repeated Setup from leaking the earlier descriptor.
    Close();
    m_bError = 0;
    m_bAnswered = 0;
    if (sodium_init() < 0)
        return E_FAIL;
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        return E_FAIL;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    int one = 1;
    // The port in any is zero, so the system picks a free one. Without SO_BROADCAST the system
    // refuses a send to the broadcast address.
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
        ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
        Close();
        return E_FAIL;
    }
    // The identifier is drawn once per Setup, so a late reply to an earlier query for the same
    // name and port still counts after a resend.
    randombytes_buf(&m_id, sizeof m_id);
    m_bReady = 1;
    return S_OK;
}

HRESULT CDNSResolve::Resolve(const char* server, const char* hostName, int port)
{
    if (!m_bReady)
        return E_UNEXPECTED;
    if (!hostName || port < 1 || port > 65535)
        return E_INVALIDARG;
    // Only the answered flag is cleared here. After a socket error Wait returns at once until
    // Setup has run again.
    m_bAnswered = 0;
    std::vector<uint8_t> query;
    if (FAILED(cmdengine::BuildDNSQuery(m_id, hostName, query)))
        return E_INVALIDARG;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (!server || !*server)
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    else if (::inet_pton(AF_INET, server, &to.sin_addr) != 1)
        return E_INVALIDARG;
    m_host = hostName;
    m_port = static_cast<uint16_t>(port);
    // the result is not used: the query is sent again on the next pass
    ::sendto(m_fd, query.data(), query.size(), MSG_DONTROUTE, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return S_OK;
}

void CDNSResolve::OnReceive(int errorCode)
{
    if (errorCode != 0) {
        m_bError = 1;
        return;
    }
    uint8_t datagram[512];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(m_fd, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) {
        // On a non-blocking socket these codes only mean that nothing could be read now, so the
        // wait goes on.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            m_bError = 1;
        return;
    }
    if (len < sizeof from || from.sin_family != AF_INET || ntohs(from.sin_port) != m_port)
        return;
    uint32_t address = 0;
    if (cmdengine::ReadDNSReply(datagram, static_cast<size_t>(n), m_id, m_host, &address) != cmdengine::DNSReply::Address)
        return;
    if (address != from.sin_addr.s_addr)
        return;   // an answer naming another host than its sender
    char text[INET_ADDRSTRLEN] = "";
    if (!::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text))
        return;
    m_strResponder = text;
    m_bAnswered = 1;
}

void CDNSResolve::Wait(DWORD ms, CAsyncObject* request)
{
    if (m_fd < 0)
        return;
    auto clock = platform::CurrentClock();
    const uint64_t deadline = clock->MonotonicMs() + ms;
    // A datagram that OnReceive rejects leaves both flags clear, so stray traffic does not end the
    // wait. With ms at 50 and no traffic, the slices are at most 20, 20 and 10 of clock time.
    while (!m_bAnswered && !m_bError) {
        if (request && request->IsShutdown(0))
            return;
        const uint64_t now = clock->MonotonicMs();
        if (now >= deadline)
            return;
        // the socket is watched for a slice of clock time: an answer ends the wait at once, and
        // the wait itself never moves the clock
        const auto slice = std::chrono::duration_cast<std::chrono::milliseconds>(
            clock->RealTimeFor(std::min<uint64_t>(deadline - now, 20)));
        pollfd p{m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(1, slice.count())));
        if (r < 0 && errno != EINTR) {
            m_bError = 1;
            return;
        }
        // Error bits are tested first: when POLLIN is set as well, the datagram stays unread and
        // the wait ends with the error flag.
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL)))
            OnReceive(1);
        else if (r > 0 && (p.revents & POLLIN))
            OnReceive(0);
    }
}
