// Interfaces of a product package (one per router family): the product manager that the host
// object creates for every registered package, and its resource manager.
#pragma once

#include "Platform/Com.h"
#include "Platform/CString.h"
#include "Platform/Guids.h"
#include "Platform/WinTypes.h"

class CUniqueListMember;

// Logical picture ids resolved by a package's resource manager.
enum PRODUCT_RESOURCE {
    PR_ROUTER_ICON = 500,
    PR_ADD_ROUTER_ICON = 501,
    PR_CREATE_FILE_ICON = 502,
    PR_WAN_PORT_PICTURE = 503,
    PR_ROUTER_PICTURE = 507,
    PR_LAN_LINK_PICTURE = 508,
    PR_WAN_LINK_PICTURE = 509,
    PR_WAN_LINK2_PICTURE = 510,
    PR_WAN_PORT2_PICTURE = 511,
};

struct IProductManager : IUnknown {
    // The package's resource manager (made on first use), as IUnknown with one reference for
    // the caller. E_POINTER for a null out.
    virtual HRESULT get_ResourceManager(IUnknown** out) = 0;
    virtual HRESULT get_CreateFileSupported(BOOL* out) = 0;
    // The library's version block, kept by the package; the caller must not free it.
    virtual HRESULT get_VersionInfo(void** out) = 0;
    // S_OK with a new BSTR, S_FALSE with null when the package has no state for the name.
    virtual HRESULT GetStateName(BSTR name, BSTR* out) = 0;
    virtual HRESULT QueryOption(DWORD option, BOOL* out) = 0;
    virtual HRESULT get_RtfFileName(BSTR* out) = 0;
    virtual HRESULT get_HelpFileName(BSTR* out) = 0;
    virtual HRESULT get_TagFileName(BSTR* out) = 0;
};

struct IResourceManager : IUnknown {
    // S_OK with the package module and the resource id; S_FALSE for an id the package does not
    // resolve; E_POINTER for a null module or resourceId.
    virtual HRESULT GetResource(UINT id, HINSTANCE* module, UINT* resourceId, CUniqueListMember* context) = 0;
    // The package library's module handle. E_POINTER for a null out.
    virtual HRESULT get_Module(HINSTANCE* out) = 0;
};
