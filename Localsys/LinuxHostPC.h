// Host object of a Linux PC. Addresses, masks and routes are read from the kernel (interface
// addresses, the IPv4 route table); whether the address is leased and every change go through
// NetworkManager's command-line client ("nmcli", argument vector, no shell). Where NetworkManager
// does not answer for the adapter, the address is leased when the kernel holds it as dynamic.
// When NetworkManager is absent or refuses a change, nothing is changed and the change the user
// has to make by hand is kept for the page to show.
//
// The PC's DNS and WINS servers are read when first asked for, from NetworkManager, else from the
// resolver's configuration. The PC itself is never restarted: its network changes take effect
// through NetworkManager.
//
// Setting: "nmcli" is TRELLAN_NMCLI (an absolute path) or "/usr/bin/nmcli".
#pragma once

#include "Localsys/HostPC.h"
#include "Platform/CString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace localsys {

// One IPv4 address of a network interface.
struct LinuxInterface {
    std::string name;
    std::string address;  // dotted quad
    std::string mask;     // dotted quad
    bool up = false;
    bool loopback = false;
    bool dynamic = false;  // leased (the kernel holds it for a lifetime), not set for good
};

// One IPv4 address of the kernel's address list as netlink reports it.
struct LinuxAddressFlags {
    std::string label;    // the interface's name for the address
    std::string address;  // dotted quad
    bool dynamic = false;
};

// One row of the kernel's IPv4 route table (addresses in host order).
struct LinuxRoute {
    std::string device;
    uint32_t destination = 0;
    uint32_t gateway = 0;
    uint32_t mask = 0;
    unsigned flags = 0;
    unsigned metric = 0;
};

// Where the kernel's view comes from: the real kernel, or a fixed one in tests.
class LinuxNetSource {
public:
    virtual ~LinuxNetSource() = default;
    virtual std::vector<LinuxInterface> Interfaces() = 0;
    // The text of the route table in the form of /proc/net/route.
    virtual std::string RouteTable() = 0;
    // The resolver's configuration in the form of /etc/resolv.conf (none unless a source has one).
    virtual std::string ResolverConfig() { return {}; }
};

// getifaddrs with the addresses' lifetimes from netlink, /proc/net/route, and /etc/resolv.conf followed by the upstream servers of a local
// resolver (/run/systemd/resolve/resolv.conf), each read up to kMaxResolverConfig bytes.
class KernelNetSource : public LinuxNetSource {
public:
    static constexpr size_t kMaxResolverConfig = 64 * 1024;
    std::vector<LinuxInterface> Interfaces() override;
    std::string RouteTable() override;
    std::string ResolverConfig() override;
};

// The name servers a PC uses, IPv4 dotted quads in the order the system lists them.
struct LinuxNameServers {
    std::vector<std::string> dns;
    std::vector<std::string> wins;
};

// The source in use (the kernel unless a test set another); answers the previous one.
LinuxNetSource& GetLinuxNetSource();
LinuxNetSource* SetLinuxNetSource(LinuxNetSource* source);

// The IPv4 addresses of a netlink RTM_GETADDR dump (its messages one after the other); a message
// cut short or malformed ends the list.
std::vector<LinuxAddressFlags> ParseAddressDump(const std::string& bytes);
// Rows of a /proc/net/route text; malformed rows are skipped.
std::vector<LinuxRoute> ParseRouteTable(const std::string& text);
// The fields of one line of nmcli's terse output ("\:" and "\\" unescaped).
std::vector<std::string> SplitTerseLine(const std::string& line);
// A name the kernel could give an interface (1 to 15 of [A-Za-z0-9_.-], not starting with '-').
bool IsInterfaceName(const std::string& name);
// A connection UUID as nmcli prints it (hex digits and dashes, 36 characters).
bool IsConnectionUuid(const std::string& uuid);
// Prefix length of a contiguous mask; -1 when the mask is not a valid contiguous one.
int MaskPrefixLength(const char* mask);
// The name servers in nmcli's terse "device show" output for IP4.DNS and DHCP4: DNS from the
// "IP4.DNS[n]" lines, WINS from the DHCP option "netbios_name_servers". Anything but a usable
// IPv4 address (not 0.0.0.0, loopback or broadcast) is left out; at most kMaxNameServers each.
LinuxNameServers ParseNmcliNameServers(const std::string& text);
// The DNS servers of a resolver configuration's "nameserver" lines, with the same rules.
std::vector<std::string> ParseResolverConfig(const std::string& text);
inline constexpr size_t kMaxNameServers = 8;

}  // namespace localsys

// A change of the PC's network that could not be made and that the user has to make by hand.
struct LINUX_MANUAL_CHANGE {
    enum Kind { NONE = 0, STATIC_ADDRESS, DHCP, GATEWAY, RENEW_LEASE, RESTART_NETWORK };
    Kind kind = NONE;
    CString strDevice;      // the interface, empty when none was found
    CString strIPAddress;   // STATIC_ADDRESS
    CString strSubnetMask;  // STATIC_ADDRESS
    CString strGateway;     // STATIC_ADDRESS (may be empty) and GATEWAY
};

class CLinuxHostPC : public CHostPC {
public:
    static constexpr const char* kDefaultNmcli = "/usr/bin/nmcli";
    static constexpr DWORD kNmcliTimeoutMs = 30000;

    CLinuxHostPC();
    ~CLinuxHostPC() override;

    HRESULT SetPrimaryDNS(const char* address) override;
    HRESULT GetNetworkCardKey(char* out) override;
    HRESULT IsStackValid(int* out) override;
    HRESULT IsDHCPEnabled(int* out) override;
    // A Linux PC is never restarted: *done 0, S_FALSE.
    HRESULT Reboot(int* done, const char* message) override;
    HRESULT IsNetBIOSIPXInstalled(int* out) override;
    HRESULT CanChangeNetworkSettings(int* out) override;
    HRESULT DetectLaptop() override;
    // The changes below go through NetworkManager; one it cannot make (no adapter in use among
    // them) answers E_FAIL and is left to the user (GetManualChange).
    HRESULT EnableDHCP() override;
    HRESULT InstallStack() override;
    HRESULT SetStaticIPAddress(const char* ip, const char* mask) override;
    HRESULT WriteIPAddress(const char* ip, const char* mask) override;
    HRESULT GetColorDepth(int* out) override;
    HRESULT SetDefaultGateway(const char* gateway) override;
    HRESULT ReadDefaultGateway(char* out) override;
    HRESULT ReadIPAddress(char* out) override;
    HRESULT ReadSubnetMask(char* out) override;
    HRESULT RenewDHCPLease() override;

    // Takes the PC's network connection down and up again ("restarting the IP stack").
    HRESULT RestartNetwork();
    // The interface the PC reaches its network through, empty when there is none.
    std::string AdapterName();
    // The change that last failed (kind NONE after a change that succeeded).
    HRESULT GetManualChange(LINUX_MANUAL_CHANGE* out);
    // The change as a sentence for the user.
    static CString DescribeManualChange(const LINUX_MANUAL_CHANGE& change);
    // The path of nmcli (absolute, from the setting or the default).
    static std::string NmcliPath();
    // The PC's name servers as the system has them: NetworkManager's for the adapter, else the
    // resolver's configuration (DNS only).
    localsys::LinuxNameServers ReadNameServers();

protected:
    // Reads the name servers the first time they are asked for, unless they were set already.
    void ReadNameServersOnDemand() override;

private:
    struct Adapter {
        std::string name;
        std::string address;
        std::string mask;
        bool dynamic = false;
    };
    Adapter FindAdapter();
    std::string DefaultGatewayOf(const std::string& device);
    // Runs nmcli with args; false when it could not run or exited with an error.
    bool Nmcli(const std::vector<std::string>& args, std::string* out = nullptr);
    // UUID of the connection active on device, empty when NetworkManager does not manage it.
    std::string ConnectionOf(const std::string& device);
    // Sets the connection's properties and activates it unless store is set; records the
    // manual change on failure.
    HRESULT ModifyConnection(const LINUX_MANUAL_CHANGE& change, const std::vector<std::string>& properties,
                             bool activate);
    void SetManualChange(const LINUX_MANUAL_CHANGE& change);

    LINUX_MANUAL_CHANGE m_manual;
};
