/*
 * Reads and changes a PC's TCP/IP, DNS and WINS settings directly in the registry, using the
 * stored DHCP lease where no fixed value is set. Most methods follow one path: check the pointers,
 * take the recursive lock, find the registry key of the TCP/IP binding, then read or write text
 * values there. Lease data comes from the first lease key, either as four bytes at a fixed offset
 * or as a list of DHCP options searched by code. The name servers are read once in the
 * constructor, and the destructor carries out a pending restart. Exceptions are turned into E_FAIL
 * or, for the name servers, swallowed.
 */
#include "Localsys/Win95HostPC.h"

#include "Localsys/NetworkLookup.h"
#include "Localsys/NetworkTools.h"
#include "Localsys/TextUtil.h"

#include <cstdio>

namespace {

constexpr const char* kNoAddress = "0.0.0.0";
// Room of the lease values read from the registry.
constexpr unsigned long kOptionInfoSize = 312;
constexpr unsigned long kDhcpInfoSize = 61;
constexpr unsigned long kAddressBytesSize = 16;

std::string Quad(const unsigned char* b)
{
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

// The first DHCP lease key, empty when there is none.
std::string LeaseKey(const CRegistryAccess& registry)
{
    std::vector<std::string> leases;
    registry.SubkeyNames(localsys::kVxDDHCPKey, leases);
    if (leases.empty())
        return {};
    return std::string(localsys::kVxDDHCPKey) + "\\" + leases.front();
}

// Four bytes at offset of a lease value that fits in capacity bytes; false when missing, too long
// or too short.
bool LeaseAddress(const CRegistryAccess& registry, const std::string& lease, const char* value,
                  unsigned long capacity, unsigned long offset, std::string& out)
{
    if (lease.empty())
        return false;
    std::vector<unsigned char> buf(capacity, 0);
    unsigned long size = capacity;
    int found = 0;
    registry.ReadBinary(lease.c_str(), value, buf.data(), &size, &found);
    // Four whole bytes are needed behind the offset: offset 8 takes a value of at least 12 bytes.
    // On failure out keeps its old content, which lets callers try one value after another.
    if (!found || size < offset + 4)
        return false;
    out = Quad(buf.data() + offset);
    return true;
}

// Primary and secondary server of a list: up to the first separator, then the rest up to its
// next separator; without a separator the whole text and an empty secondary.
void SplitServers(const std::string& list, char separator, std::string& primary, std::string& secondary)
{
    // The list "a,b,c" gives a as primary and b as secondary; c is dropped.
    size_t cut = list.find(separator);
    if (cut == std::string::npos) {
        primary = list;
        secondary.clear();
        return;
    }
    primary = list.substr(0, cut);
    std::string rest = list.substr(cut + 1);
    secondary = rest.substr(0, rest.find(separator));
}

bool IsAddress(const char* text)
{
    return text != nullptr && CIPAddress(text).IsValid();
}

}  // namespace

CWin95HostPC::CWin95HostPC()
{
    InitFromSystem();
    ReadNameServers();
}

CWin95HostPC::~CWin95HostPC()
{
    // Called here, while this class's own overrides are still in effect; in the base destructor
    // they no longer would be.
    RebootIfPending();
}

// Walks a list of DHCP options, each a code byte, a length byte and that many data bytes, and
// returns the address at index in the option with the given code. In 1, 4, 255, 255, 255, 0, 3, 4
// and so on, a search for code 3 steps from position 0 to 0 + 2 + 4 = 6 and finds it there. The
// answer is 1 when found; otherwise it is 0 and out is empty.
int CWin95HostPC::GetDHCPOptionAddress(const unsigned char* options, int size, int code, CString& out, int index)
{
    out.Empty();
    if (options == nullptr || size < 1 || index < 0)
        return 0;
    int pos = 0;
    while (options[pos] != code) {
        if (pos + 1 >= size)
            return 0;
        int length = options[pos + 1];
        int next = pos + 2 + length;
        // Keeps pos inside the buffer for the loop's next test. A zero length also ends the
        // search.
        if (length == 0 || next >= size)
            return 0;
        pos = next;
    }
    if (pos + 1 >= size)
        return 0;
    int length = options[pos + 1];
    int start = pos + 2 + 4 * index;
    // The address must lie within both the option and the buffer: index 1 needs an option length
    // of at least 8.
    if (length < 4 * index + 4 || start + 4 > size)
        return 0;
    out = Quad(options + start).c_str();
    return 1;
}

bool CWin95HostPC::ReadOptionInfo(const CRegistryAccess& registry, std::vector<unsigned char>& options)
{
    std::string lease = LeaseKey(registry);
    if (lease.empty())
        return false;
    options.assign(kOptionInfoSize, 0);
    unsigned long size = kOptionInfoSize;
    int found = 0;
    registry.ReadBinary(lease.c_str(), "OptionInfo", options.data(), &size, &found);
    if (!found)
        return false;
    // Cut to the size handed back, so that the option search is bounded by the data read and not
    // by the zero-filled rest.
    options.resize(size);
    return true;
}

// Takes two steps, from the TCP/IP binding to its instance and from there to the class key that
// holds the address values. Callers take an empty result to mean there is nothing to read or
// write.
std::string CWin95HostPC::InstanceClassKey(const CRegistryAccess& registry)
{
    char instance[localsys::kKeySize];
    GetMSTCPEnumKey(registry, instance);
    return localsys::ClassKeyOfInstance(registry, instance);
}

int CWin95HostPC::IsDHCPClient(const CRegistryAccess& registry)
{
    std::string classKey = InstanceClassKey(registry);
    if (classKey.empty())
        return 0;
    return localsys::ReadText(registry, classKey, "IPAddress") == kNoAddress &&
                   localsys::ReadText(registry, classKey, "IPMask") == kNoAddress
               ? 1
               : 0;
}

void CWin95HostPC::ReadNameServers()
{
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        // Without this switch no DNS server is stored, not even one from the lease; the WINS
        // servers below are read either way.
        if (localsys::ReadText(registry, kVxDKey, "EnableDNS") == "1") {
            std::string list = localsys::ReadText(registry, kVxDKey, "NameServer");
            if (!list.empty()) {
                std::string primary, secondary;
                SplitServers(list, ',', primary, secondary);
                SetPrimaryDNS(primary.c_str());
                SetSecondaryDNS(secondary.c_str());
            } else if (IsDHCPClient(registry)) {
                std::vector<unsigned char> options;
                if (ReadOptionInfo(registry, options)) {
                    CString server;
                    int size = static_cast<int>(options.size());
                    // Option 6 of the lease lists the DNS servers, the primary at index 0 and the
                    // secondary at index 1.
                    if (GetDHCPOptionAddress(options.data(), size, 6, server, 0)) {
                        SetPrimaryDNS(server);
                        // The result need not be checked: server is emptied when there is no
                        // second address, so the secondary then becomes empty and not a copy of
                        // the primary.
                        GetDHCPOptionAddress(options.data(), size, 6, server, 1);
                        SetSecondaryDNS(server);
                    }
                }
            }
        }
        ReadWinsServers(registry, kVxDKey);
    } catch (...) {
        // Servers that could not be read stay empty.
    }
}

void CWin95HostPC::ReadWinsServers(const CRegistryAccess& registry, const std::string& key)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // With this node type neither the servers nor the flag for missing WINS are touched.
    if (localsys::ReadText(registry, key, "NodeType") == "1")
        return;
    std::string primary = localsys::ReadText(registry, key, "NameServer1");
    std::string secondary = localsys::ReadText(registry, key, "NameServer2");
    SetPrimaryWINS(primary.c_str());
    SetSecondaryWINS(secondary.c_str());
    // Only when both fixed entries are empty does a DHCP client take its servers from option 44 of
    // the lease.
    if (primary.empty() && secondary.empty() && IsDHCPClient(registry)) {
        std::vector<unsigned char> options;
        if (ReadOptionInfo(registry, options)) {
            CString server;
            int size = static_cast<int>(options.size());
            if (GetDHCPOptionAddress(options.data(), size, 44, server, 0)) {
                // The local texts follow what is stored, so the last test covers the registry and
                // the lease alike.
                primary = static_cast<const char*>(server);
                SetPrimaryWINS(server);
                GetDHCPOptionAddress(options.data(), size, 44, server, 1);
                secondary = static_cast<const char*>(server);
                SetSecondaryWINS(server);
            }
        }
    }
    if (primary.empty() && secondary.empty())
        SetNeedWins(1);
}

HRESULT CWin95HostPC::SetPrimaryDNS(const char* address)
{
    return StorePrimaryDNS(address);
}

HRESULT CWin95HostPC::GetNetworkCardKey(char* out)
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    localsys::CopyText(out, kLongTextSize, "System\\CurrentControlSet\\Services\\Class\\Net\\%s\\Ndi\\Interfaces");
    return S_OK;
}

HRESULT CWin95HostPC::IsStackValid(int* out)
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return StackInstalled(out);
}

HRESULT CWin95HostPC::IsDHCPEnabled(int* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = 0;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        *out = IsDHCPClient(CRegistryAccess(HKEY_LOCAL_MACHINE));
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CWin95HostPC::Reboot(int* done, const char* message)
{
    return RestartWindows(done, message);
}

HRESULT CWin95HostPC::IsNetBIOSIPXInstalled(int* out)
{
    if (out == nullptr)
        return E_POINTER;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        return IsIPXNetBIOSInstalled(CRegistryAccess(HKEY_LOCAL_MACHINE), out);
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CWin95HostPC::CanChangeNetworkSettings(int* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = 1;
    return S_OK;
}

HRESULT CWin95HostPC::DetectLaptop()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    SYSTEM_POWER_STATUS status{};
    // Windows reports 128 for no battery and 255 for an unknown state, so only smaller values mean
    // a laptop: 9, high and charging, gives 1. If the query fails, the earlier value stays.
    if (GetSystemPowerStatus(&status))
        m_bLaptop = status.BatteryFlag < 128 ? 1 : 0;
    return S_OK;
}

HRESULT CWin95HostPC::EnableDHCP()
{
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        if (!localsys::HasSubkey(registry, "Enum\\Network", "MSTCP"))
            return S_OK;
        // Collects the outcome of all steps. A failed one does not stop the rest, but makes the
        // final answer E_FAIL.
        bool ok = true;
        int done = 0;
        std::string classKey = InstanceClassKey(registry);
        if (!classKey.empty()) {
            registry.WriteString(classKey.c_str(), "IPAddress", kNoAddress, &done);
            ok = ok && done;
            registry.WriteString(classKey.c_str(), "IPMask", kNoAddress, &done);
            ok = ok && done;
        }
        for (const char* name : {"NameServer", "NameServer1", "NameServer2"}) {
            registry.WriteString(kVxDKey, name, "", &done);
            ok = ok && done;
        }
        char gatewayKey[localsys::kKeySize];
        GetMSTCPClassKey(registry, gatewayKey);
        if (gatewayKey[0] != '\0')
            ok = localsys::DeleteValueIfPresent(registry, gatewayKey, "DefaultGateway") && ok;
        char vxd[localsys::kKeySize];
        GetVxDMSTCPKey(vxd);
        // The deletion stands before "&& ok" so that it runs even when an earlier step has failed.
        ok = localsys::DeleteValueIfPresent(registry, vxd, "NameServer") && ok;
        return ok ? S_OK : E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CWin95HostPC::InstallStack()
{
    // Stays 0 unless the query sets it, so the setup is started in that case too.
    int installed = 0;
    IsStackInstalled(&installed);
    if (installed)
        return S_OK;
    return localsys::RunNetworkTool(localsys::NetworkTool::TcpipSetup, {}, localsys::kSetupTimeoutMs);
}

HRESULT CWin95HostPC::SetStaticIPAddress(const char* ip, const char* mask)
{
    if (ip == nullptr || mask == nullptr)
        return E_POINTER;
    if (!IsAddress(ip) || !IsAddress(mask))
        return E_INVALIDARG;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        std::string classKey = InstanceClassKey(registry);
        if (classKey.empty())
            return S_OK;
        int doneIP = 0;
        int doneMask = 0;
        registry.WriteString(classKey.c_str(), "IPAddress", ip, &doneIP);
        // The mask is written only after the address went in, and success needs both.
        if (doneIP)
            registry.WriteString(classKey.c_str(), "IPMask", mask, &doneMask);
        return doneIP && doneMask ? S_OK : E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CWin95HostPC::WriteIPAddress(const char* ip, const char* mask)
{
    if (ip == nullptr || mask == nullptr)
        return E_POINTER;
    if (!IsAddress(ip) || !IsAddress(mask))
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // Adds a check that TCP/IP is bound to the network before SetStaticIPAddress does the work;
    // without the binding nothing is written and the answer is S_OK. The nested call takes the
    // lock again, which a recursive mutex allows.
    if (!localsys::HasSubkey(CRegistryAccess(HKEY_LOCAL_MACHINE), "Enum\\Network", "MSTCP"))
        return S_OK;
    return SetStaticIPAddress(ip, mask);
}

HRESULT CWin95HostPC::GetColorDepth(int* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = 0;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        std::vector<std::string> profiles;
        registry.SubkeyNames("Config", profiles);
        // Only the first hardware profile is read. Without a profile the depth stays 0 and the
        // call still succeeds; the text "16" gives 16.
        if (!profiles.empty()) {
            std::string key = "Config\\" + profiles.front() + "\\Display\\Settings";
            *out = static_cast<int>(localsys::ParseLong(localsys::ReadText(registry, key, "BitsPerPixel").c_str()));
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CWin95HostPC::SetDefaultGateway(const char* gateway)
{
    if (gateway == nullptr)
        return E_POINTER;
    if (!IsAddress(gateway))
        return E_INVALIDARG;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        char classKey[localsys::kKeySize];
        GetMSTCPClassKey(registry, classKey);
        // No class key means there is no place for a gateway, which counts as nothing to do and
        // not as a failure.
        if (classKey[0] == '\0')
            return S_OK;
        int done = 0;
        registry.WriteString(classKey, "DefaultGateway", gateway, &done);
        return done ? S_OK : E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CWin95HostPC::ReadDefaultGateway(char* out)
{
    if (out == nullptr)
        return E_POINTER;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        char classKey[localsys::kKeySize];
        GetMSTCPClassKey(registry, classKey);
        std::string gateway;
        if (classKey[0] != '\0')
            gateway = localsys::ReadText(registry, classKey, "DefaultGateway");
        std::vector<unsigned char> options;
        if (IsDHCPClient(registry) && ReadOptionInfo(registry, options)) {
            CString leased;
            GetDHCPOptionAddress(options.data(), static_cast<int>(options.size()), 3, leased, 0);
            gateway = static_cast<const char*>(leased);
        }
        gateway = localsys::AfterLastComma(gateway);
        if (!IsAddress(gateway.c_str()))
            gateway = kNoAddress;
        localsys::CopyText(out, kTextSize, gateway.c_str());
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CWin95HostPC::ReadIPAddress(char* out)
{
    if (out == nullptr)
        return E_POINTER;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        std::string address = kNoAddress;
        if (localsys::HasSubkey(registry, "Enum\\Network", "MSTCP")) {
            std::string classKey = InstanceClassKey(registry);
            if (!classKey.empty())
                address = localsys::ReadText(registry, classKey, "IPAddress");
            if (!IsAddress(address.c_str()))
                address = kNoAddress;
            if (address == kNoAddress) {
                std::string lease = LeaseKey(registry);
                if (!LeaseAddress(registry, lease, "DhcpInfo", kDhcpInfoSize, 4, address))
                    LeaseAddress(registry, lease, "DhcpIPAddress", kAddressBytesSize, 0, address);
            }
            if (!IsAddress(address.c_str()))
                address = kNoAddress;
        }
        localsys::CopyText(out, kTextSize, address.c_str());
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CWin95HostPC::ReadSubnetMask(char* out)
{
    if (out == nullptr)
        return E_POINTER;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        std::string mask;
        if (localsys::HasSubkey(registry, "Enum\\Network", "MSTCP")) {
            std::string classKey = InstanceClassKey(registry);
            if (!classKey.empty())
                mask = localsys::ReadText(registry, classKey, "IPMask");
        }
        if (mask.empty() || mask == kNoAddress) {
            std::string lease = LeaseKey(registry);
            if (!LeaseAddress(registry, lease, "DhcpInfo", kDhcpInfoSize, 8, mask))
                LeaseAddress(registry, lease, "DhcpSubnetMask", kAddressBytesSize, 0, mask);
        }
        localsys::CopyText(out, kTextSize, mask.c_str());
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CWin95HostPC::RenewDHCPLease()
{
    // Release and renew are given without an adapter name.
    return localsys::RenewLease({"/release"}, {"/renew"});
}
