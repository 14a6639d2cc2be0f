// Registry look-ups of the PC's network adapter and its TCP/IP settings, for the per-family host
// objects. NT family: the adapter is the first not-hidden entry of "NetworkCards". Windows 95/98:
// the TCP/IP instance bound to the physical adapter, found by walking the adapters' bindings.
// Every answer is text copied into the caller's buffer (kServiceNameSize for the service name,
// kKeySize for keys); S_OK unless a pointer is null (E_POINTER) or stated otherwise.
#pragma once

#include "Localsys/RegistryAccess.h"
#include "Platform/WinTypes.h"

#include <cstddef>
#include <string>

namespace localsys {

inline constexpr size_t kServiceNameSize = 64;
inline constexpr size_t kKeySize = 1024;

inline constexpr const char* kNetworkCardsKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards";
inline constexpr const char* kMSTCPEnumKey = "Enum\\Network\\MSTCP";
inline constexpr const char* kClassKey = "System\\CurrentControlSet\\Services\\Class\\";
inline constexpr const char* kVxDDHCPKey = "System\\CurrentControlSet\\Services\\VxD\\DHCP";

}  // namespace localsys

// The adapter's "ServiceName", or empty. A name that could not be part of a key name (a separator,
// "..", a control character) counts as no adapter.
HRESULT GetAdapterServiceName(const CRegistryAccess& registry, char* out);
// "SYSTEM\CurrentControlSet\Services\<service>\Parameters\Tcpip", or empty without an adapter.
HRESULT GetAdapterTcpipKey(const CRegistryAccess& registry, char* out);
// "SYSTEM\ControlSet<nnn>\Services\<service>\Parameters\Tcpip" with nnn the "Default" of
// "SYSTEM\Select" (0 when missing), or empty without an adapter.
HRESULT GetDefaultControlSetTcpipKey(const CRegistryAccess& registry, char* out);
// Replaces an existing value with the address as a one-entry multi-string image, keeping the
// value's type. S_OK when replaced, S_FALSE when the value does not exist (nothing is created),
// E_FAIL when it exists and the write failed.
HRESULT WriteIPAddressValue(const CRegistryAccess& registry, const char* key, const char* value,
                            const char* address);
// 1 when "SYSTEM\CurrentControlSet\Services" has a subkey named exactly "Tcpip" (case counts).
HRESULT IsTcpipServicePresent(const CRegistryAccess& registry, int* out);
HRESULT GetVxDMSTCPKey(char* out);
HRESULT GetTcpipParametersKey(char* out);
// 1 when NetBIOS over IPX is installed (Windows 95 and 98).
HRESULT IsIPXNetBIOSInstalled(const CRegistryAccess& registry, int* out);
// Class key of the TCP/IP instance of the physical adapter (95/98), or empty; E_FAIL with empty
// text when the accessor is not on HKEY_LOCAL_MACHINE.
HRESULT GetMSTCPClassKey(const CRegistryAccess& registry, char* out);
// Instance key "Enum\Network\MSTCP\<instance>" (95/98): the first candidate whose class key holds
// a valid "IPAddress", else the last candidate; empty without one. E_FAIL as GetMSTCPClassKey.
HRESULT GetMSTCPEnumKey(const CRegistryAccess& registry, char* out);

namespace localsys {

// Class key named by the "Driver" of an instance key, or empty when there is none.
std::string ClassKeyOfInstance(const CRegistryAccess& registry, const char* instanceKey);
// True when key has a direct subkey called name (the registry's comparison).
bool HasSubkey(const CRegistryAccess& registry, const char* key, const char* name);
// True when the value exists (any type, any size).
bool ValueExists(const CRegistryAccess& registry, const char* key, const char* value);
// Deletes a value when it exists; false only when it exists and could not be deleted.
bool DeleteValueIfPresent(const CRegistryAccess& registry, const char* key, const char* value);
// The text of a value (first entry of a multi-string), empty when missing.
std::string ReadText(const CRegistryAccess& registry, const std::string& key, const char* value,
                     size_t size = kKeySize);
// A DWORD value, 0 when missing.
DWORD ReadNumber(const CRegistryAccess& registry, const std::string& key, const char* value);
// The text after the last ',' (the whole text without one).
std::string AfterLastComma(const std::string& text);

}  // namespace localsys
