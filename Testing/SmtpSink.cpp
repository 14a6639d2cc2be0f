/*
 * Runs the server side of a mail dialogue on one background thread. The constructor binds a
 * loopback socket and starts the accept loop, which takes one connection at a time, plays the
 * dialogue to its end, closes the socket and then counts the session. Within a session, lines come
 * through a buffered reader, and each command is logged before it is answered. Mails, commands,
 * faults, the refusal setting and the session count are shared with the test's thread under one
 * mutex. A byte in the wake pipe ends both the accept loop and a session waiting for input.
 */
#include "Testing/SmtpSink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testpeers {

namespace {

constexpr int kLineTimeoutMs = 10000;

// Line reader over a socket that stops when the wake pipe is written.
class LineReader {
public:
    LineReader(int fd, int wake) : m_fd(fd), m_wake(wake) {}

    // One line without its "\r\n" (a bare "\n" also ends a line; bare is then set). False at end.
    bool ReadLine(std::string& line, bool& bare)
    {
        for (;;) {
            size_t nl = m_buf.find('\n');
            if (nl != std::string::npos) {
                // For "NOOP\r\n" the newline is at 5 and the '\r' at 4, so the line is the first 4
                // characters. The test for nl == 0 comes first because a leading newline has no
                // character before it.
                bare = nl == 0 || m_buf[nl - 1] != '\r';
                line = m_buf.substr(0, bare ? nl : nl - 1);
                m_buf.erase(0, nl + 1);
                return true;
            }
            // When input ends in the middle of a line, the unfinished rest stays in the buffer and
            // is not reported as a line.
            if (!Fill())
                return false;
        }
    }
    bool HasPending(int ms)
    {
        if (!m_buf.empty())
            return true;
        pollfd p{m_fd, POLLIN, 0};
        return poll(&p, 1, ms) > 0;
    }

private:
    bool Fill()
    {
        pollfd p[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        // The time limit covers one wait for bytes, not a whole line: a client that keeps sending
        // pieces starts it anew each time.
        int n = poll(p, 2, kLineTimeoutMs);
        // The wake byte is only looked at, not read, so it stays in the pipe and the poll in Serve
        // sees it too once the session has returned.
        if (n <= 0 || (p[1].revents & POLLIN))
            return false;
        char chunk[4096];
        ssize_t got = recv(m_fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        m_buf.append(chunk, static_cast<size_t>(got));
        return true;
    }

    int m_fd;
    int m_wake;
    std::string m_buf;
};

void SendText(int fd, const std::string& text)
{
    size_t off = 0;
    while (off < text.size()) {
        // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that
        // would end the test program. A send may take only part of the text, so the loop goes on
        // from the offset.
        ssize_t n = send(fd, text.data() + off, text.size() - off, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        off += static_cast<size_t>(n);
    }
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// Text between '<' and '>' after the colon of "MAIL FROM:" / "RCPT TO:".
bool PathOf(const std::string& line, size_t prefix, std::string& out)
{
    size_t lt = line.find('<', prefix);
    size_t gt = line.rfind('>');
    if (lt == std::string::npos || gt == std::string::npos || gt < lt)
        return false;
    out = line.substr(lt + 1, gt - lt - 1);
    return true;
}

// A mailbox as a server takes it: local part, "@", domain, no blanks; or the empty path.
bool IsMailbox(const std::string& path)
{
    // The empty path "<>" is the sender of delivery notices, so it must pass.
    if (path.empty())
        return true;
    const size_t at = path.find('@');
    // There must be text on both sides of the first '@': in "a@" it is at 1 and the size is 2, so
    // at + 1 < size fails.
    return at != std::string::npos && at > 0 && at + 1 < path.size() && path.find_first_of(" \t\"") == std::string::npos;
}

}  // namespace

SmtpSink::SmtpSink()
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0 || pipe2(m_wake, O_CLOEXEC) != 0)
        throw std::runtime_error("SmtpSink: socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in addr is still zero, which lets the system choose a free one; getsockname then
    // reads back which it was.
    socklen_t len = sizeof addr;
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(m_listen, 8) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("SmtpSink: bind");
    m_port = ntohs(addr.sin_port);
    // The thread starts last, when the socket listens and the port is known, so a client can
    // connect as soon as the constructor returns.
    m_thread = std::thread([this] { Serve(); });
}

SmtpSink::~SmtpSink()
{
    char c = 'x';
    if (write(m_wake[1], &c, 1) < 0) {
    }
    if (m_thread.joinable())
        m_thread.join();
    // The descriptors are closed only after the join, since the thread polls them until it ends.
    close(m_listen);
    close(m_wake[0]);
    close(m_wake[1]);
}

void SmtpSink::RefuseAt(Step step, int code)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_refuse = step;
    m_refuseCode = code;
}

std::vector<SmtpMail> SmtpSink::Mails()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_mails;
}

std::vector<std::string> SmtpSink::Commands()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_commands;
}

std::vector<std::string> SmtpSink::Faults()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_faults;
}

bool SmtpSink::WaitForSessions(size_t count, int seconds)
{
    std::unique_lock<std::mutex> lk(m_mutex);
    // The count is the total since construction, not since this call, so sessions that ended
    // earlier satisfy the wait at once.
    return m_cv.wait_for(lk, std::chrono::seconds(seconds), [&] { return m_sessions >= count; });
}

void SmtpSink::Ended()
{
    std::lock_guard<std::mutex> g(m_mutex);
    ++m_sessions;
    m_cv.notify_all();
}

void SmtpSink::Serve()
{
    for (;;) {
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[1].revents & POLLIN)
            return;
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The dialogue runs on the accept thread: a second client stays in the listen queue,
        // without a greeting, until this one is done.
        Session(fd);
        close(fd);
        Ended();
    }
}

void SmtpSink::Session(int fd)
{
    // The refusal is read once per session, so RefuseAt takes effect with the next connection and
    // not in a dialogue already under way.
    Step refuse;
    int code;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        refuse = m_refuse;
        code = m_refuseCode;
    }
    auto fault = [&](const std::string& what) {
        std::lock_guard<std::mutex> g(m_mutex);
        m_faults.push_back(what);
    };
    auto refused = [&](Step step) {
        if (refuse != step)
            return false;
        SendText(fd, std::to_string(code) + " refused\r\n");
        return true;
    };

    LineReader in(fd, m_wake[0]);
    // A client must wait for the greeting before it talks.
    if (in.HasPending(50))
        fault("client talked before the greeting");
    if (refused(Step::Greeting))
        return;
    SendText(fd, "220 sink.test ESMTP ready\r\n");

    SmtpMail mail;
    bool greeted = false, haveFrom = false;
    std::string line;
    bool bare = false;
    while (in.ReadLine(line, bare)) {
        if (bare)
            fault("bare LF in command");
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_commands.push_back(line);
        }
        std::string up = Upper(line);
        // rfind with position 0 tests for a prefix only. The upper-case copy serves to recognise
        // commands; arguments are cut from the line as it was sent.
        if (up.rfind("HELO ", 0) == 0 || up.rfind("EHLO ", 0) == 0) {
            if (refused(Step::Helo))
                continue;
            greeted = true;
            mail.helo = line.substr(5);
            SendText(fd, "250 sink.test\r\n");
        } else if (up.rfind("MAIL FROM:", 0) == 0) {
            // Only recorded as a fault: the dialogue goes on as if the client had greeted.
            if (!greeted)
                fault("MAIL before HELO");
            if (refused(Step::MailFrom))
                continue;
            if (!PathOf(line, 10, mail.from) || !IsMailbox(mail.from)) {
                SendText(fd, "501 bad path\r\n");
                continue;
            }
            haveFrom = true;
            mail.to.clear();
            SendText(fd, "250 OK\r\n");
        } else if (up.rfind("RCPT TO:", 0) == 0) {
            if (!haveFrom) {
                SendText(fd, "503 need MAIL\r\n");
                continue;
            }
            if (refused(Step::RcptTo))
                continue;
            std::string to;
            if (!PathOf(line, 8, to)) {
                SendText(fd, "501 bad path\r\n");
                continue;
            }
            mail.to.push_back(to);
            SendText(fd, "250 OK\r\n");
        } else if (up == "DATA") {
            if (mail.to.empty()) {
                SendText(fd, "503 need RCPT\r\n");
                continue;
            }
            if (refused(Step::Data))
                continue;
            SendText(fd, "354 end with .\r\n");
            bool ended = false;
            while (in.ReadLine(line, bare)) {
                if (bare)
                    fault("bare LF in data");
                if (line == ".") {
                    ended = true;
                    break;
                }
                mail.wire += line + "\r\n";
                // For a received "..a", wire keeps "..a" and data gets ".a". A line that is just
                // "." never gets here, as it ended the loop.
                mail.data += (line.size() > 0 && line[0] == '.' ? line.substr(1) : line) + "\r\n";
            }
            // The connection ended before the final ".", so the partial mail is not stored.
            if (!ended)
                return;
            if (refused(Step::EndOfData)) {
                mail = SmtpMail{};
                haveFrom = false;
                continue;
            }
            {
                // Stored before the reply goes out, so a client that has read "250 queued" finds
                // its mail in Mails().
                std::lock_guard<std::mutex> g(m_mutex);
                m_mails.push_back(mail);
            }
            // The helo text stays, since one greeting covers several mails on the same connection.
            mail.from.clear();
            mail.to.clear();
            mail.wire.clear();
            mail.data.clear();
            haveFrom = false;
            SendText(fd, "250 queued\r\n");
        } else if (up == "QUIT") {
            SendText(fd, "221 bye\r\n");
            return;
        } else if (up == "RSET") {
            haveFrom = false;
            mail.to.clear();
            SendText(fd, "250 OK\r\n");
        } else if (up == "NOOP") {
            SendText(fd, "250 OK\r\n");
        } else {
            SendText(fd, "500 unknown command\r\n");
        }
    }
}

}  // namespace testpeers
