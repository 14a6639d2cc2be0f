/*
 * Fetches one page with a blocking call built on a non-blocking socket. Get connects, sends the
 * request, collects bytes until the server closes, and leaves the parsing to ReadHTTPResponse.
 * Whenever a socket call cannot go on, WaitFor polls in short slices, so that cancellation and the
 * deadline are noticed. One deadline covers all these steps together.
 */
#include "Cmdengine/HTTPSetupClient.h"

#include "Parcelo/AsyncObject.h"
#include "Platform/Clock.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Owns the descriptor, so every early return in Get closes it. It must not be copied, since both
// copies would close the same descriptor.
class Socket {
public:
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
};

// Waits for events on fd until the clock deadline; false on time-out, cancellation or error.
bool WaitFor(int fd, short events, uint64_t deadline, CAsyncObject* request, bool* cancelled)
{
    auto clock = platform::CurrentClock();
    for (;;) {
        // The flag is written only here, so the caller sets it to false beforehand and uses it to
        // tell E_ABORT from E_FAIL.
        if (request && request->IsShutdown(0)) {
            *cancelled = true;
            return false;
        }
        const uint64_t now = clock->MonotonicMs();
        if (now >= deadline)
            return false;
        const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(clock->RealTimeFor(deadline - now));
        pollfd p{fd, events, 0};
        // The upper bound of 20 makes the loop look at the request and the clock again soon. The
        // lower bound of 1 keeps a remainder that rounds down to 0 from turning into a busy loop.
        const int r = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(real.count(), 1, 20)));
        if (r < 0 && errno != EINTR)
            return false;
        // Error and hang-up events count as ready too. The caller's next socket call then reports
        // what happened.
        if (r > 0)
            return true;
    }
}

} // namespace

CHTTPSetupClient::CHTTPSetupClient(std::string address, int port) : m_address(std::move(address)), m_port(port) {}

HRESULT CHTTPSetupClient::Get(const std::string& path, CAsyncObject* request, cmdengine::HTTP_RESPONSE* response)
{
    if (!response)
        return E_POINTER;
    if (path.empty() || path[0] != '/')
        return E_INVALIDARG;
    // The path goes into the request line as it is: a space would end it early and a line break
    // would start a new header line.
    for (char c : path)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return E_INVALIDARG;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(m_port));
    // The port was narrowed to 16 bits above, but a value out of range returns here before the
    // address is used.
    if (m_port < 1 || m_port > 65535 || ::inet_pton(AF_INET, m_address.c_str(), &to.sin_addr) != 1)
        return E_INVALIDARG;

    const uint64_t deadline = platform::CurrentClock()->MonotonicMs() + kTimeoutMs;
    bool cancelled = false;
    Socket s;
    s.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s.fd < 0)
        return E_FAIL;
    if (::connect(s.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (errno != EINPROGRESS)
            return E_FAIL;
        if (!WaitFor(s.fd, POLLOUT, deadline, request, &cancelled))
            return cancelled ? E_ABORT : E_FAIL;
        // Being writable only means that the connection attempt has ended. SO_ERROR tells whether
        // it succeeded.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
            return E_FAIL;
    }

    // HTTP/1.0 with "Connection: close" makes the server's close mark the end of the response,
    // which the reading loop relies on.
    const std::string text = "GET " + path + " HTTP/1.0\r\nHost: " + m_address +
                             "\r\nAccept: text/*\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"
                             "Connection: close\r\n\r\n";
    size_t sent = 0;
    while (sent < text.size()) {
        // The socket may take only part of the text, hence the loop. MSG_NOSIGNAL turns a broken
        // connection into an error code instead of a SIGPIPE.
        const ssize_t n = ::send(s.fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return E_FAIL;
        if (!WaitFor(s.fd, POLLOUT, deadline, request, &cancelled))
            return cancelled ? E_ABORT : E_FAIL;
    }

    std::string raw;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(s.fd, buf, sizeof buf, 0);
        if (n > 0) {
            raw.append(buf, static_cast<size_t>(n));
            // Checked after each piece, so raw exceeds the limit by at most one buffer before the
            // request fails.
            if (raw.size() > cmdengine::kMaxHTTPResponse)
                return E_FAIL;
            continue;
        }
        if (n == 0)
            break;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return E_FAIL;
        if (!WaitFor(s.fd, POLLIN, deadline, request, &cancelled))
            return cancelled ? E_ABORT : E_FAIL;
    }
    return cmdengine::ReadHTTPResponse(raw, response);
}
