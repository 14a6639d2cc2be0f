/*
 * Finds the network adapter and its TCP/IP settings by reading the registry through the
 * CRegistryAccess the caller passes in. For the NT family, GetAdapterServiceName picks one network
 * card and the two Tcpip key functions build their paths from its service name. For Windows 95/98,
 * CandidateInstances drops the instances that BoundInstance finds on other adapters, and
 * ClassKeyOfInstance leads from a remaining instance to its class key. The functions that search
 * for a key empty the caller's buffer first, so finding nothing shows as empty text with S_OK.
 */
#include "Localsys/NetworkLookup.h"

#include "Localsys/IPAddress.h"
#include "Localsys/TextUtil.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace localsys {

std::string ReadText(const CRegistryAccess& registry, const std::string& key, const char* value, size_t size)
{
    // The extra byte is never offered to the reader, so the text is terminated even if all size
    // bytes get filled. The zeroed buffer also makes a value that could not be read come back
    // empty.
    std::vector<char> buf(size + 1, '\0');
    registry.ReadString(buf.data(), size, key.c_str(), value);
    return std::string(buf.data());
}

DWORD ReadNumber(const CRegistryAccess& registry, const std::string& key, const char* value)
{
    unsigned char bytes[4] = {0, 0, 0, 0};
    registry.ReadDWORD(key.c_str(), value, bytes);
    // Puts the number together from its lowest byte up: bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
    // The casts come before the shifts so that a high top byte is not shifted into the sign of an
    // int.
    return static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16 |
           static_cast<DWORD>(bytes[3]) << 24;
}

std::string AfterLastComma(const std::string& text)
{
    size_t comma = text.rfind(',');
    // "a,b,c" gives "c", and a text that ends in a comma gives an empty result.
    return comma == std::string::npos ? text : text.substr(comma + 1);
}

bool HasSubkey(const CRegistryAccess& registry, const char* key, const char* name)
{
    std::string path = std::string(key) + "\\" + name;
    HKEY k = nullptr;
    // Opening the key is the test itself; the handle is closed at once because only its existence
    // matters.
    if (RegOpenKeyEx(registry.GetRoot(), path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

bool ValueExists(const CRegistryAccess& registry, const char* key, const char* value)
{
    unsigned char none = 0;
    unsigned long size = 0;
    int found = 0;
    // Offers no room for data, since only existence is asked. Either sign counts: the found flag,
    // or a reported size above zero.
    registry.ReadBinary(key, value, &none, &size, &found);
    return found != 0 || size > 0;
}

bool DeleteValueIfPresent(const CRegistryAccess& registry, const char* key, const char* value)
{
    // A value that is already absent counts as success, so callers can repeat a clean-up without
    // checking first.
    if (!ValueExists(registry, key, value))
        return true;
    int done = 0;
    registry.DeleteValue(key, value, &done);
    return done != 0;
}

std::string ClassKeyOfInstance(const CRegistryAccess& registry, const char* instanceKey)
{
    if (instanceKey == nullptr || *instanceKey == '\0')
        return {};
    std::string driver = ReadText(registry, instanceKey, "Driver", kServiceNameSize);
    if (driver.empty())
        return {};
    // The constant already ends in a backslash, so a "Driver" of "NetTrans\0000" gives
    // "System\CurrentControlSet\Services\Class\NetTrans\0000".
    return std::string(kClassKey) + driver;
}

}  // namespace localsys

using localsys::kKeySize;
using localsys::kServiceNameSize;

HRESULT GetAdapterServiceName(const CRegistryAccess& registry, char* out)
{
    if (out == nullptr)
        return E_POINTER;
    out[0] = '\0';
    std::vector<std::string> cards;
    registry.SubkeyNames(localsys::kNetworkCardsKey, cards);
    for (const auto& card : cards) {
        std::string key = std::string(localsys::kNetworkCardsKey) + "\\" + card;
        // A card without a "Hidden" value reads as 0 and so counts as visible.
        if (localsys::ReadNumber(registry, key, "Hidden") != 0)
            continue;
        std::string service = localsys::ReadText(registry, key, "ServiceName", kServiceNameSize);
        // The name becomes part of key names: one that could climb out of its place is refused.
        if (localsys::IsSafeName(service.c_str()))
            localsys::CopyText(out, kServiceNameSize, service.c_str());
        // The search ends at the first visible card even when its name is missing or refused;
        // later cards are not tried, and out then stays empty.
        break;
    }
    return S_OK;
}

HRESULT GetAdapterTcpipKey(const CRegistryAccess& registry, char* out)
{
    if (out == nullptr)
        return E_POINTER;
    out[0] = '\0';
    char service[kServiceNameSize];
    // The result needs no check: the only failure is a null pointer, and the buffer is emptied
    // before the search.
    GetAdapterServiceName(registry, service);
    if (service[0] == '\0')
        return S_OK;
    std::snprintf(out, kKeySize, "SYSTEM\\CurrentControlSet\\Services\\%s\\Parameters\\Tcpip", service);
    return S_OK;
}

HRESULT GetDefaultControlSetTcpipKey(const CRegistryAccess& registry, char* out)
{
    if (out == nullptr)
        return E_POINTER;
    out[0] = '\0';
    char service[kServiceNameSize];
    GetAdapterServiceName(registry, service);
    if (service[0] == '\0')
        return S_OK;
    DWORD set = localsys::ReadNumber(registry, "SYSTEM\\Select", "Default");
    // Pads the set number to three digits, so a "Default" of 1 gives "ControlSet001".
    std::snprintf(out, kKeySize, "SYSTEM\\ControlSet%03u\\Services\\%s\\Parameters\\Tcpip", static_cast<unsigned>(set),
                  service);
    return S_OK;
}

HRESULT WriteIPAddressValue(const CRegistryAccess& registry, const char* key, const char* value,
                            const char* address)
{
    if (key == nullptr || value == nullptr || address == nullptr)
        return E_POINTER;
    // Checking first keeps the function from creating a value, and lets the caller tell "not
    // there" (S_FALSE) from "could not be written" (E_FAIL).
    if (!localsys::ValueExists(registry, key, value))
        return S_FALSE;
    // The text and two zero bytes: a one-entry multi-string.
    std::string image(address);
    image.push_back('\0');
    image.push_back('\0');
    int done = 0;
    registry.ReplaceValue(key, value, reinterpret_cast<const unsigned char*>(image.data()),
                          static_cast<unsigned long>(image.size()), &done);
    return done ? S_OK : E_FAIL;
}

HRESULT IsTcpipServicePresent(const CRegistryAccess& registry, int* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = 0;
    std::vector<std::string> services;
    registry.SubkeyNames("SYSTEM\\CurrentControlSet\\Services", services);
    for (const auto& s : services) {
        if (s == "Tcpip") {
            *out = 1;
            break;
        }
    }
    return S_OK;
}

HRESULT GetVxDMSTCPKey(char* out)
{
    if (out == nullptr)
        return E_POINTER;
    localsys::CopyText(out, kKeySize, "SYSTEM\\CurrentControlSet\\Services\\VxD\\MSTCP");
    return S_OK;
}

HRESULT GetTcpipParametersKey(char* out)
{
    if (out == nullptr)
        return E_POINTER;
    localsys::CopyText(out, kKeySize, "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters");
    return S_OK;
}

HRESULT IsIPXNetBIOSInstalled(const CRegistryAccess& registry, int* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = 0;
    const std::string base = "System\\CurrentControlSet\\Services\\Class\\NetTrans";
    std::vector<std::string> entries;
    registry.SubkeyNames(base.c_str(), entries);
    for (const auto& e : entries) {
        // The description has to match in full, including case. It is 47 characters long and so
        // fits the 64 bytes read.
        if (localsys::ReadText(registry, base + "\\" + e, "DriverDesc", 64) ==
            "NETBIOS support for IPX/SPX-compatible Protocol") {
            *out = 1;
            break;
        }
    }
    return S_OK;
}

namespace {

// The MSTCP instance named by the first binding of an adapter key, or empty.
std::string BoundInstance(const CRegistryAccess& registry, const std::string& adapterKey)
{
    std::vector<std::string> bindings;
    registry.ValueNames((adapterKey + "\\Bindings").c_str(), bindings);
    for (const auto& name : bindings) {
        // Only the first five characters are tested, so "MSTCP\0001" matches and gives the
        // instance "0001". Bindings of other protocols are passed over.
        if (name.compare(0, 5, "MSTCP") != 0)
            continue;
        size_t slash = name.find('\\');
        return slash == std::string::npos ? name : name.substr(slash + 1);
    }
    return {};
}

// The TCP/IP instances not bound to a dial-up or broadcast adapter, in order.
std::vector<std::string> CandidateInstances(const CRegistryAccess& registry)
{
    std::vector<std::string> excluded;
    std::vector<std::string> adapters;
    registry.SubkeyNames("Enum\\Root\\Net", adapters);
    // Looks at no more than the first two adapters under this key; an adapter without an MSTCP
    // binding excludes nothing.
    for (size_t i = 0; i < adapters.size() && i < 2; ++i) {
        std::string instance = BoundInstance(registry, "Enum\\Root\\Net\\" + adapters[i]);
        if (!instance.empty())
            excluded.push_back(instance);
    }
    registry.SubkeyNames("Enum\\Root\\NABTSIP", adapters);
    if (!adapters.empty()) {
        std::string instance = BoundInstance(registry, "Enum\\Root\\NABTSIP\\" + adapters[0]);
        if (!instance.empty())
            excluded.push_back(instance);
    }
    // What is left keeps the order of the registry listing, which both callers rely on. With
    // instances 0000, 0001 and 0002 and 0000 excluded, the candidates are 0001 and 0002.
    std::vector<std::string> instances;
    registry.SubkeyNames(localsys::kMSTCPEnumKey, instances);
    std::vector<std::string> candidates;
    for (const auto& inst : instances) {
        bool skip = false;
        for (const auto& ex : excluded)
            skip = skip || inst == ex;
        if (!skip)
            candidates.push_back(inst);
    }
    return candidates;
}

}  // namespace

HRESULT GetMSTCPClassKey(const CRegistryAccess& registry, char* out)
{
    if (out == nullptr)
        return E_POINTER;
    out[0] = '\0';
    // The key paths used below are relative to HKEY_LOCAL_MACHINE and would name something else
    // under another root.
    if (registry.GetRoot() != HKEY_LOCAL_MACHINE)
        return E_FAIL;
    auto candidates = CandidateInstances(registry);
    if (candidates.empty())
        return S_OK;
    // Takes the first candidate without looking at its address, so the result can belong to a
    // different instance than the one GetMSTCPEnumKey picks.
    std::string instance = std::string(localsys::kMSTCPEnumKey) + "\\" + candidates.front();
    localsys::CopyText(out, kKeySize, localsys::ClassKeyOfInstance(registry, instance.c_str()).c_str());
    return S_OK;
}

HRESULT GetMSTCPEnumKey(const CRegistryAccess& registry, char* out)
{
    if (out == nullptr)
        return E_POINTER;
    out[0] = '\0';
    if (registry.GetRoot() != HKEY_LOCAL_MACHINE)
        return E_FAIL;
    for (const auto& candidate : CandidateInstances(registry)) {
        std::string instance = std::string(localsys::kMSTCPEnumKey) + "\\" + candidate;
        // Stored before the address is checked, so that a loop ending without a match leaves the
        // last candidate in out. If 0001 has no valid address and 0002 has one, 0002 is the answer
        // and the loop stops there.
        localsys::CopyText(out, kKeySize, instance.c_str());
        std::string classKey = localsys::ClassKeyOfInstance(registry, instance.c_str());
        if (classKey.empty())
            continue;
        CIPAddress address(localsys::ReadText(registry, classKey, "IPAddress").c_str());
        if (address.IsValid())
            break;
    }
    return S_OK;
}
