// The product manager of a package (CWrenProductManager in the Wren package, CHeronProductManager
// in the Heron package): the family's setup and monitor states, its help files, the library's
// version block, and its resource manager.
#pragma once

#include "Localsys/ProductManager.h"
#include "Wrenpack/PackageFamily.h"
#include "Platform/Com.h"

#include <vector>

class CPackageProductManager : public CCOMObject, public IProductManager {
public:
    ~CPackageProductManager() override;

    BEGIN_INTERFACE_MAP(CPackageProductManager)
    INTERFACE_ENTRY(IProductManager)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    // The resource manager, made on the first call and kept; answered as IUnknown with a
    // reference for the caller. E_POINTER for null; the creation's failure.
    HRESULT get_ResourceManager(IUnknown** out) override;
    // 1: the router lists offer creating a configuration file without a router.
    HRESULT get_CreateFileSupported(BOOL* out) override;
    // The library's version block, read on the first call and kept (the caller must not free it).
    // E_FAIL when the library has none, E_OUTOFMEMORY when it cannot be held.
    HRESULT get_VersionInfo(void** out) override;
    // *out null first. "SETUP" and "MONITOR" (any case) and the states the family replaces:
    // S_OK with a new BSTR; S_FALSE with null for any other name; E_OUTOFMEMORY.
    HRESULT GetStateName(BSTR name, BSTR* out) override;
    // 0 for every option.
    HRESULT QueryOption(DWORD option, BOOL* out) override;
    HRESULT get_RtfFileName(BSTR* out) override;
    HRESULT get_HelpFileName(BSTR* out) override;
    HRESULT get_TagFileName(BSTR* out) override;

private:
    std::vector<char> m_versionInfo;  // empty until read
    IResourceManager* m_pResourceManager = nullptr;
};
