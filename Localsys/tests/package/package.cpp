// A product package for the tests: a product manager with its resource manager, registering
// itself under the product key's "Packages" key.
#include "Localsys/ProductManager.h"
#include "Localsys/tests/package/TestPackage.h"
#include "Platform/Bstr.h"
#include "Platform/Com.h"
#include "Platform/Registry.h"

#include <cstring>
#include <string>

namespace {

constexpr const char* kPackagesKey = "SOFTWARE\\Kolvex Systems\\Kolvex Trellan\\Packages";

class CTestPackageModule : public CStateModule {
public:
    // Builds the package's key, writes the class id text as its default value and the model list
    // as "SVT". A failure at any step comes back as E_FAIL, and a key already created by then
    // stays in place.
    HRESULT RegisterServer() override
    {
        std::string key = std::string(kPackagesKey) + "\\" + kTestPackageName;
        std::string clsid = platform::GuidToString(CLSID_LocalsysTestPackage);
        HKEY k = nullptr;
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                           &k, nullptr) != ERROR_SUCCESS)
            return E_FAIL;
        // The size counts the terminating null, which belongs to REG_SZ data: the model list
        // "TS-A,TS-B" has 9 characters and is stored as 10 bytes.
        LONG rc = RegSetValueEx(k, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                                static_cast<DWORD>(clsid.size() + 1));
        // The second write runs only after the first succeeded, so rc keeps the first error and
        // the key is still closed once on either path.
        if (rc == ERROR_SUCCESS)
            rc = RegSetValueEx(k, "SVT", 0, REG_SZ, reinterpret_cast<const BYTE*>(kTestPackageModels),
                               static_cast<DWORD>(std::strlen(kTestPackageModels) + 1));
        RegCloseKey(k);
        return rc == ERROR_SUCCESS ? S_OK : E_FAIL;
    }
    HRESULT UnregisterServer() override
    {
        std::string key = std::string(kPackagesKey) + "\\" + kTestPackageName;
        // The key path has to be built just as in RegisterServer, or the entry would be left
        // behind. The result is not looked at, so S_OK is returned whether or not the key existed.
        platform::DeleteKeyRecursive(HKEY_LOCAL_MACHINE, key.c_str());
        return S_OK;
    }
};

// Shared by the class factory, both managers, the plugin entry points and the object count.
// Objects of one source file are constructed in order, so it stands ahead of g_factory, which
// receives its address.
CTestPackageModule g_module;

BSTR NewBstr(const char* text)
{
    return platform::AllocBstrFromUtf8(text);
}

class CTestResourceManager : public CCOMObject, public IResourceManager {
public:
    BEGIN_INTERFACE_MAP(CTestResourceManager)
    INTERFACE_ENTRY(IResourceManager)
    END_INTERFACE_MAP()

    DECLARE_COM_UNKNOWN()

    HRESULT GetResource(UINT id, HINSTANCE* module, UINT* resourceId, CUniqueListMember*) override
    {
        if (module == nullptr || resourceId == nullptr)
            return E_POINTER;
        // Any other id gives S_FALSE with both outputs left as they were. S_FALSE passes
        // SUCCEEDED, so a caller has to compare with S_OK before using them.
        if (id != PR_ROUTER_ICON)
            return S_FALSE;
        *module = g_module.GetModuleInstance();
        *resourceId = 2503;
        return S_OK;
    }
    HRESULT get_Module(HINSTANCE* out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = g_module.GetModuleInstance();
        return S_OK;
    }
};

// Hands out fixed answers, and creates its resource manager on the first request, keeping it until
// destruction.
class CTestProductManager : public CCOMObject, public IProductManager {
public:
    BEGIN_INTERFACE_MAP(CTestProductManager)
    INTERFACE_ENTRY(IProductManager)
    END_INTERFACE_MAP()

    DECLARE_COM_UNKNOWN()

    ~CTestProductManager() override
    {
        // The pointer is still null when get_ResourceManager was never called or could not create
        // the object.
        if (m_resources != nullptr)
            m_resources->Release();
    }

    HRESULT get_ResourceManager(IUnknown** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (m_resources == nullptr) {
            void* p = nullptr;
            HRESULT hr = platform::CreateComObject<CTestResourceManager>(&g_module, IID_IResourceManager, &p);
            if (FAILED(hr))
                return hr;
            // The pointer was requested as IID_IResourceManager, so it may be cast from void* to
            // that interface and to no other.
            m_resources = static_cast<IResourceManager*>(p);
        }
        // QueryInterface gives the caller a reference of its own; the one in m_resources stays
        // with this object.
        return m_resources->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
    }
    HRESULT get_CreateFileSupported(BOOL* out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = TRUE;
        return S_OK;
    }
    HRESULT get_VersionInfo(void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetStateName(BSTR name, BSTR* out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        // No state name is supplied: the output is null together with a success code, so callers
        // must check the pointer as well.
        return S_FALSE;
    }
    HRESULT QueryOption(DWORD, BOOL* out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = FALSE;
        return S_OK;
    }
    HRESULT get_RtfFileName(BSTR* out) override { return Text("HeronAll_RTF.rtf", out); }
    HRESULT get_HelpFileName(BSTR* out) override { return Text("Ktl_WHlp.hlp", out); }
    HRESULT get_TagFileName(BSTR* out) override { return Text("DataTest.tag", out); }

private:
    // Common part of the three file name getters. Each call allocates a new string, which by COM
    // convention the caller frees.
    static HRESULT Text(const char* text, BSTR* out)
    {
        if (out == nullptr)
            return E_POINTER;
        *out = NewBstr(text);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    IResourceManager* m_resources = nullptr;
};

CStateClassFactoryT<CTestProductManager> g_factory(&g_module);

// The array is passed on without a count, so the OBJMAP_END row marks its end and further classes
// go before it.
const _OBJMAP_ENTRY g_objectMap[] = {
    {OBJMAP_CREATABLE, &g_factory, &CLSID_LocalsysTestPackage, nullptr, OBJMAP_INPROC_SERVER, OBJMAP_APARTMENT,
     "Localsys test package"},
    {OBJMAP_END, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

}  // namespace

TRELLAN_PLUGIN_ENTRY_POINTS(g_module, g_objectMap)

// Live objects of the package (product and resource managers).
TRELLAN_EXPORT LONG TestPackageObjectCount()
{
    return g_module.GetObjectCount();
}
