// The resource manager of a package (CWrenResourceManager / CHeronResourceManager): the package
// library is the resource module of the wizard's pages, and logical pictures (PRODUCT_RESOURCE)
// resolve to resource ids of it, some chosen by the router's model or the interface in question.
#pragma once

#include "Localsys/ProductManager.h"
#include "Wrenpack/PackageFamily.h"
#include "Platform/Com.h"

class CInterface;

class CPackageResourceManager : public CCOMObject, public IResourceManager {
public:
    BEGIN_INTERFACE_MAP(CPackageResourceManager)
    INTERFACE_ENTRY(IResourceManager)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    // S_OK with the package's module and the resource id; S_FALSE for an id the package does not
    // resolve (outs untouched); E_POINTER for a null module or resourceId. Heron: the WAN-port
    // pictures (503, 511) answer E_INVALIDARG without an interface context or for an interface
    // number above 1, E_FAIL when the onboard models' strings are missing.
    HRESULT GetResource(UINT id, HINSTANCE* module, UINT* resourceId, CUniqueListMember* context) override;
    // The package library's module handle.
    HRESULT get_Module(HINSTANCE* out) override;

    // 1 when the interface is an onboard WAN port of its router's model (number 0 of a model
    // whose port 0 is the kind of the interface), 0 when not. E_INVALIDARG without an interface
    // or above number 1; the failures of the reads.
    static HRESULT IsOnboardWANPort(CUniqueListMember* context, int* onboard);
};
