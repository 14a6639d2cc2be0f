// The registry store: HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER and HKEY_CLASSES_ROOT kept in one
// SQLite database (TRELLAN_REGISTRY, default $XDG_DATA_HOME/trellan/registry.db). Key names nest
// on '\', compare without regard to case (ASCII) and keep their case. Several processes may use
// the store at once and see each other's writes; every write is one transaction.
// Subkeys and values enumerate in creation order. A handle whose key was deleted through another
// handle answers ERROR_FILE_NOT_FOUND (open, query, delete) or ERROR_INVALID_HANDLE (set, create, enumerate).
// Access: setting or deleting values needs KEY_SET_VALUE, creating subkeys KEY_CREATE_SUB_KEY.
#pragma once

#include "Platform/WinTypes.h"

using REGSAM = DWORD;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM sam, HKEY* result);
LONG RegOpenKey(HKEY key, LPCSTR subKey, HKEY* result);
LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                    REGSAM sam, void* security, HKEY* result, DWORD* disposition);
LONG RegCreateKey(HKEY key, LPCSTR subKey, HKEY* result);
LONG RegCloseKey(HKEY key);

// Type may be null; data null with cbData set asks for the size.
// REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ are stored with their terminator (added when missing);
// REG_DWORD takes exactly 4 bytes (little-endian). A buffer too small answers
// ERROR_MORE_DATA with the size needed in *cbData. REG_SZ sizes count the terminating zero.
LONG RegQueryValueEx(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* cbData);
LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData);
LONG RegDeleteValue(HKEY key, LPCSTR name);
// Deletes the key with everything below it.
LONG RegDeleteKey(HKEY key, LPCSTR subKey);
LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, DWORD* cchName, DWORD* reserved, LPSTR keyClass,
                  DWORD* cchClass, void* lastWriteTime);
LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD cchName);
LONG RegEnumValue(HKEY key, DWORD index, LPSTR name, DWORD* cchName, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* cbData);
LONG RegQueryInfoKey(HKEY key, LPSTR keyClass, DWORD* cchClass, DWORD* reserved, DWORD* subKeys,
                     DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen,
                     DWORD* maxValueLen, DWORD* securityDescriptor, void* lastWriteTime);

namespace platform {
// Points the store at another database file (tests use a temporary file). Open keys of the
// previous store become invalid.
bool UseRegistryStore(const char* path);
// The database file in use.
const char* RegistryStorePath();
}  // namespace platform
