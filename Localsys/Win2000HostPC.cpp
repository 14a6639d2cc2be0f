/*
 * Changes a PC's address settings by running netsh and then polls the ipconfig report until the
 * change shows. Each setter checks its arguments, takes the lock, looks for the adapter's registry
 * key, runs the tool and hands WaitForReadBack a test for the expected value; without an adapter
 * key it answers S_OK and changes nothing. The report goes through ParseIPConfig, which fills an
 * IPCONFIG_INFO from plain text lines. The name servers are read separately, once, from the
 * registry during construction.
 */
#include "Localsys/Win2000HostPC.h"

#include "Localsys/NetworkLookup.h"
#include "Localsys/NetworkTools.h"
#include "Localsys/TextUtil.h"
#include "Platform/Clock.h"

#include <cstring>
#include <sstream>
#include <vector>

namespace {

constexpr const char* kNoAddress = "0.0.0.0";

bool IsAddress(const char* text)
{
    return text != nullptr && CIPAddress(text).IsValid();
}

// The tail follows the fixed words, so {"dhcp"} becomes "interface ip set address local dhcp".
std::vector<std::string> NetshAddress(std::vector<std::string> tail)
{
    std::vector<std::string> args{"interface", "ip", "set", "address", "local"};
    args.insert(args.end(), tail.begin(), tail.end());
    return args;
}

// The line from its first digit to its end, trailing blanks removed; empty without a digit.
CString ValueFromFirstDigit(const std::string& line)
{
    size_t digit = line.find_first_of("0123456789");
    if (digit == std::string::npos)
        return CString();
    std::string value = line.substr(digit);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.pop_back();
    return CString(value.c_str());
}

// True when text occurs after the line's first ':' (nowhere without a ':').
bool AfterColonHas(const std::string& line, const char* text)
{
    // Searching behind the colon keeps letters of the label from being taken for the value.
    size_t colon = line.find(':');
    return colon != std::string::npos && line.find(text, colon + 1) != std::string::npos;
}

// Entries of a multi-string image, in order.
std::vector<std::string> MultiStringEntries(const unsigned char* data, unsigned long size)
{
    std::vector<std::string> entries;
    std::string current;
    // Each zero byte closes an entry and an empty entry ends the list, so the bytes "a", 0, "b",
    // 0, 0 give a and b. The size bounds the loop, and a last entry without its zero byte is still
    // kept.
    for (unsigned long i = 0; i < size; ++i) {
        if (data[i] == '\0') {
            if (current.empty())
                break;
            entries.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty())
        entries.push_back(current);
    return entries;
}

}  // namespace

CWin2000HostPC::CWin2000HostPC() : CWinNT4HostPC(NoInit{})
{
    // Run from this constructor's body because virtual calls made here already reach this class's
    // overrides; from the base constructor they would not.
    InitFromSystem();
    ReadNameServers();
}

// The NT 4 destructor restarts the PC when a restart is pending.
CWin2000HostPC::~CWin2000HostPC() = default;

void CWin2000HostPC::ReadNameServers()
{
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        std::string service = ServiceName(registry);
        if (service.empty())
            return;
        int dhcp = IsDHCPClient(registry, AdapterKey(registry));
        std::string interfaceKey = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\" + service;
        // A fixed list wins over the one from DHCP, which is looked at only for a DHCP client. The
        // two differ in their separator: commas in the first, blanks in the second.
        std::string list = localsys::ReadText(registry, interfaceKey, "NameServer");
        if (!list.empty())
            StoreDNSServers(list, ',');
        else if (dhcp) {
            list = localsys::ReadText(registry, interfaceKey, "DhcpNameServer");
            if (!list.empty())
                StoreDNSServers(list, ' ');
        }

        std::string netbt = "SYSTEM\\CurrentControlSet\\Services\\NetBT\\Parameters\\Interfaces\\Tcpip_" + service;
        auto storeWins = [&](const char* value) {
            unsigned char data[1024];
            unsigned long size = sizeof data;
            int found = 0;
            registry.ReadBinary(netbt.c_str(), value, data, &size, &found);
            if (!found)
                return;
            // Only entries that exist are stored, so a list with one server leaves the secondary
            // as it was.
            auto entries = MultiStringEntries(data, size);
            if (!entries.empty())
                SetPrimaryWINS(entries[0].c_str());
            if (entries.size() > 1)
                SetSecondaryWINS(entries[1].c_str());
        };
        storeWins("NameServerList");
        char primary[kTextSize];
        char secondary[kTextSize];
        GetPrimaryWINS(primary);
        GetSecondaryWINS(secondary);
        // The stored values are read back to see whether the fixed list gave anything; the DHCP
        // list is a second choice, and the need for WINS is flagged only if both gave nothing.
        if (primary[0] == '\0' && secondary[0] == '\0' && dhcp) {
            storeWins("DhcpNameServerList");
            GetPrimaryWINS(primary);
            GetSecondaryWINS(secondary);
        }
        if (primary[0] == '\0' && secondary[0] == '\0')
            SetNeedWins(1);
    } catch (...) {
        // Servers that could not be read stay empty.
    }
}

void CWin2000HostPC::ParseIPConfig(const char* report, IPCONFIG_INFO* info)
{
    if (info == nullptr)
        return;
    *info = IPCONFIG_INFO{};
    info->nStatus = 1;
    std::istringstream in(report != nullptr ? report : "");
    std::string line;
    bool adapter = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (line.find("Ethernet adapter") != std::string::npos) {
            adapter = true;
            continue;
        }
        // Lines before the first Ethernet adapter heading, such as the host's general settings,
        // are ignored.
        if (!adapter)
            continue;
        if (line.find("Media State") != std::string::npos) {
            // A media state line ends the reading, so the address texts stay empty whichever state
            // it names.
            info->nStatus = AfterColonHas(line, "Cable Disconnected") ? 0 : 1;
            break;
        }
        if (line.find("DHCP Enabled") != std::string::npos) {
            info->nStatus = 1;
            info->bDHCPEnabled = AfterColonHas(line, "No") ? 0 : 1;
        } else if (line.find("IP Address") != std::string::npos) {
            info->strIPAddress = ValueFromFirstDigit(line);
        } else if (line.find("Subnet Mask") != std::string::npos) {
            info->strSubnetMask = ValueFromFirstDigit(line);
        } else if (line.find("Default Gateway") != std::string::npos) {
            info->strDefaultGateway = ValueFromFirstDigit(line);
            // The gateway is the last value wanted; stopping here keeps the lines of further
            // adapters from overwriting the first one's.
            break;
        }
    }
}

HRESULT CWin2000HostPC::ReadIPConfig(IPCONFIG_INFO* info)
{
    if (info == nullptr)
        return S_OK;
    *info = IPCONFIG_INFO{};
    std::string report;
    if (FAILED(localsys::RunNetworkTool(localsys::NetworkTool::Ipconfig, {"-all"}, localsys::kToolTimeoutMs,
                                        &report)))
        return E_FAIL;
    ParseIPConfig(report.c_str(), info);
    return S_OK;
}

HRESULT CWin2000HostPC::WaitForReadBack(const std::function<bool(const IPCONFIG_INFO&)>& done)
{
    // The report is read before the clock is checked, so there is at least one read, and one begun
    // just before the limit still counts. The callers hold m_lock throughout, so other threads
    // that need it may wait for the whole time.
    const ULONGLONG deadline = GetTickCount64() + kReadBackLimitMs;
    for (;;) {
        IPCONFIG_INFO info;
        if (FAILED(ReadIPConfig(&info)))
            return E_FAIL;
        // With the cable out the new value cannot be expected to show, so status 0 ends the wait
        // as a success.
        if (info.nStatus == 0 || done(info))
            return S_OK;
        if (GetTickCount64() >= deadline)
            return E_FAIL;
        Sleep(kReadBackPauseMs);
    }
}

HRESULT CWin2000HostPC::EnableDHCP()
{
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        if (AdapterKey(CRegistryAccess(HKEY_LOCAL_MACHINE)).empty())
            return S_OK;
        // Address first, then DNS; if the first command fails, the second is not run.
        if (FAILED(localsys::RunNetworkTool(localsys::NetworkTool::Netsh, NetshAddress({"dhcp"}),
                                            localsys::kToolTimeoutMs)) ||
            FAILED(localsys::RunNetworkTool(localsys::NetworkTool::Netsh,
                                            {"interface", "ip", "set", "dns", "local", "dhcp"},
                                            localsys::kToolTimeoutMs)))
            return E_FAIL;
        return WaitForReadBack([](const IPCONFIG_INFO& info) { return info.strIPAddress != kNoAddress; });
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CWin2000HostPC::SetStaticIPAddress(const char* ip, const char* mask)
{
    if (ip == nullptr || mask == nullptr)
        return E_POINTER;
    if (!IsAddress(ip) || !IsAddress(mask))
        return E_INVALIDARG;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        std::string adapter = AdapterKey(registry);
        if (adapter.empty())
            return S_OK;
        int dhcp = 0;
        if (FAILED(IsDHCPEnabled(&dhcp)))
            dhcp = 0;
        // netsh sets address, mask and gateway together, so the gateway in use is read first and
        // passed along; otherwise the change would lose it. Its value name depends on whether the
        // PC is a DHCP client now.
        std::string gateway = localsys::ReadText(registry, adapter, dhcp ? "DhcpDefaultGateway" : "DefaultGateway");
        std::vector<std::string> args;
        if (gateway.empty() || gateway == kNoAddress) {
            args = NetshAddress({"static", ip, mask, "none"});
        } else {
            // Text from the registry that is not an address stops the change before netsh is
            // started.
            if (!IsAddress(gateway.c_str()))
                return E_INVALIDARG;
            args = NetshAddress({"static", ip, mask, gateway, "1"});
        }
        if (FAILED(localsys::RunNetworkTool(localsys::NetworkTool::Netsh, args, localsys::kToolTimeoutMs)))
            return E_FAIL;
        CString wanted(ip);
        return WaitForReadBack([&](const IPCONFIG_INFO& info) { return info.strIPAddress == wanted; });
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CWin2000HostPC::SetDefaultGateway(const char* gateway)
{
    if (gateway == nullptr)
        return E_POINTER;
    if (!IsAddress(gateway))
        return E_INVALIDARG;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        int installed = 0;
        StackInstalled(&installed);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        std::string adapter = AdapterKey(registry);
        // Starts at 1 so that an unanswered query counts as DHCP. A gateway is set only on a PC
        // with a fixed address; otherwise the call does nothing and answers S_OK.
        int dhcp = 1;
        if (!installed || adapter.empty() || FAILED(IsDHCPEnabled(&dhcp)) || dhcp != 0)
            return S_OK;
        // The current address and mask must go back into the same netsh command as the new
        // gateway.
        std::string ip = localsys::ReadText(registry, adapter, "IPAddress");
        std::string mask = localsys::ReadText(registry, adapter, "SubnetMask");
        if (!IsAddress(ip.c_str()) || !IsAddress(mask.c_str()))
            return E_INVALIDARG;
        if (FAILED(localsys::RunNetworkTool(localsys::NetworkTool::Netsh,
                                            NetshAddress({"static", ip, mask, gateway, "1"}),
                                            localsys::kToolTimeoutMs)))
            return E_FAIL;
        CString wanted(gateway);
        return WaitForReadBack([&](const IPCONFIG_INFO& info) { return info.strDefaultGateway == wanted; });
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CWin2000HostPC::RenewDHCPLease()
{
    // The asterisk is ipconfig's wildcard for the adapter name, so every adapter is released and
    // renewed.
    return localsys::RenewLease({"/release", "*"}, {"/renew", "*"});
}
