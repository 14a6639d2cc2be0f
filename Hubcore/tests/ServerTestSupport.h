// Registration of Hubcore and of the test handlers in a test's own registry store, the common
// resources and a package's names, and registry look-ups.
#pragma once

#include "Hubcore/ErrorManager.h"
#include "Hubcore/tests/handler/TestHandler.h"
#include "IsolatedTestSupport.h"
#include "Platform/Registry.h"
#include "Platform/Resource.h"

#include <sodium.h>

#include <dlfcn.h>
#include <sys/wait.h>

#include <cstdlib>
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

// The host's registration step: `trellan --register FILE` (or --unregister) into this process's
// registry store. The program's exit status (0 done, 1 a failure), -1 when it could not be run.
inline int RegisterWithHost(const std::string& library, bool unregister = false)
{
    const std::string command = "TRELLAN_REGISTRY='" + std::string(platform::RegistryStorePath()) + "' '" +
                                std::string(TRELLAN_BIN_DIR) + "/trellan' " +
                                (unregister ? "--unregister '" : "--register '") + library + "' >/dev/null 2>&1";
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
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

// The common resource module, loaded by file name as the monitor loads it.
class CommonResources {
public:
    CommonResources() : m_module(LoadLibrary((std::string(TRELLAN_BIN_DIR) + "/Uiassets.dll").c_str())) {}
    ~CommonResources()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    CommonResources(const CommonResources&) = delete;
    CommonResources& operator=(const CommonResources&) = delete;
    bool Loaded() const { return m_module != nullptr; }

private:
    HMODULE m_module;
};

// A package's interface names, for the current resource module.
inline const char* kPackageStrings = "2801 Ethernet %d\n2812 Serial %d\n2813 BRI %d\n";

}  // namespace hub_test
