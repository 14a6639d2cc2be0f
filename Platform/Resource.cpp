/*
 * Keeps one record per library or program file, keyed by resolved path, and hands the record's
 * address out as the module handle. LoadLibrary and FreeLibrary count loads around dlopen and
 * dlclose, while string, symbol and version lookups borrow a dl handle for the length of one call.
 * The records sit in a process-wide registry behind one recursive lock and are not removed, so a
 * handle is checked by comparing pointers. Strings are gathered at the first lookup and gathered
 * afresh after a library is opened or closed. GetFileVersionInfo fills a private block that
 * VerQueryValue then walks.
 */
#include "Platform/Resource.h"

#include "Platform/CString.h"
#include "Platform/LastError.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <link.h>
#include <map>
#include <memory>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// The address of this object is the handle callers hold, so it is allocated on its own and stays
// put. Unloading clears dl and marks the strings stale but keeps the record, so loading the same
// file again gives the same handle.
struct Module {
    std::string path;      // absolute, resolved
    void* dl = nullptr;    // held while loaded through LoadLibrary
    // Loads not yet matched by FreeLibrary. The program is counted too, although it has no dl to
    // close.
    int loadCount = 0;
    bool program = false;
    bool stringsRead = false;
    // Cached texts by id, merged from the exported table and the companion file; they count as
    // current only while stringsRead is true.
    std::map<UINT, std::string> strings;
};

struct Registry {
    std::recursive_mutex lock;  // a library's initialisers may call back while it loads
    std::map<std::string, std::unique_ptr<Module>> byPath;
    Module* program = nullptr;
};

Registry& Modules()
{
    static Registry* r = new Registry;  // lives to the very end: handles stay valid in exit code
    return *r;
}

// Null stands for the program; AfxGetResourceHandle turns it into the program's handle when read.
std::atomic<HINSTANCE> g_resource{nullptr};

// Empty when the file does not exist or cannot be resolved. Links are followed, so two names of
// one file end up as the same registry key.
std::string RealPath(const std::string& path)
{
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

std::string ProgramPath()
{
    char buf[PATH_MAX];
    // readlink adds no terminator, so one byte of buf is held back for it.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    buf[n] = '\0';
    return buf;
}

std::string DirOf(const std::string& path)
{
    // "/opt/app/x" gives "/opt/app", "/x" gives "/", and a name without a slash gives ".".
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash));
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file itself, or one in its folder whose name differs only by case; empty when none.
std::string FindNoCase(const std::string& path)
{
    if (IsFile(path))
        return path;
    std::string dir = DirOf(path), base = path.substr(path.find_last_of('/') + 1);
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        // Only the last path component is compared without case; the folder part must match
        // exactly. A directory with a fitting name is passed over and the scan goes on.
        if (::strcasecmp(e->d_name, base.c_str()) == 0) {
            std::string candidate = (dir == "/" ? "" : dir) + "/" + e->d_name;
            if (IsFile(candidate)) {
                found = candidate;
                break;
            }
        }
    }
    ::closedir(d);
    return found;
}

// With the program in /opt/app, "Net.dll" is looked up as /opt/app/Net.dll and, when that is
// missing, as /opt/app/Net.so, each without regard to case. The answer is a resolved path fit to
// be a registry key, or empty when neither file exists.
std::string ResolveLibrary(const std::string& name)
{
    std::string full = name;
    if (name.empty() || name[0] != '/') {
        std::string prog = ProgramPath();
        if (prog.empty())
            return {};
        full = DirOf(prog) + "/" + name;
    }
    std::string found = FindNoCase(full);
    if (found.empty() && full.size() > 4 && ::strcasecmp(full.c_str() + full.size() - 4, ".dll") == 0)
        found = FindNoCase(full.substr(0, full.size() - 4) + ".so");
    return found.empty() ? std::string() : RealPath(found);
}

// Callers hold the registry lock.
Module* FindByHandle(Registry& r, HMODULE handle)
{
    if (!handle)
        return nullptr;
    // The handle is compared, not dereferenced, so a value that names no record just finds
    // nothing.
    for (auto& [path, m] : r.byPath)
        if (m.get() == handle)
            return m.get();
    return nullptr;
}

// Finds or creates the record for a resolved path. The program flag takes effect only when the
// record is created; an existing one keeps its own. Callers hold the registry lock.
Module* Ensure(Registry& r, const std::string& path, bool program = false)
{
    auto it = r.byPath.find(path);
    if (it != r.byPath.end())
        return it->second.get();
    auto m = std::make_unique<Module>();
    m->path = path;
    m->program = program;
    Module* raw = m.get();
    r.byPath.emplace(path, std::move(m));
    return raw;
}

// Creates the program's record on first use and remembers it. Callers hold the registry lock.
Module* Program(Registry& r)
{
    if (!r.program) {
        std::string path = RealPath(ProgramPath());
        r.program = Ensure(r, path.empty() ? std::string("/proc/self/exe") : path, true);
    }
    return r.program;
}

// A handle for looking symbols up in the module without keeping it loaded longer than its
// owner does; null when it is not loaded.
struct TempHandle {
    void* dl = nullptr;
    // True when the constructor opened dl itself and so owes a dlclose. A handle borrowed from the
    // module belongs to LoadLibrary's count and must stay open.
    bool own = false;
    explicit TempHandle(const Module& m)
    {
        if (m.dl) {
            dl = m.dl;
        } else if (m.program) {
            dl = ::dlopen(nullptr, RTLD_LAZY);
            own = dl != nullptr;
        } else {
            // RTLD_NOLOAD answers a handle only if the library is already in the process, yet it
            // still takes a reference, which the destructor gives back.
            dl = ::dlopen(m.path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
            own = dl != nullptr;
        }
    }
    ~TempHandle()
    {
        if (own)
            ::dlclose(dl);
    }
    TempHandle(const TempHandle&) = delete;
    TempHandle& operator=(const TempHandle&) = delete;
};

// The symbol when the module itself defines it (dlsym also searches its dependencies).
void* OwnSymbol(const Module& m, void* dl, const char* name)
{
    if (!dl || !name)
        return nullptr;
    void* sym = ::dlsym(dl, name);
    if (!sym)
        return nullptr;
    if (m.program)
        return sym;
    // dladdr names the file that holds the symbol. It is resolved before the comparison because
    // the loader may know the library by a link or a relative name, while m.path is resolved.
    Dl_info info{};
    if (!::dladdr(sym, &info) || !info.dli_fname)
        return nullptr;
    std::string owner = RealPath(info.dli_fname);
    return owner == m.path ? sym : nullptr;
}

std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            out += n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

void ReadStrings(Module& m)
{
    if (m.stringsRead)
        return;
    // Set even when no table or file turns up, so misses are not searched for again. An edited
    // .strings file is therefore noticed only after LoadLibrary or FreeLibrary opens or closes the
    // library and resets the flag.
    m.stringsRead = true;
    m.strings.clear();
    {
        // The texts are copied into the map, so they stay usable after the temporary handle, or
        // the library itself, is gone.
        TempHandle h(m);
        auto* table = static_cast<const StringResource*>(OwnSymbol(m, h.dl, "TrellanStringTable"));
        for (size_t i = 0; table && table[i].text; ++i)
            m.strings[table[i].id] = table[i].text;
    }
    std::ifstream in(m.path + ".strings");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        size_t end = start;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9')
            ++end;
        // At most nine digits are taken: 999999999 fits a 32-bit UINT, while ten digits might not.
        if (end == start || end - start > 9 || (end < line.size() && line[end] != ' ' && line[end] != '\t'))
            continue;  // not "<id> <text>": passed over
        UINT id = static_cast<UINT>(std::strtoul(line.substr(start, end - start).c_str(), nullptr, 10));
        // Exactly one blank after the id is the separator; more blanks belong to the text. "2800
        // Ethernet" has end at 4 and takes the text from 5, and a bare "2800" stores an empty
        // string, replacing one from the table.
        m.strings[id] = Unescape(end < line.size() ? line.substr(end + 1) : std::string());
    }
}

// Copies the text out under the lock, so the caller keeps nothing that a later re-read could
// change. On false, out is left as it was.
bool LookupString(HINSTANCE handle, UINT id, std::string& out)
{
    Registry& r = Modules();
    std::lock_guard<std::recursive_mutex> g(r.lock);
    Module* m = handle ? FindByHandle(r, handle) : Program(r);
    if (!m)
        return false;
    ReadStrings(*m);
    auto it = m->strings.find(id);
    if (it == m->strings.end())
        return false;
    out = it->second;
    return true;
}

bool CurrentModuleString(UINT id, std::string& out) { return LookupString(AfxGetResourceHandle(), id, out); }

// CString::LoadString reads from the current resource module.
const bool g_hookInstalled = [] {
    // Runs during static initialisation, so no start-up call has to connect CString to the
    // resource module.
    SetLoadStringHook(&CurrentModuleString);
    return true;
}();

// Version block: "TLVI", total size (4 bytes), then key\0value\0 pairs, then \0.
constexpr char kVersionMagic[4] = {'T', 'L', 'V', 'I'};

std::vector<char> VersionBlock(const std::string& file)
{
    std::vector<char> block;
    std::string path = file.empty() ? std::string() : ResolveLibrary(file);
    if (path.empty())
        return block;
    Registry& r = Modules();
    std::lock_guard<std::recursive_mutex> g(r.lock);
    // Stands in for a library that has no record, so that asking for its version does not create
    // one.
    Module probe;
    probe.path = path;
    probe.program = path == RealPath(ProgramPath());
    auto it = r.byPath.find(path);
    const Module& m = it != r.byPath.end() ? *it->second : probe;
    TempHandle h(m);
    auto* table = static_cast<const VersionResource*>(OwnSymbol(m, h.dl, "TrellanVersionInfo"));
    if (!table)
        return block;
    block.insert(block.end(), kVersionMagic, kVersionMagic + 4);
    // Leaves four bytes after the magic for the total size, filled in once the block is complete.
    block.resize(8);
    for (size_t i = 0; table[i].key; ++i) {
        const char* value = table[i].value ? table[i].value : "";
        block.insert(block.end(), table[i].key, table[i].key + std::strlen(table[i].key) + 1);
        block.insert(block.end(), value, value + std::strlen(value) + 1);
    }
    block.push_back('\0');
    uint32_t size = static_cast<uint32_t>(block.size());
    std::memcpy(block.data() + 4, &size, 4);
    return block;
}

// Where the program itself is mapped (the first object dl_iterate_phdr reports).
const void* MainBase()
{
    const void* base = nullptr;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            // The lowest loadable segment, rounded down to its page and moved by the load address,
            // is where the mapping starts, the value dladdr reports as dli_fbase. With a load
            // address of 0 and a lowest segment at 0x400000 the base is 0x400000.
            uintptr_t low = UINTPTR_MAX;
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD)
                    low = std::min<uintptr_t>(low, info->dlpi_phdr[i].p_vaddr);
            if (low != UINTPTR_MAX)
                *static_cast<const void**>(data) = reinterpret_cast<const void*>(
                    info->dlpi_addr + (low & ~static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE) - 1)));
            return 1;  // the program comes first
        },
        &base);
    return base;
}

}  // namespace

HMODULE ModuleFromAddress(const void* address)
{
    Dl_info info{};
    if (!address || !::dladdr(address, &info) || !info.dli_fname)
        return nullptr;
    Registry& r = Modules();
    std::lock_guard<std::recursive_mutex> g(r.lock);
    Module* program = Program(r);
    // The program is recognised by its base address, because the name dladdr gives for it may be
    // the one it was started with, which need not resolve.
    if (info.dli_fbase == MainBase())
        return program;
    std::string path = RealPath(info.dli_fname);
    if (path.empty())
        return nullptr;
    return Ensure(r, path, path == program->path);
}

std::string ModulePath(HMODULE handle)
{
    Registry& r = Modules();
    std::lock_guard<std::recursive_mutex> g(r.lock);
    Module* m = handle ? FindByHandle(r, handle) : Program(r);
    return m ? m->path : std::string();
}

bool LoadModuleString(HINSTANCE module, UINT id, std::string& out) { return LookupString(module, id, out); }

}  // namespace platform

using namespace platform;

// The lock stays held across dlopen, so two threads cannot both open the same file. If dlopen
// fails, the record stays with a null dl and a count of 0, and a later call tries again.
HMODULE LoadLibrary(LPCSTR file)
{
    if (!file || !*file) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return nullptr;
    }
    std::string path = ResolveLibrary(file);
    if (path.empty()) {
        SetLastError(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        return nullptr;
    }
    Registry& r = Modules();
    std::lock_guard<std::recursive_mutex> g(r.lock);
    Module* m = Ensure(r, path);
    if (m->program) {
        ++m->loadCount;
        return m;
    }
    if (!m->dl) {
        // RTLD_NOW makes an unresolved function fail here rather than at its first call;
        // RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
        void* dl = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!dl) {
            SetLastError(static_cast<DWORD>(ERROR_INVALID_DATA));
            return nullptr;
        }
        m->dl = dl;
        // Strings looked up before the library was open lack its exported table, so they have to
        // be read again.
        m->stringsRead = false;
    }
    ++m->loadCount;
    return m;
}

HMODULE LoadLibraryA(LPCSTR file) { return LoadLibrary(file); }

BOOL FreeLibrary(HMODULE handle)
{
    Registry& r = Modules();
    std::lock_guard<std::recursive_mutex> g(r.lock);
    Module* m = FindByHandle(r, handle);
    if (!m || m->loadCount <= 0) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return FALSE;
    }
    // After two LoadLibrary calls the first FreeLibrary leaves the count at 1 and dl open; the
    // second closes it. For the program dl is null, so only the count drops.
    if (--m->loadCount == 0 && m->dl) {
        ::dlclose(m->dl);
        m->dl = nullptr;
        m->stringsRead = false;
    }
    return TRUE;
}

// The temporary handle is released on return, so the address stays valid only as long as something
// else keeps the library loaded.
FARPROC GetProcAddress(HMODULE handle, LPCSTR name)
{
    Registry& r = Modules();
    std::lock_guard<std::recursive_mutex> g(r.lock);
    Module* m = handle ? FindByHandle(r, handle) : Program(r);
    if (!m || !name)
        return nullptr;
    TempHandle h(*m);
    return reinterpret_cast<FARPROC>(OwnSymbol(*m, h.dl, name));
}

DWORD GetModuleFileName(HMODULE handle, LPSTR buf, DWORD size)
{
    std::string path = ModulePath(handle);
    if (path.empty() || !buf || size == 0)
        return 0;
    // One byte is kept for the zero. The path "/a/bc" with size 4 copies "/a/", answers 3 and sets
    // ERROR_INSUFFICIENT_BUFFER.
    DWORD n = static_cast<DWORD>(std::min<size_t>(path.size(), size - 1));
    std::memcpy(buf, path.data(), n);
    buf[n] = '\0';
    if (n < path.size())
        SetLastError(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    return n;
}

DWORD GetModuleFileNameA(HMODULE handle, LPSTR buf, DWORD size) { return GetModuleFileName(handle, buf, size); }

// Adds no load count, so the result must not be paired with FreeLibrary.
HMODULE GetModuleHandle(LPCSTR name)
{
    Registry& r = Modules();
    std::lock_guard<std::recursive_mutex> g(r.lock);
    if (!name)
        return Program(r);
    for (auto& [path, m] : r.byPath) {
        std::string base = path.substr(path.find_last_of('/') + 1);
        // Records left behind by a failed load or an unload have no dl and do not match.
        if ((m->dl || m->program) && (::strcasecmp(path.c_str(), name) == 0 || ::strcasecmp(base.c_str(), name) == 0))
            return m.get();
    }
    return nullptr;
}

HMODULE GetModuleHandleA(LPCSTR name) { return GetModuleHandle(name); }

int LoadString(HINSTANCE module, UINT id, LPSTR buf, int size)
{
    if (!buf || size <= 0)
        return 0;
    buf[0] = '\0';
    std::string text;
    if (!LookupString(module, id, text))
        return 0;
    // With size 3, the bytes 61 C3 A9 62 start at n = 2; byte 2 is a continuation byte, so n falls
    // to 1 and only the first character is copied.
    size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size - 1));
    // Never cut a UTF-8 sequence in two.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return static_cast<int>(n);
}

int LoadStringA(HINSTANCE module, UINT id, LPSTR buf, int size) { return LoadString(module, id, buf, size); }

HINSTANCE AfxGetResourceHandle()
{
    HINSTANCE h = g_resource.load();
    return h ? h : GetModuleHandle(nullptr);
}

void AfxSetResourceHandle(HINSTANCE module) { g_resource.store(module); }

HINSTANCE AfxGetInstanceHandle() { return GetModuleHandle(nullptr); }

// The caller allocates the size answered here and passes it to GetFileVersionInfo, which builds
// the block anew. 0 means there is no version information.
DWORD GetFileVersionInfoSize(LPCSTR file, DWORD* handle)
{
    if (handle)
        *handle = 0;
    std::vector<char> block = VersionBlock(file ? file : "");
    if (block.empty())
        SetLastError(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    return static_cast<DWORD>(block.size());
}

BOOL GetFileVersionInfo(LPCSTR file, DWORD, DWORD size, void* data)
{
    std::vector<char> block = VersionBlock(file ? file : "");
    if (block.empty() || !data) {
        SetLastError(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        return FALSE;
    }
    if (size < block.size()) {
        SetLastError(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        return FALSE;
    }
    std::memcpy(data, block.data(), block.size());
    return TRUE;
}

// The block must be one filled by GetFileVersionInfo. Results point into it, so they last only as
// long as the caller's buffer; the translation value is static instead.
BOOL VerQueryValue(const void* block, LPCSTR subBlock, void** buffer, UINT* len)
{
    if (!block || !subBlock || !buffer || !len)
        return FALSE;
    const char* p = static_cast<const char*>(block);
    uint32_t size = 0;
    std::memcpy(&size, p + 4, 4);
    // 9 is the smallest complete block: 8 header bytes and the closing zero.
    if (std::memcmp(p, kVersionMagic, 4) != 0 || size < 9)
        return FALSE;
    static const uint32_t translation = 0x04B00409u;  // English (US), Unicode
    if (::strcasecmp(subBlock, "\\VarFileInfo\\Translation") == 0) {
        *buffer = const_cast<uint32_t*>(&translation);
        *len = sizeof translation;
        return TRUE;
    }
    const char prefix[] = "\\StringFileInfo\\";
    if (::strncasecmp(subBlock, prefix, sizeof prefix - 1) != 0)
        return FALSE;
    // Whatever stands between the prefix and the last backslash is the language and is ignored:
    // "\StringFileInfo\040904B0\FileVersion" looks for "FileVersion".
    const char* key = std::strrchr(subBlock, '\\') + 1;
    const char* end = p + size;
    const char* cur = p + 8;
    while (cur < end && *cur) {
        const char* k = cur;
        const char* v = k + ::strnlen(k, static_cast<size_t>(end - k)) + 1;
        // Each text must end inside the block; a key or value that runs up to end stops the search
        // with FALSE.
        if (v >= end)
            return FALSE;
        size_t vlen = ::strnlen(v, static_cast<size_t>(end - v));
        if (v + vlen >= end)
            return FALSE;
        if (::strcasecmp(k, key) == 0) {
            *buffer = const_cast<char*>(v);
            *len = static_cast<UINT>(vlen + 1);
            return TRUE;
        }
        cur = v + vlen + 1;
    }
    return FALSE;
}

DWORD GetFileVersionInfoSizeA(LPCSTR file, DWORD* handle) { return GetFileVersionInfoSize(file, handle); }
BOOL GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD size, void* data)
{
    return GetFileVersionInfo(file, handle, size, data);
}
BOOL VerQueryValueA(const void* block, LPCSTR subBlock, void** buffer, UINT* len)
{
    return VerQueryValue(block, subBlock, buffer, len);
}
