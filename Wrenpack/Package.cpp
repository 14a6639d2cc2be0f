// The package library: its module object with the registration hooks that write and remove the
// package's key under "Packages", the object map of its product manager, the entry points and
// the version block.
#include "Platform/Com.h"
#include "Platform/Registry.h"
#include "Platform/Resource.h"
#include "Wrenpack/PackageFamily.h"
#include "Wrenpack/ProductManager.h"

#include <cstring>
#include <string>

namespace {

std::string PackageKey() { return std::string(package::kPackagesKey) + "\\" + package::kPackageName; }

LONG SetText(HKEY key, const char* name, const std::string& text)
{
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1));
}

class CPackageModule : public CStateModule {
public:
    // The package's key: the product manager's class id and the model list. E_FAIL when the key
    // or a value cannot be written.
    HRESULT RegisterServer() override
    {
        HKEY key = nullptr;
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, PackageKey().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                           nullptr, &key, nullptr) != ERROR_SUCCESS)
            return E_FAIL;
        LONG rc = SetText(key, "", platform::GuidToString(package::kProductManagerClass));
        if (rc == ERROR_SUCCESS)
            rc = SetText(key, "SVT", package::kModels);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? S_OK : E_FAIL;
    }
    // Deletes the package's key; a key that is gone already is no error.
    HRESULT UnregisterServer() override
    {
        LONG rc = platform::DeleteKeyRecursive(HKEY_LOCAL_MACHINE, PackageKey().c_str());
        return (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) ? S_OK : E_FAIL;
    }
};

CPackageModule g_module;
CStateClassFactoryT<CPackageProductManager> g_factory(&g_module);

const _OBJMAP_ENTRY g_objectMap[] = {
    {OBJMAP_CREATABLE, &g_factory, &package::kProductManagerClass, nullptr, OBJMAP_INPROC_SERVER, OBJMAP_APARTMENT,
     nullptr},
    {OBJMAP_END, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

}  // namespace

CStateModule& package::Module() { return g_module; }

TRELLAN_PLUGIN_ENTRY_POINTS(g_module, g_objectMap)

TRELLAN_VERSION_INFO = {
    {"CompanyName", "Kolvex Systems"},
    {"FileDescription", package::kHeron ? "Kolvex Trellan Heron Router package" : "Kolvex Trellan Wren Router package"},
    {"FileVersion", "1.0.0.1"},
    {"LegalCopyright", "Copyright (C) 1999-2001 Kolvex Systems"},
    {"ProductName", "Kolvex Trellan"},
    {"ProductVersion", "1.0.0.1"},
    {nullptr, nullptr},
};
