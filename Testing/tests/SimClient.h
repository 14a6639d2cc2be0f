// Plain POSIX clients for the simulator's own tests: telnet over TCP and the console pty.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace simtest {

class Client {
public:
    static Client Telnet(uint16_t port, const std::string& address = "127.0.0.1");
    static Client Console(const std::string& ptyPath);
    Client(Client&& o) noexcept;
    Client& operator=(Client&&) = delete;
    ~Client();

    bool Ok() const { return fd_ >= 0; }
    void Send(const std::string& bytes);             // raw bytes, no escaping
    // Waits that should end soon end by this at the latest (a hang guard, far beyond a busy
    // machine's delays).
    static constexpr int kGuardMs = 60000;
    // Reads until the text (after telnet commands are taken out) ends with or holds needle.
    std::string ReadUntil(const std::string& needle, int timeoutMs = kGuardMs);
    std::string ReadFor(int ms);                     // whatever arrives within ms
    bool WaitClosed(int timeoutMs = kGuardMs);       // true once the peer closed
    std::string Commands() const { return commands_; }   // telnet commands received (IAC ...)
    std::string All() const { return all_; }          // data received so far

private:
    Client(int fd, bool telnet) : fd_(fd), telnet_(telnet) {}
    bool ReadSome(int timeoutMs);                     // false on time-out or close
    int fd_;
    bool telnet_;
    bool closed_ = false;
    std::string all_, commands_;
    std::string pending_;                             // unread part of all_
    int tstate_ = 0;
};

// Waits until done holds, at most Client::kGuardMs; whether it holds.
bool WaitUntil(const std::function<bool()>& done);

} // namespace simtest
