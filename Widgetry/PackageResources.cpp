#include "Widgetry/PackageResources.h"

#include "Localsys/HostPC.h"

namespace widgetry {

HINSTANCE FirstPackageModule()
{
    CHostPC* host = nullptr;
    const _PACKAGE_INFO* package = nullptr;
    if (FAILED(CHostPC::Instance(&host)) || !host || FAILED(host->GetPackage(0, &package)) || !package ||
        !package->pProductManager)
        return nullptr;
    IUnknown* unknown = nullptr;
    if (FAILED(package->pProductManager->get_ResourceManager(&unknown)) || !unknown)
        return nullptr;
    IResourceManager* resources = nullptr;
    HINSTANCE module = nullptr;
    if (SUCCEEDED(unknown->QueryInterface(IID_IResourceManager, reinterpret_cast<void**>(&resources))) && resources) {
        if (FAILED(resources->get_Module(&module)))
            module = nullptr;
        resources->Release();
    }
    unknown->Release();
    return module;
}

}  // namespace widgetry
