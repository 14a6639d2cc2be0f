// Registration of Hubcore and of the test handlers in a test's own registry store, the common
// texts, and registry look-ups.
#pragma once

#include "Hubcore/ErrorManager.h"
#include "Hubcore/tests/handler/TestHandler.h"
#include "IsolatedTestSupport.h"
#include "Platform/Registry.h"
#include "Platform/Resource.h"

#include <sodium.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace hub_test {

inline std::string HubcorePath() { return std::string(TRELLAN_BIN_DIR) + "/libHubcore.so"; }
inline std::string TestHandlerPath() { return std::string(TRELLAN_BIN_DIR) + "/HubcoreTestHandler.so"; }
inline std::string HandlerKey(REFCLSID clsid) { return std::string(ERRORS_KEY) + "\\" + platform::GuidToString(clsid); }
inline std::string ClassKey(REFCLSID clsid) { return "CLSID\\" + platform::GuidToString(clsid); }

inline bool KeyExists(HKEY root, const std::string& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

inline std::string ReadString(HKEY root, const std::string& keyName, const char* value)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    char buf[1024] = {};
    DWORD type = 0, size = sizeof buf - 1;
    LONG rc = RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_SZ ? std::string(buf) : "<no value>";
}

// Runs one of a library's registration entry points ("DllRegisterServer" or
// "DllUnregisterServer"), as the set-up program does.
inline HRESULT RunRegistration(const std::string& library, const char* entry)
{
    HMODULE module = LoadLibrary(library.c_str());
    if (module == nullptr)
        return E_FAIL;
    auto run = reinterpret_cast<PFN_DllRegisterServer>(GetProcAddress(module, entry));
    HRESULT hr = run ? run() : E_FAIL;
    FreeLibrary(module);
    return hr;
}

// A string module: a copy of a small library with a companion ".strings" file.
class StringModule {
public:
    StringModule(const std::string& path, const std::string& strings)
    {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&sodium_init), &info) == 0 || info.dli_fname == nullptr)
            throw std::runtime_error("no library to copy");
        std::filesystem::copy_file(info.dli_fname, path, std::filesystem::copy_options::overwrite_existing);
        WriteFile(path + ".strings", strings);
        m_module = LoadLibrary(path.c_str());
        if (m_module == nullptr)
            throw std::runtime_error("cannot load the string module");
    }
    ~StringModule() { FreeLibrary(m_module); }
    StringModule(const StringModule&) = delete;
    StringModule& operator=(const StringModule&) = delete;
    HMODULE Get() const { return m_module; }

private:
    HMODULE m_module = nullptr;
};

// The common resources' texts of the error handling, as the monitor's resource library has them.
inline const char* kCommonStrings =
    "2718  WAN Link Down \n2719  is down. \n2720  LAN link down. \n2721  is down.\n"
    "2723  is up. \n2724  is up. \n2726  WAN link shutdown. \n2727  LAN link shutdown. \n"
    "2728  Connection administratively down. \n2729  WAN link up. \n2730  LAN link up. \n"
    "2731 Testing WAN connection, please wait.\n2732 Testing LAN connection, please wait.\n"
    "2733  Kolvex Trellan Monitor \n2734  Interface: \n2735  Router Name: \n2736  Router Model: \n"
    "2737  IP Address: \n2738 \\n\n2739  is Up.\n2740  is Down.\n2741  is Shutdown.\n2742  is Not Configured.\n";

// A package's interface names, for the current resource module.
inline const char* kPackageStrings = "2801 Ethernet %d\n2812 Serial %d\n2813 BRI %d\n";

}  // namespace hub_test
