// Resource modules: a module handle per loaded library (dlopen), string tables, the process-wide
// current resource module and a module's version text.
//
// A module's strings come from two places, the second overriding the first:
//   1. the table the library exports as "TrellanStringTable" (TRELLAN_STRING_TABLE below);
//   2. a companion text file beside the library, "<library file>.strings": UTF-8, one string a
//      line as "<id> <text>", '#' starts a comment line, the text may hold \n, \t and \\.
// Version text comes from the table the library exports as "TrellanVersionInfo"
// (TRELLAN_VERSION_INFO): key/value pairs such as "FileVersion" = "1.0.0.1".
#pragma once

#include "Platform/WinTypes.h"

#include <string>

// Cast to the real type; converting from void (*)() raises no cast warning.
using FARPROC = void (*)();

namespace platform {
struct StringResource {
    UINT id;
    const char* text;  // null ends the table
};
struct VersionResource {
    const char* key;  // null ends the table
    const char* value;
};
}  // namespace platform

// In a library source: TRELLAN_STRING_TABLE = {{2800, "Ethernet"}, ..., {0, nullptr}};
#define TRELLAN_STRING_TABLE \
    extern "C" __attribute__((visibility("default"))) const platform::StringResource TrellanStringTable[]
// In a library source: TRELLAN_VERSION_INFO = {{"FileVersion", "1.0.0.1"}, ..., {nullptr, nullptr}};
#define TRELLAN_VERSION_INFO \
    extern "C" __attribute__((visibility("default"))) const platform::VersionResource TrellanVersionInfo[]

// Loads a library. An absolute path is taken as it is; a bare or relative name is looked up in
// the program's folder (never the current one). Names match without regard to case, and a
// ".dll" name finds the ".so" of the same name. Loading one file twice gives the same handle
// with one more load count. Null on failure (GetLastError set).
HMODULE LoadLibrary(LPCSTR file);
HMODULE LoadLibraryA(LPCSTR file);
// Drops one load count; the library is unloaded at 0. FALSE for a handle not loaded this way.
BOOL FreeLibrary(HMODULE module);
// A function or object the library itself exports (not one of its dependencies').
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// Absolute file of the module into buf (size bytes, always terminated); answers the length
// copied, 0 for an unknown handle. Null module: the program.
DWORD GetModuleFileName(HMODULE module, LPSTR buf, DWORD size);
DWORD GetModuleFileNameA(HMODULE module, LPSTR buf, DWORD size);
// Null: the program. Otherwise a library already loaded in the process, by file name or path.
HMODULE GetModuleHandle(LPCSTR name);
HMODULE GetModuleHandleA(LPCSTR name);

// Copies string id of the module into buf (size bytes, always terminated, cut on a character
// boundary); answers the bytes copied, 0 when the module has no such string. Null module: the
// program.
int LoadString(HINSTANCE module, UINT id, LPSTR buf, int size);
int LoadStringA(HINSTANCE module, UINT id, LPSTR buf, int size);

// The current resource module: where CString::LoadString and the pages find their strings.
// The program until one is set.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
HINSTANCE AfxGetInstanceHandle();

// Version information of a library loaded in the process (by its path): an opaque block read with
// VerQueryValue. Sub-blocks: "\\StringFileInfo\\<any language>\\<key>" (text with its zero, len in
// bytes with the zero) and "\\VarFileInfo\\Translation" (one DWORD).
DWORD GetFileVersionInfoSize(LPCSTR file, DWORD* handle);
BOOL GetFileVersionInfo(LPCSTR file, DWORD handle, DWORD size, void* data);
BOOL VerQueryValue(const void* block, LPCSTR subBlock, void** buffer, UINT* len);
DWORD GetFileVersionInfoSizeA(LPCSTR file, DWORD* handle);
BOOL GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD size, void* data);
BOOL VerQueryValueA(const void* block, LPCSTR subBlock, void** buffer, UINT* len);

namespace platform {
// The module (library or program) holding an address; null when none.
HMODULE ModuleFromAddress(const void* address);
// The module's absolute file; empty for an unknown handle.
std::string ModulePath(HMODULE module);
// String id of the module; false when it has none.
bool LoadModuleString(HINSTANCE module, UINT id, std::string& out);
// Sets the current resource module for a scope.
class ScopedResourceHandle {
public:
    explicit ScopedResourceHandle(HINSTANCE module) : m_previous(AfxGetResourceHandle()) { AfxSetResourceHandle(module); }
    ~ScopedResourceHandle() { AfxSetResourceHandle(m_previous); }
    ScopedResourceHandle(const ScopedResourceHandle&) = delete;
    ScopedResourceHandle& operator=(const ScopedResourceHandle&) = delete;

private:
    HINSTANCE m_previous;
};
}  // namespace platform
