// The component model: interfaces with reference counts, interface maps walked by one
// QueryInterface, class factories, a module object counting locks and live objects, the
// COM object base of the system, creation by class id from plug-in libraries registered in the
// registry store, and the four entry points every plug-in exports.
#pragma once

#include "Platform/Guids.h"
#include "Platform/WinTypes.h"

#include <atomic>
#include <new>
#include <string>

using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using LPUNKNOWN = struct IUnknown*;

#define STDMETHODCALLTYPE
#define STDMETHOD(name) virtual HRESULT name
#define STDMETHOD_(type, name) virtual type name
#define STDMETHODIMP HRESULT
#define STDMETHODIMP_(type) type

#define NOERROR S_OK
#define CO_E_NOTINITIALIZED MAKE_HRESULT_VALUE(0x800401F0u)
#define CO_E_CLASSSTRING MAKE_HRESULT_VALUE(0x800401F3u)
#define CO_E_DLLNOTFOUND MAKE_HRESULT_VALUE(0x800401F8u)
#define CO_E_ERRORINDLL MAKE_HRESULT_VALUE(0x800401F9u)
#define SELFREG_E_TYPELIB MAKE_HRESULT_VALUE(0x80040200u)

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC | CLSCTX_LOCAL_SERVER;

inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_MULTITHREADED = 0x0;

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

// ---- GUID text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" ----

// *out: a new UTF-16 text from CoTaskMemAlloc (free with CoTaskMemFree).
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* out);
HRESULT StringFromIID(REFIID iid, LPOLESTR* out);
// Writes the text into buf of cch characters; answers the characters written with the zero
// (39), or 0 when buf is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR buf, int cch);
// Reads the braced text (hex digits in either case). CO_E_CLASSSTRING for anything else.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out);
HRESULT IIDFromString(LPCOLESTR text, IID* out);

namespace platform {
// Narrow forms of the same text, as the registry keeps it.
std::string GuidToString(REFGUID guid);
bool GuidFromString(const char* text, GUID* out);
}  // namespace platform

// ---- Memory, apartment ----

void* CoTaskMemAlloc(size_t size);
void* CoTaskMemRealloc(void* p, size_t size);
void CoTaskMemFree(void* p);

// Per-thread counts; S_OK for the first call on a thread, S_FALSE for later ones. Creation does
// not require them.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
void CoUninitialize();

// ---- Interface maps ----

// Resolver of a map entry: (object, entry value, asked id, out) -> result.
using INTMAP_RESOLVER = HRESULT (*)(void* object, DWORD_PTR value, REFIID riid, void** ppv);

// One entry per interface; the map ends with an entry whose resolver is null. A null id matches
// every id. The resolver _INTMAP_OFFSET means the interface lies at object + value.
struct _INT_ENTRY {
    const IID* piid;
    INTMAP_RESOLVER pFunc;
    DWORD_PTR dw;
};

#define _INTMAP_OFFSET (reinterpret_cast<INTMAP_RESOLVER>(static_cast<intptr_t>(-1)))

namespace platform {
// Offset of the Base part within a Derived object.
template <class Base, class Derived>
inline DWORD_PTR OffsetOfBase()
{
    constexpr uintptr_t fake = 0x10000;
    return static_cast<DWORD_PTR>(
        reinterpret_cast<uintptr_t>(static_cast<Base*>(reinterpret_cast<Derived*>(fake))) - fake);
}
}  // namespace platform

// The QueryInterface behind every class: IUnknown answers the first entry's interface; otherwise
// the first entry that answers wins. The found interface is AddRef'd. Nothing found: *ppv null
// and the last resolver's failure, or E_NOINTERFACE.
HRESULT InternalQueryInterface(void* object, const _INT_ENTRY* map, REFIID riid, void** ppv);

// Interface map of a class: a static GetInterfaceMap answering the table.
#define BEGIN_INTERFACE_MAP(cls)                            \
    static const _INT_ENTRY* GetInterfaceMap()              \
    {                                                       \
        using _MapClass [[maybe_unused]] = cls;             \
        static const _INT_ENTRY _entries[] = {
#define INTERFACE_ENTRY(itf) {&IID_##itf, _INTMAP_OFFSET, platform::OffsetOfBase<itf, _MapClass>()},
#define INTERFACE_ENTRY_IID(iid, itf) {&(iid), _INTMAP_OFFSET, platform::OffsetOfBase<itf, _MapClass>()},
#define INTERFACE_ENTRY_FUNC(piid, value, func) {(piid), (func), static_cast<DWORD_PTR>(value)},
#define END_INTERFACE_MAP()         \
    {nullptr, nullptr, 0}           \
    }                               \
    ;                               \
    return _entries;                \
    }

// ---- Module object and the COM object base ----

// One static object per library: counts server locks and live objects and knows the library.
class CStateModule {
public:
    CStateModule() = default;
    CStateModule(const CStateModule&) = delete;
    CStateModule& operator=(const CStateModule&) = delete;
    virtual ~CStateModule() = default;

    // Hooks called last by DllRegisterServer / DllUnregisterServer; answer 1 (S_FALSE) here.
    virtual HRESULT RegisterServer() { return 1; }
    virtual HRESULT UnregisterServer() { return 1; }

    LONG LockServer(BOOL lock) { return lock ? Lock() : Unlock(); }
    LONG Lock() { return ++m_lockCount; }
    LONG Unlock() { return --m_lockCount; }
    LONG IncrementObjectCount() { return ++m_objectCount; }
    LONG DecrementObjectCount() { return --m_objectCount; }
    LONG GetLockCount() const { return m_lockCount.load(); }
    LONG GetObjectCount() const { return m_objectCount.load(); }
    // S_OK when neither locks nor live objects remain, else S_FALSE.
    HRESULT CanUnloadNow() const { return (m_lockCount.load() == 0 && m_objectCount.load() == 0) ? S_OK : S_FALSE; }

    // The library holding this module object (found from its own address on first use).
    HINSTANCE GetModuleInstance();
    void SetModuleInstance(HINSTANCE instance) { m_instance.store(instance); }
    // Absolute path of that library; empty when unknown.
    std::string GetModulePath();

private:
    std::atomic<LONG> m_lockCount{0};
    std::atomic<LONG> m_objectCount{0};
    std::atomic<HINSTANCE> m_instance{nullptr};
};

// Base of the system's COM objects: the module it counts in and an interlocked reference count
// (0 after construction). What Release does at 0 is the derived class's choice.
class CCOMObject {
public:
    CCOMObject() = default;
    CCOMObject(const CCOMObject&) = delete;
    CCOMObject& operator=(const CCOMObject&) = delete;
    // Lowers the module's live-object count when a module is set.
    virtual ~CCOMObject();

    // Sets the module and raises its live-object count (once; a second call is ignored).
    void SetModule(CStateModule* module);
    CStateModule* GetModule() const { return m_pModule; }

    ULONG InternalAddRef() { return static_cast<ULONG>(++m_cRef); }
    ULONG InternalRelease() { return static_cast<ULONG>(--m_cRef); }
    LONG GetRefCount() const { return m_cRef.load(); }

protected:
    CStateModule* m_pModule = nullptr;
    std::atomic<LONG> m_cRef{0};
};

// QueryInterface over the class's map, interlocked AddRef, Release deleting at 0.
#define DECLARE_COM_UNKNOWN()                                                                 \
    HRESULT QueryInterface(REFIID riid, void** ppv) override                                  \
    {                                                                                         \
        return InternalQueryInterface(this, GetInterfaceMap(), riid, ppv);                    \
    }                                                                                         \
    ULONG AddRef() override { return InternalAddRef(); }                                      \
    ULONG Release() override                                                                  \
    {                                                                                         \
        ULONG n = InternalRelease();                                                          \
        if (n == 0)                                                                           \
            delete this;                                                                      \
        return n;                                                                             \
    }

// ---- Class factories ----

// Makes one object for a module and answers it queried for riid.
using PFN_COM_CREATOR = HRESULT (*)(CStateModule* module, REFIID riid, void** ppv);

namespace platform {
// new T (E_OUTOFMEMORY when that fails), SetModule, then T's QueryInterface; an object that
// answers no reference is deleted again.
template <class T>
HRESULT CreateComObject(CStateModule* module, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    T* object = new (std::nothrow) T;
    if (!object)
        return E_OUTOFMEMORY;
    object->SetModule(module);
    HRESULT hr = object->QueryInterface(riid, ppv);
    if (FAILED(hr) || !*ppv) {
        delete object;
        *ppv = nullptr;
        return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    return hr;
}
}  // namespace platform

// Static class factory: AddRef and Release answer 1; refuses aggregation; counts locks on the
// module.
class CStateClassFactory : public IClassFactory {
public:
    CStateClassFactory(CStateModule* module, PFN_COM_CREATOR creator) : m_pModule(module), m_creator(creator) {}
    virtual ~CStateClassFactory() = default;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT LockServer(BOOL lock) override;

    CStateModule* GetModule() const { return m_pModule; }

private:
    CStateModule* m_pModule;
    PFN_COM_CREATOR m_creator;
};

template <class T>
class CStateClassFactoryT : public CStateClassFactory {
public:
    explicit CStateClassFactoryT(CStateModule* module) : CStateClassFactory(module, &platform::CreateComObject<T>) {}
};

// ---- Object map of a plug-in ----

inline constexpr DWORD OBJMAP_END = 0;
inline constexpr DWORD OBJMAP_CREATABLE = 2;
inline constexpr DWORD OBJMAP_INPROC_SERVER = 1;
inline constexpr DWORD OBJMAP_LOCAL_SERVER = 4;
inline constexpr DWORD OBJMAP_APARTMENT = 2;

// One entry per class; the map ends with an entry of kind OBJMAP_END.
struct _OBJMAP_ENTRY {
    DWORD kind;                      // OBJMAP_CREATABLE, or OBJMAP_END
    CStateClassFactory* factory;
    const CLSID* clsid;
    const char* progId;              // unused; null
    DWORD serverType;                // OBJMAP_INPROC_SERVER or OBJMAP_LOCAL_SERVER
    DWORD flags;                     // OBJMAP_APARTMENT
    const char* description;         // default value of the class id key; may be null
};

// One entry per state class of a state plug-in; the table ends with an entry whose factory is null.
struct _STATE_CLASS_INFO {
    CStateClassFactory* factory;
    const CLSID* clsid;
    const char* stateName;  // may nest with backslashes, e.g. SetupLayer3\IPD
};

namespace platform {
// Writes HKEY_CLASSES_ROOT\CLSID\{id}: default = description (when given), and below it
// "InprocServer32" with default = modulePath (absolute) and "ThreadingModel" = "Apartment".
// E_INVALIDARG for a relative path; E_FAIL when a key or value cannot be written.
HRESULT RegisterInprocServer(REFCLSID clsid, const char* modulePath, const char* description = nullptr);
// Deletes HKEY_CLASSES_ROOT\CLSID\{id} with everything below it; S_OK also when absent.
HRESULT UnregisterInprocServer(REFCLSID clsid);
// Deletes parent\subKey depth first; answers the first error (ERROR_SUCCESS when done).
LONG DeleteKeyRecursive(HKEY parent, const char* subKey);

// The entry points over an object map.
HRESULT ObjectMapGetClassObject(const _OBJMAP_ENTRY* map, REFCLSID clsid, REFIID riid, void** ppv);
HRESULT ObjectMapRegister(CStateModule& module, const _OBJMAP_ENTRY* map);
HRESULT ObjectMapUnregister(CStateModule& module, const _OBJMAP_ENTRY* map);
// Registration of one entry under the module's library path; E_FAIL when a key or value cannot be
// written (or the path is unknown). Unregistration: E_FAIL when the key exists but cannot be deleted.
// Unregistering a map removes every entry, then answers the first failure or the module's hook.
HRESULT RegisterObject(const _OBJMAP_ENTRY* entry, CStateModule& module);
HRESULT UnregisterObject(const _OBJMAP_ENTRY* entry, CStateModule& module);

// The entry points over a state-class table. Registration writes, per class, HKEY_LOCAL_MACHINE
// statesKey\<state name> (default = the class id text) and the class id's in-process server
// entry with the description prefix + state name; it stops with E_FAIL at the first class that
// cannot be written (earlier ones stay) and then answers the module's RegisterServer hook.
// Unregistration removes both keys of every class (the state name's parent keys stay); a missing
// key is no error, a key that cannot be deleted ends it with E_FAIL.
HRESULT StateTableGetClassObject(const _STATE_CLASS_INFO* table, REFCLSID clsid, REFIID riid, void** ppv);
HRESULT StateTableRegister(CStateModule& module, const _STATE_CLASS_INFO* table, const char* statesKey,
                           const char* descriptionPrefix);
HRESULT StateTableUnregister(CStateModule& module, const _STATE_CLASS_INFO* table, const char* statesKey);

// Unloads every library loaded by CoCreateInstance / CoGetClassObject whose DllCanUnloadNow
// answers S_OK.
void FreeUnusedServers();
}  // namespace platform

// Entry points of a plug-in.
using PFN_DllGetClassObject = HRESULT (*)(REFCLSID clsid, REFIID riid, void** ppv);
using PFN_DllCanUnloadNow = HRESULT (*)();
using PFN_DllRegisterServer = HRESULT (*)();
using PFN_DllUnregisterServer = HRESULT (*)();

#define TRELLAN_EXPORT extern "C" __attribute__((visibility("default")))

// Defines the four exported entry points of a plug-in over its module object and object map.
#define TRELLAN_PLUGIN_ENTRY_POINTS(module, objectMap)                                           \
    TRELLAN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)            \
    {                                                                                          \
        return platform::ObjectMapGetClassObject(objectMap, clsid, riid, ppv);                   \
    }                                                                                          \
    TRELLAN_EXPORT HRESULT DllCanUnloadNow() { return (module).CanUnloadNow(); }                \
    TRELLAN_EXPORT HRESULT DllRegisterServer() { return platform::ObjectMapRegister(module, objectMap); } \
    TRELLAN_EXPORT HRESULT DllUnregisterServer() { return platform::ObjectMapUnregister(module, objectMap); }

// The same over a state-class table, registered under HKEY_LOCAL_MACHINE statesKey.
#define TRELLAN_STATE_PLUGIN_ENTRY_POINTS(module, table, statesKey, descriptionPrefix)            \
    TRELLAN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)            \
    {                                                                                          \
        return platform::StateTableGetClassObject(table, clsid, riid, ppv);                      \
    }                                                                                          \
    TRELLAN_EXPORT HRESULT DllCanUnloadNow() { return (module).CanUnloadNow(); }                \
    TRELLAN_EXPORT HRESULT DllRegisterServer()                                                   \
    {                                                                                          \
        return platform::StateTableRegister(module, table, statesKey, descriptionPrefix);        \
    }                                                                                          \
    TRELLAN_EXPORT HRESULT DllUnregisterServer() { return platform::StateTableUnregister(module, table, statesKey); }

// ---- Creation by class id ----

// Finds HKEY_CLASSES_ROOT\CLSID\{id}\InprocServer32 (an absolute path), loads the library and
// asks its DllGetClassObject. REGDB_E_CLASSNOTREG when not registered; CO_E_DLLNOTFOUND when the
// library cannot be loaded; CO_E_ERRORINDLL when it lacks the entry point.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, void* serverInfo, REFIID riid, void** ppv);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID riid, void** ppv);
void CoFreeUnusedLibraries();
