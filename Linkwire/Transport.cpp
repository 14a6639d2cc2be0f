#include "Linkwire/Transport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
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
    if (m_fd < 0)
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
            if (::poll(&p, 1, kWriteWaitMs) <= 0 || (p.revents & (POLLERR | POLLHUP)))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

// ---- telnet ----

HRESULT TelnetTransport::Open(const char* address, int port, DWORD timeoutMs)
{
    if (!address || port <= 0 || port > 65535)
        return E_INVALIDARG;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, address, &sa.sin_addr) != 1)
        return E_INVALIDARG;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return E_FAIL;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS) {
            ::close(fd);
            return E_FAIL;
        }
        pollfd p{fd, POLLOUT, 0};
        const int wait = (timeoutMs == 0 || timeoutMs > 60000) ? 60000 : static_cast<int>(timeoutMs);
        int err = 0;
        socklen_t len = sizeof err;
        if (::poll(&p, 1, wait) <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            ::close(fd);
            return E_FAIL;
        }
    }
    m_fd = fd;
    return S_OK;
}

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
        WriteRaw(std::string_view(reply, 3));
    }
}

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
            m_state = (c == SE) ? State::Data : State::Sub;
            break;
        }
    }
}

// ---- serial ----

std::string SerialTransport::DevicePathFor(int index)
{
    if (index < 0 || index > 3)
        return {};
    const std::string name = "TRELLAN_COM" + std::to_string(index + 1);
    if (const char* v = std::getenv(name.c_str()); v && *v)
        return v;
    return "/dev/ttyS" + std::to_string(index);
}

namespace {
speed_t SpeedFor(unsigned baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
    }
}
} // namespace

HRESULT SerialTransport::Open(const std::string& device, unsigned baud)
{
    const speed_t speed = SpeedFor(baud);
    if (device.empty() || speed == 0)
        return E_INVALIDARG;
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return E_FAIL;
    termios tio{};
    if (!::isatty(fd) || ::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return E_FAIL;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        return E_FAIL;
    }
    ::tcflush(fd, TCIOFLUSH);
    m_fd = fd;
    return S_OK;
}

std::string SerialTransport::Encode(std::string_view text)
{
    return std::string(text);
}

void SerialTransport::Decode(const char* data, size_t size, std::string& text)
{
    text.append(data, size);
}

} // namespace linkwire
