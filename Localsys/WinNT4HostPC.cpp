/*
 * Reads and writes the TCP/IP settings of a Windows NT 4 PC in the registry. Construction loads
 * the DNS and WINS servers into the base object, while address, mask and gateway are fetched from
 * the registry when asked for. Their readers take the lock, find the adapter's key and let its
 * EnableDHCP value choose between the Dhcp-prefixed names and the fixed ones; WriteIPAddress and
 * SetDefaultGateway choose the same way, so they write the value that is read back. Without an
 * adapter these methods return S_OK and write nothing, and an exception becomes E_FAIL.
 */
#include "Localsys/WinNT4HostPC.h"

#include "Localsys/NetworkLookup.h"
#include "Localsys/NetworkTools.h"
#include "Localsys/ServiceControl.h"
#include "Localsys/TextUtil.h"

namespace {

constexpr const char* kNoAddress = "0.0.0.0";

// Null is rejected before a CIPAddress is built from the text.
bool IsAddress(const char* text)
{
    return text != nullptr && CIPAddress(text).IsValid();
}

std::string ControlSetKey(const CRegistryAccess& registry)
{
    char key[localsys::kKeySize];
    GetDefaultControlSetTcpipKey(registry, key);
    return key;
}

// The address-value names of a DHCP client or of a fixed address.
const char* AddressName(int dhcp) { return dhcp ? "DhcpIPAddress" : "IPAddress"; }
const char* MaskName(int dhcp) { return dhcp ? "DhcpSubnetMask" : "SubnetMask"; }
const char* GatewayName(int dhcp) { return dhcp ? "DhcpDefaultGateway" : "DefaultGateway"; }

}  // namespace

// ReadNameServers stores through the virtual SetPrimaryDNS. During construction that call reaches
// this class's version, even when the object belongs to a derived class.
CWinNT4HostPC::CWinNT4HostPC()
{
    InitFromSystem();
    ReadNameServers();
}

CWinNT4HostPC::~CWinNT4HostPC()
{
    // Called here, while this class's overrides are still in place; from the base destructor,
    // virtual calls would no longer reach them.
    RebootIfPending();
}

std::string CWinNT4HostPC::AdapterKey(const CRegistryAccess& registry)
{
    char key[localsys::kKeySize];
    GetAdapterTcpipKey(registry, key);
    return key;
}

std::string CWinNT4HostPC::ServiceName(const CRegistryAccess& registry)
{
    char service[localsys::kServiceNameSize];
    GetAdapterServiceName(registry, service);
    return service;
}

// An empty key counts as a fixed address, so callers that must tell "no adapter" apart test the
// key themselves.
int CWinNT4HostPC::IsDHCPClient(const CRegistryAccess& registry, const std::string& adapterKey)
{
    if (adapterKey.empty())
        return 0;
    return localsys::ReadNumber(registry, adapterKey, "EnableDHCP") != 0 ? 1 : 0;
}

void CWinNT4HostPC::StoreDNSServers(const std::string& list, char separator)
{
    size_t cut = list.find(separator);
    if (cut == std::string::npos) {
        SetPrimaryDNS(list.c_str());
        // A list with one server clears the secondary, so none remains from an earlier list.
        SetSecondaryDNS("");
        return;
    }
    std::string rest = list.substr(cut + 1);
    SetPrimaryDNS(list.substr(0, cut).c_str());
    // With just two servers find returns npos, and substr then takes the whole rest.
    SetSecondaryDNS(rest.substr(0, rest.find(separator)).c_str());
}

void CWinNT4HostPC::ReadNameServers()
{
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        std::string adapter = AdapterKey(registry);
        int dhcp = IsDHCPClient(registry, adapter);
        char params[localsys::kKeySize];
        GetTcpipParametersKey(params);
        std::string list = localsys::ReadText(registry, params, "NameServer");
        // A list entered by hand wins; the lease's list is consulted only for a DHCP client that
        // has none.
        if (list.empty() && dhcp)
            list = localsys::ReadText(registry, params, "DhcpNameServer");
        // When no list is found, the DNS servers already held by the object are left as they are.
        if (!list.empty())
            StoreDNSServers(list, ' ');

        std::string service = ServiceName(registry);
        // Without an adapter service there is no NetBT key to look in, so the WINS servers and the
        // need-WINS flag stay untouched.
        if (service.empty())
            return;
        std::string netbt = "SYSTEM\\CurrentControlSet\\Services\\NetBT\\Adapters\\" + service;
        std::string primary = localsys::ReadText(registry, netbt, "NameServer");
        std::string secondary = localsys::ReadText(registry, netbt, "NameServerBackup");
        // Both names must be empty before the lease's servers are used. One manual server, even if
        // it is just the backup, keeps the pair from being mixed with DHCP values.
        if (primary.empty() && secondary.empty() && dhcp) {
            primary = localsys::ReadText(registry, netbt, "DhcpNameServer");
            secondary = localsys::ReadText(registry, netbt, "DhcpNameServerBackup");
        }
        SetPrimaryWINS(primary.c_str());
        SetSecondaryWINS(secondary.c_str());
        if (primary.empty() && secondary.empty())
            SetNeedWins(1);
    } catch (...) {
        // Servers that could not be read stay empty.
    }
}

HRESULT CWinNT4HostPC::SetPrimaryDNS(const char* address)
{
    return StorePrimaryDNS(address);
}

// Returns a template, not a finished key: the "%s" is left in the text for the caller to fill in.
// The buffer must hold kLongTextSize characters.
HRESULT CWinNT4HostPC::GetNetworkCardKey(char* out)
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    localsys::CopyText(out, kLongTextSize, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards\\%s");
    return S_OK;
}

// Judges the stack by its result: it is valid when the PC has an address other than 0.0.0.0. A
// failed lookup gives E_FAIL with out already set to 0.
HRESULT CWinNT4HostPC::IsStackValid(int* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = 0;
    CIPAddress address;
    if (FAILED(GetIPAddress(&address)))
        return E_FAIL;
    // An empty address is no address either.
    *out = !address.GetText().IsEmpty() && address.GetText() != kNoAddress ? 1 : 0;
    return S_OK;
}

HRESULT CWinNT4HostPC::IsDHCPEnabled(int* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = 0;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        *out = IsDHCPClient(registry, AdapterKey(registry));
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CWinNT4HostPC::Reboot(int* done, const char* message)
{
    if (done == nullptr)
        return E_POINTER;
    // Only done tells whether the restart was started.
    RestartWindows(done, message);
    return S_OK;
}

// Reports 1 without looking at the PC.
HRESULT CWinNT4HostPC::IsNetBIOSIPXInstalled(int* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = 1;
    return S_OK;
}

// Tests for write access by trying it: a "Temp" value is written under the network cards key and
// deleted again. The answer is 1 only when both steps succeed. A refused write is a normal answer,
// S_OK with 0, not an error.
HRESULT CWinNT4HostPC::CanChangeNetworkSettings(int* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = 0;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        int written = 0;
        registry.WriteString(localsys::kNetworkCardsKey, "Temp", "temp", &written);
        if (!written)
            return S_OK;
        int deleted = 0;
        registry.DeleteValue(localsys::kNetworkCardsKey, "Temp", &deleted);
        *out = deleted ? 1 : 0;
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

// No detection takes place; a PC of this family is recorded as not being a laptop.
HRESULT CWinNT4HostPC::DetectLaptop()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_bLaptop = 0;
    return S_OK;
}

// Turns DHCP on, then removes the fixed settings that would compete with the lease. A failed step
// does not stop the later ones; it only makes the final result E_FAIL, so the registry may then be
// partly changed.
HRESULT CWinNT4HostPC::EnableDHCP()
{
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        CServiceControl service("DHCP");
        std::string adapter = AdapterKey(registry);
        if (adapter.empty())
            return S_OK;
        bool ok = true;
        int done = 0;
        registry.WriteDWORD(adapter.c_str(), "EnableDHCP", 1, &done);
        ok = ok && done;
        // The call stands left of "&& ok" so that it still runs after an earlier failure; the
        // other way round, short-circuiting would skip it.
        ok = SUCCEEDED(WriteIPAddressValue(registry, adapter.c_str(), "IPAddress", kNoAddress)) && ok;
        ok = SUCCEEDED(WriteIPAddressValue(registry, adapter.c_str(), "SubnetMask", kNoAddress)) && ok;
        std::string copy = ControlSetKey(registry);
        ok = SUCCEEDED(WriteIPAddressValue(registry, copy.c_str(), "IPAddress", kNoAddress)) && ok;
        ok = SUCCEEDED(WriteIPAddressValue(registry, copy.c_str(), "SubnetMask", kNoAddress)) && ok;
        ok = localsys::DeleteValueIfPresent(registry, copy.c_str(), "DefaultGateway") && ok;
        char params[localsys::kKeySize];
        GetTcpipParametersKey(params);
        // With "NameServer" gone, ReadNameServers falls back to the "DhcpNameServer" list.
        ok = localsys::DeleteValueIfPresent(registry, params, "NameServer") && ok;
        // A service that cannot be opened is passed over and does not count as a failure.
        if (service.IsOpen())
            ok = service.StartOnDemand() && ok;
        return ok ? S_OK : E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CWinNT4HostPC::InstallStack()
{
    return E_FAIL;
}

// Both texts are checked before the registry is touched, so a bad mask cannot leave a new address
// behind.
HRESULT CWinNT4HostPC::SetStaticIPAddress(const char* ip, const char* mask)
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
        int done = 0;
        // DHCP is switched off first, because this flag makes the readers use the fixed names. If
        // that fails, the addresses are not written.
        registry.WriteDWORD(adapter.c_str(), "EnableDHCP", 0, &done);
        if (!done)
            return E_FAIL;
        if (FAILED(WriteIPAddressValue(registry, adapter.c_str(), "IPAddress", ip)) ||
            FAILED(WriteIPAddressValue(registry, adapter.c_str(), "SubnetMask", mask)))
            return E_FAIL;
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

// Keeps the current mode, unlike SetStaticIPAddress: a DHCP client gets "DhcpIPAddress" and
// "DhcpSubnetMask", any other "IPAddress" and "SubnetMask".
HRESULT CWinNT4HostPC::WriteIPAddress(const char* ip, const char* mask)
{
    if (ip == nullptr || mask == nullptr)
        return E_POINTER;
    if (!IsAddress(ip) || !IsAddress(mask))
        return E_INVALIDARG;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        int present = 0;
        IsTcpipServicePresent(registry, &present);
        std::string adapter = AdapterKey(registry);
        if (!present || adapter.empty())
            return S_OK;
        int dhcp = IsDHCPClient(registry, adapter);
        // The mode comes from the adapter's key alone and applies to both keys. The second one
        // matters to ReadSubnetMask, which takes the mask from there. The first failure ends the
        // loop, and values written before it stay.
        for (const std::string& key : {adapter, ControlSetKey(registry)}) {
            if (FAILED(WriteIPAddressValue(registry, key.c_str(), AddressName(dhcp), ip)) ||
                FAILED(WriteIPAddressValue(registry, key.c_str(), MaskName(dhcp), mask)))
                return E_FAIL;
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

// Not supported here: out is set to 0 and the call fails.
HRESULT CWinNT4HostPC::GetColorDepth(int* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = 0;
    return E_FAIL;
}

HRESULT CWinNT4HostPC::SetDefaultGateway(const char* gateway)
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
        if (!installed || adapter.empty())
            return S_OK;
        int done = 0;
        // The gateway value is a multi-string; this write replaces the whole list with a single
        // entry.
        registry.WriteMultiString(adapter.c_str(), GatewayName(IsDHCPClient(registry, adapter)), gateway, &done);
        return done ? S_OK : E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CWinNT4HostPC::ReadDefaultGateway(char* out)
{
    if (out == nullptr)
        return E_POINTER;
    // Emptied first, so S_OK with an empty text tells the caller that no stack, adapter or value
    // was found.
    out[0] = '\0';
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        int installed = 0;
        StackInstalled(&installed);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        std::string adapter = AdapterKey(registry);
        if (!installed || adapter.empty())
            return S_OK;
        std::string gateway = localsys::ReadText(registry, adapter, GatewayName(IsDHCPClient(registry, adapter)));
        // The value can hold several gateways, while the caller gets one address.
        localsys::CopyText(out, kTextSize, localsys::AfterLastComma(gateway).c_str());
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CWinNT4HostPC::ReadIPAddress(char* out)
{
    if (out == nullptr)
        return E_POINTER;
    out[0] = '\0';
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        int installed = 0;
        StackInstalled(&installed);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        std::string adapter = AdapterKey(registry);
        if (!installed || adapter.empty())
            return S_OK;
        std::string address = localsys::ReadText(registry, adapter, AddressName(IsDHCPClient(registry, adapter)));
        localsys::CopyText(out, kTextSize, address.c_str());
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

// Uses two keys: the adapter's key decides the mode, and the mask itself is read from the default
// control set's copy.
HRESULT CWinNT4HostPC::ReadSubnetMask(char* out)
{
    if (out == nullptr)
        return E_POINTER;
    out[0] = '\0';
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        int present = 0;
        IsTcpipServicePresent(registry, &present);
        std::string adapter = AdapterKey(registry);
        if (!present || adapter.empty())
            return S_OK;
        std::string mask =
            localsys::ReadText(registry, ControlSetKey(registry), MaskName(IsDHCPClient(registry, adapter)));
        localsys::CopyText(out, kTextSize, mask.c_str());
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CWinNT4HostPC::RenewDHCPLease()
{
    return localsys::RenewLease({"/release"}, {"/renew"});
}
