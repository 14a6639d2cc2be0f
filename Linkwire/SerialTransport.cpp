/*
 * Opens a terminal device in raw mode and leaves its descriptor in m_fd for the base class, while
 * Encode and Decode pass bytes unchanged because a console line carries no protocol.
 */
#include "Linkwire/SerialTransport.h"

#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace linkwire {

std::string SerialTransport::DevicePathFor(int index)
{
    if (index < 0 || index > 3)
        return {};
    const std::string name = "TRELLAN_COM" + std::to_string(index + 1);
    // A variable set to an empty string counts as unset: index 1 reads TRELLAN_COM2 and falls back
    // to /dev/ttyS1.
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
    // Marks an unsupported rate; Open refuses it before touching the device.
    default: return 0;
    }
}
} // namespace

HRESULT SerialTransport::Open(const std::string& device, unsigned baud)
{
    const speed_t speed = SpeedFor(baud);
    if (device.empty() || speed == 0)
        return E_INVALIDARG;
    // Non-blocking, so opening does not wait for a carrier, and a full output queue gives EAGAIN,
    // which WriteRaw waits out with poll.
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
    // cfmakeraw clears IXON but not IXOFF, which would let the driver send its own stop bytes.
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
