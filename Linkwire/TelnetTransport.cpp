/*
 * Connects to a router over TCP and translates between plain text and the telnet byte stream.
 * Outgoing text passes through Encode on its way to WriteRaw. Incoming bytes run through Decode, a
 * state machine that keeps the text and hands option requests to Negotiate, which may answer on
 * the link within the same call. Parser state and option tables live in the object, so they carry
 * over from one read to the next.
 */
#include "Linkwire/TelnetTransport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace linkwire {

HRESULT TelnetTransport::Open(const char* address, int port, DWORD timeoutMs)
{
    if (!address || port <= 0 || port > 65535)
        return E_INVALIDARG;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    // Only a numeric address parses; a host name is refused, not looked up.
    if (::inet_pton(AF_INET, address, &sa.sin_addr) != 1)
        return E_INVALIDARG;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return E_FAIL;
    // Turns off Nagle's delay, so a short typed line does not wait for earlier data to be
    // acknowledged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS) {
            ::close(fd);
            return E_FAIL;
        }
        pollfd p{fd, POLLOUT, 0};
        // 0 and anything above a minute become 60000, which also keeps a huge DWORD from turning
        // into a negative, endless poll time-out.
        const int wait = (timeoutMs == 0 || timeoutMs > 60000) ? 60000 : static_cast<int>(timeoutMs);
        int err = 0;
        socklen_t len = sizeof err;
        // A refused connection also wakes poll, so SO_ERROR has to tell success from failure.
        if (::poll(&p, 1, wait) <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            ::close(fd);
            return E_FAIL;
        }
    }
    m_fd = fd;
    return S_OK;
}

// Doubles IAC so that data is not read as a command. CR LF stays as it is, while "\r" at the end
// of text or before another character becomes CR NUL.
std::string TelnetTransport::Encode(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out.push_back(static_cast<char>(c));
        if (c == IAC)
            out.push_back(static_cast<char>(IAC));
        else if (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
            out.push_back('\0'); // a bare CR goes as CR NUL
    }
    return out;
}

// Answers a request for a supported option only when it changes the recorded state; acknowledging
// repeats could set both ends answering each other forever.
void TelnetTransport::Negotiate(unsigned char verb, unsigned char option)
{
    const bool wanted = option == OPT_ECHO || option == OPT_SGA;
    unsigned char answer = 0;
    switch (verb) {
    case WILL:
        if (wanted && !m_remoteOn[option]) {
            m_remoteOn[option] = true;
            answer = DO;
        } else if (!wanted) {
            answer = DONT;
        }
        break;
    case WONT:
        if (m_remoteOn[option]) {
            m_remoteOn[option] = false;
            answer = DONT;
        }
        break;
    case DO:
        if (option == OPT_SGA && !m_localOn[option]) {
            m_localOn[option] = true;
            answer = WILL;
        } else if (option != OPT_SGA) {
            // Echo is refused here too: it is accepted only as something the router does.
            answer = WONT;
        }
        break;
    case DONT:
        if (m_localOn[option]) {
            m_localOn[option] = false;
            answer = WONT;
        }
        break;
    }
    if (answer) {
        const char reply[3] = {static_cast<char>(IAC), static_cast<char>(answer), static_cast<char>(option)};
        // Goes past Encode, which would double the leading IAC and spoil the command.
        WriteRaw(std::string_view(reply, 3));
    }
}

// A sequence may be split between reads: if one ends after 255, m_state stays Iac, and a next read
// of 251, 1 is still taken as WILL ECHO.
void TelnetTransport::Decode(const char* data, size_t size, std::string& text)
{
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        switch (m_state) {
        case State::Data:
            if (c == IAC) {
                m_state = State::Iac;
            } else {
                text.push_back(static_cast<char>(c));
                if (c == '\r')
                    m_state = State::Cr;
            }
            break;
        // Drops the NUL of CR NUL, but keeps the LF of CR LF.
        case State::Cr:
            m_state = State::Data;
            if (c == IAC)
                m_state = State::Iac;
            else if (c != '\0') {
                text.push_back(static_cast<char>(c));
                if (c == '\r')
                    m_state = State::Cr;
            }
            break;
        case State::Iac:
            if (c == IAC) {
                text.push_back(static_cast<char>(IAC));
                m_state = State::Data;
            } else if (c == WILL || c == WONT || c == DO || c == DONT) {
                m_verb = c;
                m_state = State::Option;
            } else if (c == SB) {
                m_state = State::Sub;
            } else {
                m_state = State::Data; // GA, NOP and the other two-byte commands
            }
            break;
        case State::Option:
            Negotiate(m_verb, c);
            m_state = State::Data;
            break;
        case State::Sub:
            if (c == IAC)
                m_state = State::SubIac;
            break;
        case State::SubIac:
            // Only IAC SE ends a subnegotiation; a doubled IAC inside it returns to skipping.
            m_state = (c == SE) ? State::Data : State::Sub;
            break;
        }
    }
}

} // namespace linkwire
