/*
 * Checks the address, moves the calling thread into a new network namespace, then uses one
 * short-lived datagram socket to raise loopback and put the address and mask on an alias of it.
 * The socket has to be opened after the move, because a socket belongs to the namespace it was
 * created in. The first step that fails supplies the returned text and the remaining interface
 * changes are skipped; an empty text means every step succeeded. Nothing is undone on failure, so
 * a thread that got past unshare stays in the new namespace.
 */
#include "Testing/PrivateNetwork.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace routersim {

namespace {

std::string Failure(const std::string& what) { return what + ": " + std::strerror(errno); }

bool WriteFile(const char* path, const std::string& text)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

void SetAddress(ifreq& request, const in_addr& address)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr = address;
    // ifr_addr and ifr_netmask share one union in ifreq, so this fills the request for the address
    // as well as for the mask.
    std::memcpy(&request.ifr_addr, &in, sizeof in);
}

} // namespace

std::string EnterPrivateNetwork(const std::string& address, int prefix)
{
    in_addr local{};
    if (inet_pton(AF_INET, address.c_str(), &local) != 1 || prefix < 1 || prefix > 30)
        return "not an IPv4 address and prefix: " + address + "/" + std::to_string(prefix);
    if (unshare(CLONE_NEWNET) != 0) {
        // Read before the next unshare: inside a new user namespace without a map, getuid and
        // getgid give the overflow id instead of the real one.
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        // Of the three files written next, setgroups must come before gid_map: the kernel refuses
        // an unprivileged process its group map until setgroups is denied.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            return Failure("no network namespace of our own");
        // root of the new user namespace, as which the namespace's loopback may be set up
        if (!WriteFile("/proc/self/setgroups", "deny") ||
            !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return Failure("no identity in the user namespace");
    }
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return Failure("socket");
    std::string why;
    ifreq up{};
    std::strncpy(up.ifr_name, "lo", IFNAMSIZ - 1);
    if (ioctl(s, SIOCGIFFLAGS, &up) != 0)
        why = Failure("loopback flags");
    up.ifr_flags = static_cast<short>(up.ifr_flags | IFF_UP | IFF_RUNNING);
    if (why.empty() && ioctl(s, SIOCSIFFLAGS, &up) != 0)
        why = Failure("loopback up");
    // An address on loopback makes its whole network local: every address of the range can be
    // taken and reached here.
    ifreq alias{};
    std::strncpy(alias.ifr_name, "lo:1", IFNAMSIZ - 1);
    SetAddress(alias, local);
    if (why.empty() && ioctl(s, SIOCSIFADDR, &alias) != 0)
        why = Failure("address on loopback");
    in_addr mask{};
    // Prefix 8 shifts by 24 and gives 255.0.0.0. The check for 1 to 30 keeps the shift between 2
    // and 31; a shift by 32 would be undefined. The mask is set after the address, since setting
    // an address brings a default mask with it.
    mask.s_addr = htonl(~0u << (32 - prefix));
    SetAddress(alias, mask);
    if (why.empty() && ioctl(s, SIOCSIFNETMASK, &alias) != 0)
        why = Failure("mask on loopback");
    close(s);
    return why;
}

} // namespace routersim
