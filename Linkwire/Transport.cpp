#include "Linkwire/Transport.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace linkwire {

namespace {
constexpr int kWriteWaitMs = 5000; // a link that takes no byte for this long has failed
}

Transport::~Transport()
{
    Close();
}

void Transport::Close()
{
    std::lock_guard<std::mutex> lk(m_writeLock);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool Transport::Write(std::string_view text)
{
    return WriteRaw(Encode(text));
}

bool Transport::WriteRaw(std::string_view bytes)
{
    std::lock_guard<std::mutex> lk(m_writeLock);
    if (m_fd < 0 || m_failed)
        return false;
    while (!bytes.empty()) {
        ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK)
            n = ::write(m_fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{m_fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, kWriteWaitMs);
            if ((r > 0 && !(p.revents & (POLLERR | POLLHUP))) || (r < 0 && errno == EINTR))
                continue;
        }
        // A link that refused the bytes or took none within the wait has failed: later writes
        // answer false at once instead of waiting again.
        m_failed = true;
        return false;
    }
    return true;
}

} // namespace linkwire
