/*
 * Provides the COM services the system needs on top of the registry and library layers: GUID text,
 * task memory, interface lookup, class factories, registration and creation by class id.
 * Registration writes a library's absolute path under the class id; CoCreateInstance later reads
 * that path, loads the library, asks its DllGetClassObject for a factory and lets the factory
 * build the object. Loaded libraries are kept in one locked, process-wide list until
 * FreeUnusedServers finds that they can go. Object and lock counts are kept on the module object.
 */
#include "Platform/Com.h"

#include "Platform/Registry.h"
#include "Platform/Resource.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

// ---- GUID text ----

namespace platform {
namespace {

int HexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Zero is a valid digit, so failure needs a value outside 0 to 15.
    return -1;
}

// Reads the 38-character braced form from any character type.
template <class Ch>
bool ParseGuid(const Ch* text, GUID* out)
{
    if (!text || !out)
        return false;
    static const char pattern[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    uint8_t bytes[16];
    int nibble = 0;
    for (int i = 0; i < 38; ++i) {
        auto c = static_cast<uint32_t>(text[i]);
        if (pattern[i] == 'X') {
            // The bound check comes before the narrowing cast, so a wide character cannot be cut
            // down to something that looks like a digit.
            int v = c < 128 ? HexValue(static_cast<int>(c)) : -1;
            if (v < 0)
                return false;
            // The first digit of a pair sets the whole byte and the second fills the low half:
            // "A5" gives 0xA0, then 0xA5. The assignment matters because bytes starts
            // uninitialised.
            if (nibble % 2 == 0)
                bytes[nibble / 2] = static_cast<uint8_t>(v << 4);
            else
                bytes[nibble / 2] |= static_cast<uint8_t>(v);
            ++nibble;
        } else if (c != static_cast<uint32_t>(pattern[i])) {
            return false;
        }
    }
    if (text[38] != 0)
        return false;
    // The first three fields are numbers written with the highest digits first, so they are put
    // together by shifts and do not depend on the machine's byte order. Data4 is a plain byte
    // array and is copied as it stands.
    out->Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    out->Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    out->Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    std::memcpy(out->Data4, bytes + 8, 8);
    return true;
}

}  // namespace

std::string GuidToString(REFGUID g)
{
    // The text takes 32 digits, 4 dashes and 2 braces, so 38 characters plus the NUL fit.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

bool GuidFromString(const char* text, GUID* out)
{
    if (!text || std::strlen(text) != 38)
        return false;
    return ParseGuid(text, out);
}

}  // namespace platform

// cch counts characters, not bytes. Success answers 39, which includes the NUL; a null or too
// small buffer answers 0 and is not written.
int StringFromGUID2(REFGUID guid, LPOLESTR buf, int cch)
{
    std::string text = platform::GuidToString(guid);
    if (!buf || cch < static_cast<int>(text.size()) + 1)
        return 0;
    for (size_t i = 0; i < text.size(); ++i)
        buf[i] = static_cast<OLECHAR>(text[i]);
    buf[text.size()] = 0;
    return static_cast<int>(text.size()) + 1;
}

// The caller owns the text and frees it with CoTaskMemFree.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
    if (!*out)
        return E_OUTOFMEMORY;
    StringFromGUID2(clsid, *out, 39);
    return S_OK;
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* out) { return StringFromCLSID(iid, out); }

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out)
{
    if (!out)
        return E_INVALIDARG;
    if (!text) {
        *out = CLSID_NULL;
        return CO_E_CLASSSTRING;
    }
    size_t n = 0;
    // Counting stops at 39, enough to tell that a text is too long without walking all of it.
    while (n < 39 && text[n])
        ++n;
    if (n != 38 || !platform::ParseGuid(text, out)) {
        *out = CLSID_NULL;
        return CO_E_CLASSSTRING;
    }
    return NOERROR;
}

HRESULT IIDFromString(LPCOLESTR text, IID* out) { return CLSIDFromString(text, out); }

// ---- Memory, apartment ----

void* CoTaskMemAlloc(size_t size) { return std::malloc(size ? size : 1); }
// A size of 0 is raised to 1, because realloc with 0 may free the block and answer null, which
// looks like a failed call.
void* CoTaskMemRealloc(void* p, size_t size) { return std::realloc(p, size ? size : 1); }
void CoTaskMemFree(void* p) { std::free(p); }

namespace {
thread_local int t_comInit = 0;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// The first call on a thread answers S_OK and nested ones S_FALSE. Both are successes and both
// raise the count, so each needs its own CoUninitialize. The arguments are ignored.
HRESULT CoInitializeEx(void*, DWORD) { return t_comInit++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize()
{
    if (t_comInit > 0)
        --t_comInit;
}

// ---- Interface maps ----

HRESULT InternalQueryInterface(void* object, const _INT_ENTRY* map, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!object || !map || !map[0].pFunc)
        return E_NOINTERFACE;
    // IUnknown is answered from the first entry alone, so repeated queries through the same map
    // lead to the same place; COM callers compare these pointers to tell whether two interfaces
    // belong to one object.
    if (IsEqualIID(riid, IID_IUnknown)) {
        if (map[0].pFunc != _INTMAP_OFFSET) {
            // The first interface is found by its resolver, which is asked for IUnknown.
            HRESULT hr = map[0].pFunc(object, map[0].dw, riid, ppv);
            if (hr != S_OK)
                *ppv = nullptr;
            // A success code other than S_OK counts as a refusal, so the caller does not get a
            // success with a null pointer.
            return hr == S_OK ? S_OK : (FAILED(hr) ? hr : E_NOINTERFACE);
        }
        // For an offset entry, dw is the distance in bytes from the start of the object to the
        // interface. object must therefore be the same address the offsets were computed from.
        auto* unk = reinterpret_cast<IUnknown*>(static_cast<char*>(object) + map[0].dw);
        unk->AddRef();
        *ppv = unk;
        return S_OK;
    }
    HRESULT last = E_NOINTERFACE;
    for (const _INT_ENTRY* e = map; e->pFunc; ++e) {
        // An entry without an IID is tried for every request, so its place in the map decides
        // whether it comes before or after the named interfaces.
        if (e->piid && !IsEqualIID(*e->piid, riid))
            continue;
        if (e->pFunc == _INTMAP_OFFSET) {
            auto* unk = reinterpret_cast<IUnknown*>(static_cast<char*>(object) + e->dw);
            unk->AddRef();
            *ppv = unk;
            return S_OK;
        }
        // A resolver that does not answer S_OK does not end the search. Later entries still get
        // their turn, and when none accepts, the code of the last one asked is returned.
        HRESULT hr = e->pFunc(object, e->dw, riid, ppv);
        if (hr == S_OK)
            return S_OK;
        last = hr;
        *ppv = nullptr;
    }
    return last;
}

// ---- Module object, COM object base, class factory ----

HINSTANCE CStateModule::GetModuleInstance()
{
    // Looked up on first use and then kept. Threads that arrive together may each do the lookup,
    // but they ask about the same address.
    HINSTANCE h = m_instance.load();
    if (!h) {
        h = platform::ModuleFromAddress(this);
        m_instance.store(h);
    }
    return h;
}

std::string CStateModule::GetModulePath() { return platform::ModulePath(GetModuleInstance()); }

CCOMObject::~CCOMObject()
{
    if (m_pModule)
        m_pModule->DecrementObjectCount();
}

void CCOMObject::SetModule(CStateModule* module)
{
    // Only the first module is taken. The destructor lowers the count once, so a second increment
    // here would keep the module's object count above zero.
    if (m_pModule || !module)
        return;
    m_pModule = module;
    m_pModule->IncrementObjectCount();
}

HRESULT CStateClassFactory::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
        *ppv = static_cast<IClassFactory*>(this);
        // The caller receives its own reference and must release it.
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT CStateClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Aggregation is refused before the creator runs, so no object has to be undone.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (!m_creator)
        return E_UNEXPECTED;
    return m_creator(m_pModule, riid, ppv);
}

HRESULT CStateClassFactory::LockServer(BOOL lock)
{
    if (m_pModule)
        m_pModule->LockServer(lock);
    return S_OK;
}

// ---- Registration ----

namespace platform {
namespace {

LONG SetString(HKEY key, const char* name, const char* value)
{
    // The size includes the NUL, so the stored string is terminated. value must not be null.
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                         static_cast<DWORD>(std::strlen(value) + 1));
}

}  // namespace

// Empties the key depth first and then deletes it, since a key that still has subkeys cannot be
// removed. A failure part way leaves the subkeys deleted so far deleted.
LONG DeleteKeyRecursive(HKEY parent, const char* subKey)
{
    HKEY key = nullptr;
    LONG rc = RegOpenKeyEx(parent, subKey, 0, KEY_ALL_ACCESS, &key);
    if (rc != ERROR_SUCCESS)
        return rc;
    char name[256];
    for (;;) {
        // Index 0 is read each time because deleting a child moves the next one into its place;
        // counting upwards would skip every second child.
        rc = RegEnumKey(key, 0, name, sizeof name);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc == ERROR_SUCCESS)
            rc = DeleteKeyRecursive(key, name);
        if (rc != ERROR_SUCCESS) {
            RegCloseKey(key);
            return rc;
        }
    }
    // The handle is closed before the key itself is deleted through its parent.
    RegCloseKey(key);
    return RegDeleteKey(parent, subKey);
}

HRESULT RegisterInprocServer(REFCLSID clsid, const char* modulePath, const char* description)
{
    // ServerPath accepts only absolute paths, so any other is refused here rather than written and
    // never found.
    if (!modulePath || modulePath[0] != '/')
        return E_INVALIDARG;
    const std::string keyName = "CLSID\\" + GuidToString(clsid);
    HKEY key = nullptr, server = nullptr;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, keyName.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                       nullptr, &key, nullptr) != ERROR_SUCCESS)
        return E_FAIL;
    // Each step runs only if those before it succeeded, while both handles are still closed below.
    // Keys written before a failure stay in the registry. The empty name stands for the key's
    // default value, which ServerPath reads back.
    bool ok = !description || SetString(key, "", description) == ERROR_SUCCESS;
    ok = ok && RegCreateKeyEx(key, "InprocServer32", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                              &server, nullptr) == ERROR_SUCCESS;
    ok = ok && SetString(server, "", modulePath) == ERROR_SUCCESS;
    ok = ok && SetString(server, "ThreadingModel", "Apartment") == ERROR_SUCCESS;
    if (server)
        RegCloseKey(server);
    RegCloseKey(key);
    return ok ? S_OK : E_FAIL;
}

HRESULT UnregisterInprocServer(REFCLSID clsid)
{
    const std::string keyName = "CLSID\\" + GuidToString(clsid);
    LONG rc = DeleteKeyRecursive(HKEY_CLASSES_ROOT, keyName.c_str());
    // A class that was not registered counts as removed, so unregistering twice succeeds.
    return (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) ? S_OK : HRESULT_FROM_WIN32(rc);
}

HRESULT RegisterObject(const _OBJMAP_ENTRY* entry, CStateModule& module)
{
    // An entry without a class id has nothing to register and is no error.
    if (!entry || !entry->clsid)
        return S_OK;
    std::string path = module.GetModulePath();
    if (path.empty())
        return E_FAIL;
    if (entry->serverType == OBJMAP_LOCAL_SERVER) {
        // Local servers are not started by this layer; the key is still written for the record.
        const std::string keyName = "CLSID\\" + GuidToString(*entry->clsid) + "\\LocalServer32";
        HKEY key = nullptr;
        if (RegCreateKeyEx(HKEY_CLASSES_ROOT, keyName.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                           &key, nullptr) != ERROR_SUCCESS)
            return E_FAIL;
        LONG rc = SetString(key, "", path.c_str());
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? S_OK : E_FAIL;
    }
    return SUCCEEDED(RegisterInprocServer(*entry->clsid, path.c_str(), entry->description)) ? S_OK : E_FAIL;
}

HRESULT UnregisterObject(const _OBJMAP_ENTRY* entry, CStateModule&)
{
    if (entry && entry->clsid && FAILED(UnregisterInprocServer(*entry->clsid)))
        return E_FAIL;
    return S_OK;
}

HRESULT ObjectMapGetClassObject(const _OBJMAP_ENTRY* map, REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    for (const _OBJMAP_ENTRY* e = map; e && e->kind != OBJMAP_END; ++e) {
        // Entries of another kind, or without a factory, are passed over even when their class id
        // matches. The factory's QueryInterface adds the caller's reference.
        if (e->kind == OBJMAP_CREATABLE && e->clsid && e->factory && IsEqualCLSID(*e->clsid, clsid))
            return e->factory->QueryInterface(riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ObjectMapRegister(CStateModule& module, const _OBJMAP_ENTRY* map)
{
    // Checked before the walk so that nothing is written when the module's path is unknown.
    if (module.GetModulePath().empty())
        return SELFREG_E_CLASS;
    for (const _OBJMAP_ENTRY* e = map; e && e->kind != OBJMAP_END; ++e) {
        HRESULT hr = RegisterObject(e, module);
        // The first failure ends the walk; entries registered before it stay registered, and the
        // module's own RegisterServer is not called.
        if (FAILED(hr))
            return hr;
    }
    return module.RegisterServer();
}

HRESULT ObjectMapUnregister(CStateModule& module, const _OBJMAP_ENTRY* map)
{
    // Every entry is removed even when an earlier one could not be.
    HRESULT result = S_OK;
    for (const _OBJMAP_ENTRY* e = map; e && e->kind != OBJMAP_END; ++e) {
        HRESULT hr = UnregisterObject(e, module);
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    HRESULT hr = module.UnregisterServer();
    // The module's own step has run in any case; the first failure among the entries takes
    // precedence over its result.
    return FAILED(result) ? result : hr;
}

HRESULT StateTableGetClassObject(const _STATE_CLASS_INFO* table, REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // A null factory ends the table, so every real entry needs one.
    for (const _STATE_CLASS_INFO* e = table; e && e->factory; ++e) {
        if (e->clsid && IsEqualCLSID(*e->clsid, clsid))
            return e->factory->QueryInterface(riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Writes two things for each entry: a key named after the state under statesKey, whose default
// value is the class id text, and the class's own server registration. The first leads from a
// state name to a class id, the second from the class id to the library.
HRESULT StateTableRegister(CStateModule& module, const _STATE_CLASS_INFO* table, const char* statesKey,
                           const char* descriptionPrefix)
{
    if (!statesKey)
        return E_INVALIDARG;
    const std::string path = module.GetModulePath();
    if (path.empty())
        return SELFREG_E_CLASS;
    for (const _STATE_CLASS_INFO* e = table; e && e->factory; ++e) {
        if (!e->clsid || !e->stateName)
            return E_FAIL;
        const std::string clsidText = GuidToString(*e->clsid);
        HKEY states = nullptr, state = nullptr;
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, statesKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                           &states, nullptr) != ERROR_SUCCESS)
            return E_FAIL;
        LONG rc = RegCreateKeyEx(states, e->stateName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                 &state, nullptr);
        // Only the child handle is needed from here on, so the parent is closed before the result
        // is tested and no return leaks it.
        RegCloseKey(states);
        if (rc != ERROR_SUCCESS)
            return E_FAIL;
        rc = SetString(state, "", clsidText.c_str());
        RegCloseKey(state);
        if (rc != ERROR_SUCCESS)
            return E_FAIL;
        const std::string description = std::string(descriptionPrefix ? descriptionPrefix : "") + e->stateName;
        if (FAILED(RegisterInprocServer(*e->clsid, path.c_str(), description.c_str())))
            return E_FAIL;
    }
    return module.RegisterServer();
}

HRESULT StateTableUnregister(CStateModule& module, const _STATE_CLASS_INFO* table, const char* statesKey)
{
    // A key that is gone already is no error; any other failure ends the walk with E_FAIL.
    for (const _STATE_CLASS_INFO* e = table; e && e->factory; ++e) {
        // Without a states key or a state name only the class registration is removed.
        if (statesKey && e->stateName) {
            const std::string key = std::string(statesKey) + "\\" + e->stateName;
            LONG rc = DeleteKeyRecursive(HKEY_LOCAL_MACHINE, key.c_str());
            if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
                return E_FAIL;
        }
        if (e->clsid && FAILED(UnregisterInprocServer(*e->clsid)))
            return E_FAIL;
    }
    return module.UnregisterServer();
}

// ---- Creation by class id ----

namespace {

struct Servers {
    std::recursive_mutex lock;  // a library's initialisers may create objects while it loads
    std::vector<std::pair<std::string, HMODULE>> loaded;  // path -> module, one load count each
};

Servers& LoadedServers()
{
    // Allocated once and never destroyed, so the list and its lock can still be used by code that
    // runs while the process exits.
    static Servers* s = new Servers;
    return *s;
}

HRESULT ServerPath(REFCLSID clsid, std::string& path)
{
    const std::string keyName = "CLSID\\" + GuidToString(clsid) + "\\InprocServer32";
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return REGDB_E_CLASSNOTREG;
    char buf[4096];
    // One byte is held back for the NUL added below, because a registry string may be stored
    // without one. A value longer than 4095 bytes makes the query fail and the class counts as not
    // registered.
    DWORD type = 0, size = sizeof buf - 1;
    LONG rc = RegQueryValueEx(key, "", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return REGDB_E_CLASSNOTREG;
    buf[std::min<DWORD>(size, sizeof buf - 1)] = '\0';
    path = buf;
    // Only absolute paths: a bare name would depend on where the process happens to look.
    if (path.empty() || path[0] != '/')
        return REGDB_E_CLASSNOTREG;
    return S_OK;
}

HMODULE LoadServer(const std::string& path)
{
    Servers& s = LoadedServers();
    // The lock is held through LoadLibrary, so two threads asking for the same path do not both
    // load it. Paths are compared as text.
    std::lock_guard<std::recursive_mutex> g(s.lock);
    for (auto& [p, m] : s.loaded)
        if (p == path)
            return m;
    HMODULE m = LoadLibrary(path.c_str());
    // A failed load is not recorded, so the next request tries again.
    if (m)
        s.loaded.emplace_back(path, m);
    return m;
}

}  // namespace

void FreeUnusedServers()
{
    // The libraries' own code runs without the lock held: it may create objects in turn.
    Servers& s = LoadedServers();
    std::vector<std::pair<std::string, HMODULE>> loaded;
    {
        std::lock_guard<std::recursive_mutex> g(s.lock);
        // Works on a copy because the list may change while the libraries are being asked.
        loaded = s.loaded;
    }
    for (const auto& [path, module] : loaded) {
        auto canUnload = reinterpret_cast<PFN_DllCanUnloadNow>(GetProcAddress(module, "DllCanUnloadNow"));
        // A library that lacks the function, or answers anything but S_OK, stays loaded.
        if (!canUnload || canUnload() != S_OK)
            continue;
        // Another thread may have removed the same entry since the copy was made. Only the one
        // that erases it calls FreeLibrary, so each recorded load is given back once.
        bool owned = false;
        {
            std::lock_guard<std::recursive_mutex> g(s.lock);
            for (auto it = s.loaded.begin(); it != s.loaded.end(); ++it) {
                if (it->second == module) {
                    s.loaded.erase(it);
                    owned = true;
                    break;
                }
            }
        }
        if (owned)
            FreeLibrary(module);
    }
}

}  // namespace platform

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, void*, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Only in-process servers can be created; a request without that flag fails before the
    // registry is read.
    if (!(clsctx & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    std::string path;
    HRESULT hr = platform::ServerPath(clsid, path);
    if (FAILED(hr))
        return hr;
    // The library stays in the list after this call whatever its DllGetClassObject answers;
    // FreeUnusedServers is what lets it go.
    HMODULE module = platform::LoadServer(path);
    if (!module)
        return CO_E_DLLNOTFOUND;
    auto getClassObject = reinterpret_cast<PFN_DllGetClassObject>(GetProcAddress(module, "DllGetClassObject"));
    if (!getClassObject)
        return CO_E_ERRORINDLL;
    return getClassObject(clsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, clsctx, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    // Guards against a library that reports success but hands back no factory.
    if (!factory)
        return E_UNEXPECTED;
    hr = factory->CreateInstance(outer, riid, ppv);
    // The factory was needed only for this one object, so its reference is released whether or not
    // creation succeeded.
    factory->Release();
    return hr;
}

void CoFreeUnusedLibraries() { platform::FreeUnusedServers(); }
