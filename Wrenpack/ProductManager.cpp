/*
 * Answers the host's questions about one product package. Fixed answers come from the constants in
 * package::, replacement state names from a small table, and the texts go out as new BSTRs through
 * NewText. The resource manager and the version block are made on first request and kept in the
 * object, so later calls skip the work; a failed attempt keeps nothing and is tried again on the
 * next call. Every method that answers through an out pointer tests that pointer first.
 */
#include "Wrenpack/ProductManager.h"

#include "Platform/Bstr.h"
#include "Platform/Resource.h"
#include "Wrenpack/PackageFamily.h"
#include "Wrenpack/ResourceManager.h"

#include <new>
#include <strings.h>

namespace {

HRESULT NewText(const char* text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = platform::AllocBstrFromUtf8(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

struct STATE_NAME {
    const char* asked;
    const char* answer;
};

// Role keywords and the shared states this family replaces (compared without regard to case).
constexpr STATE_NAME kStateNames[] = {
    {"SETUP", "HeronSetup\\HeronSState"},
    {"MONITOR", "HeronMonitor"},
#if defined(TRELLAN_HERON_PACKAGE)
    {"SetupWAN\\SelectWANIFDState", "HeronSetup\\HeronSelectWANIFDState"},
#endif
};

}  // namespace

CPackageProductManager::~CPackageProductManager()
{
    if (m_pResourceManager)
        m_pResourceManager->Release();
}

HRESULT CPackageProductManager::get_ResourceManager(IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!m_pResourceManager) {
        void* made = nullptr;
        HRESULT hr = platform::CreateComObject<CPackageResourceManager>(&package::Module(), IID_IResourceManager, &made);
        if (FAILED(hr))
            return hr;
        m_pResourceManager = static_cast<IResourceManager*>(made);
    }
    // The member keeps the reference from the creation until the destructor; this QueryInterface
    // adds the caller's own, so a caller's Release doesn't destroy the kept object.
    return m_pResourceManager->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
}

HRESULT CPackageProductManager::get_CreateFileSupported(BOOL* out)
{
    if (!out)
        return E_POINTER;
    *out = TRUE;
    return S_OK;
}

HRESULT CPackageProductManager::get_VersionInfo(void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (m_versionInfo.empty()) {
        char path[MAX_PATH + 1] = {};
        if (!GetModuleFileName(package::Module().GetModuleInstance(), path, sizeof path))
            return E_FAIL;
        DWORD handle = 0;
        DWORD size = GetFileVersionInfoSize(path, &handle);
        if (size == 0)
            return E_FAIL;
        std::vector<char> block;
        try {
            block.resize(size);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        if (!GetFileVersionInfo(path, handle, size, block.data()))
            return E_FAIL;
        // Stored only after both reads worked, so an empty vector still means not read yet. It
        // isn't changed afterwards, which keeps the pointers already handed out valid for the life
        // of the object.
        m_versionInfo = std::move(block);
    }
    *out = m_versionInfo.data();
    return S_OK;
}

HRESULT CPackageProductManager::GetStateName(BSTR name, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!name)
        return S_FALSE;
    std::string asked = platform::BstrToUtf8(name);
    // Whole names are compared, so "setup" finds the SETUP row, while in the Wren build
    // "SetupWAN\SelectWANIFDState" matches no row and gets S_FALSE.
    for (const STATE_NAME& entry : kStateNames)
        if (::strcasecmp(asked.c_str(), entry.asked) == 0)
            return NewText(entry.answer, out);
    return S_FALSE;
}

HRESULT CPackageProductManager::QueryOption(DWORD, BOOL* out)
{
    if (!out)
        return E_POINTER;
    *out = FALSE;
    return S_OK;
}

HRESULT CPackageProductManager::get_RtfFileName(BSTR* out) { return NewText(package::kRtfFile, out); }

HRESULT CPackageProductManager::get_HelpFileName(BSTR* out) { return NewText(package::kHelpFile, out); }

HRESULT CPackageProductManager::get_TagFileName(BSTR* out) { return NewText(package::kTagFile, out); }
