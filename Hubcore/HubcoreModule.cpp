/*
 * Defines the module object, the factories for its two classes and the map that the exported entry
 * points use to find them. Registration adds the key from which error managers learn of the
 * handler.
 */
#include "Hubcore/HubcoreModule.h"

#include "Hubcore/ErrorManager.h"
#include "Hubcore/InterfaceErrorHandler.h"
#include "Platform/Registry.h"

#include <string>

namespace {

// Defined first, so it is constructed before the factories that receive its address and destroyed
// after them.
CHubcoreModule g_module;

CStateClassFactoryT<CErrorManager> g_managerFactory(&g_module);
CStateClassFactoryT<CInterfaceErrorHandler> g_handlerFactory(&g_module);

const _OBJMAP_ENTRY g_objectMap[] = {
    {OBJMAP_CREATABLE, &g_managerFactory, &CLSID_ErrorManager, nullptr, OBJMAP_INPROC_SERVER, OBJMAP_APARTMENT, nullptr},
    {OBJMAP_CREATABLE, &g_handlerFactory, &CLSID_InterfaceErrorHandler, nullptr, OBJMAP_INPROC_SERVER,
     OBJMAP_APARTMENT, nullptr},
    {OBJMAP_END, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

}  // namespace

CHubcoreModule& HubcoreModule() { return g_module; }

HRESULT CHubcoreModule::RegisterServer()
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, CInterfaceErrorHandler::RegistryKey().c_str(), 0, nullptr,
                       REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return E_FAIL;
    // Creating the key is enough: the error manager reads only subkey names.
    RegCloseKey(key);
    return S_OK;
}

HRESULT CHubcoreModule::UnregisterServer()
{
    const LONG rc = RegDeleteKey(HKEY_LOCAL_MACHINE, CInterfaceErrorHandler::RegistryKey().c_str());
    // A missing key counts as success, so unregistering twice works.
    return (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) ? S_OK : E_FAIL;
}

TRELLAN_PLUGIN_ENTRY_POINTS(g_module, g_objectMap)
