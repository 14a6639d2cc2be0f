/*
 * Connects to the simulator over TCP or its pseudo-terminal and lets a test wait for what it
 * answers. Reading goes through ReadSome, which sorts telnet commands from text and appends the
 * text to both the full record and the unread part. The waiting calls loop on it against a
 * steady-clock deadline and take their result from the unread part, so text handed out once is not
 * seen by the next call.
 */
#include "SimClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace simtest {

// A refused connection leaves fd_ at -1, which Ok reports; there is no exception.
Client Client::Telnet(uint16_t port, const std::string& address)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        fd = -1;
    }
    return Client(fd, true);
}

// Raw mode keeps the terminal layer from echoing or translating line ends, so the test sees the
// simulator's own bytes. O_NOCTTY stops the pty from becoming the test's controlling terminal.
Client Client::Console(const std::string& path)
{
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    return Client(fd, false);
}

Client::Client(Client&& o) noexcept
    : fd_(o.fd_), telnet_(o.telnet_), closed_(o.closed_), all_(std::move(o.all_)),
      commands_(std::move(o.commands_)), pending_(std::move(o.pending_)), tstate_(o.tstate_)
{
    // The descriptor has one owner; without this the moved-from object's destructor would close it
    // under the new one.
    o.fd_ = -1;
}

Client::~Client()
{
    if (fd_ >= 0) close(fd_);
}

// Loops because one call may take only part of the bytes. MSG_NOSIGNAL turns a closed peer into an
// error return instead of a SIGPIPE that would end the test program.
void Client::Send(const std::string& bytes)
{
    size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        ssize_t n = telnet_ ? send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                            : write(fd_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

bool Client::ReadSome(int timeoutMs)
{
    if (fd_ < 0 || closed_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) {
        // An interrupted read is no close, so the caller is told to go on.
        if (n < 0 && errno == EINTR) return true;
        closed_ = true;
        return false;
    }
    for (ssize_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(buf[i]);
        if (!telnet_) {
            all_ += static_cast<char>(c);
            pending_ += static_cast<char>(c);
            continue;
        }
        // 0 data, 1 after IAC, 2 option byte, 3 in subnegotiation, 4 IAC in subnegotiation
        switch (tstate_) {
        // tstate_ outlives the call because a command may be split between two reads. 255 251 1
        // puts three bytes into commands_ and none into the text; 255 255 yields one data byte
        // 255.
        case 0:
            if (c == 255) tstate_ = 1;
            else {
                all_ += static_cast<char>(c);
                pending_ += static_cast<char>(c);
            }
            break;
        case 1:
            if (c == 255) {
                all_ += static_cast<char>(c);
                pending_ += static_cast<char>(c);
                tstate_ = 0;
            } else {
                commands_ += static_cast<char>(255);
                commands_ += static_cast<char>(c);
                tstate_ = c >= 251 ? 2 : c == 250 ? 3 : 0;
            }
            break;
        case 2:
            commands_ += static_cast<char>(c);
            tstate_ = 0;
            break;
        case 3:
            if (c == 255) tstate_ = 4;
            break;
        default:
            // Only 255 240 ends a subnegotiation; after another byte the skipping goes on.
            tstate_ = c == 240 ? 0 : 3;
            break;
        }
    }
    return true;
}

// Looks at unread text before it waits, and leaves what follows needle for the next call. On a
// close or time-out it answers with a message quoting the unread text, which it then drops.
std::string Client::ReadUntil(const std::string& needle, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        size_t at = pending_.find(needle);
        if (at != std::string::npos) {
            std::string r = pending_.substr(0, at + needle.size());
            pending_.erase(0, at + needle.size());
            return r;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !ReadSome(static_cast<int>(left))) {
            if (closed_ || left <= 0) {
                std::string r = "<no \"" + needle + "\" in: " + pending_ + ">";
                pending_.clear();
                return r;
            }
        }
    }
}

std::string Client::ReadFor(int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0 || (!ReadSome(static_cast<int>(left)) && closed_)) break;
    }
    std::string r;
    r.swap(pending_);
    return r;
}

bool Client::WaitClosed(int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!closed_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        // A close shows only by reading, so arriving text is read too and stays unread for later
        // calls.
        ReadSome(static_cast<int>(left));
    }
    return true;
}

bool WaitUntil(const std::function<bool()>& done)
{
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(Client::kGuardMs);
    while (!done() && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Asks once more after the guard, so a condition that came true during the last nap still
    // counts; done must bear repeated calls.
    return done();
}

} // namespace simtest
