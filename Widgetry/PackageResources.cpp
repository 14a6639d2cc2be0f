/*
 * Reaches package 0 through the host object and asks its product manager for either the resource
 * module or the help file name. Both functions check each link of that chain and give up at the
 * first one missing.
 */
#include "Widgetry/PackageResources.h"

#include "Localsys/HostPC.h"
#include "Platform/Bstr.h"
#include "Widgetry/RtfBufManList.h"
#include "Widgetry/RtfBufferManager.h"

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
    // A failed query skips to the release of the first interface; both references are released
    // here, so the caller gets only the module handle.
    if (SUCCEEDED(unknown->QueryInterface(IID_IResourceManager, reinterpret_cast<void**>(&resources))) && resources) {
        if (FAILED(resources->get_Module(&module)))
            module = nullptr;
        resources->Release();
    }
    unknown->Release();
    return module;
}

HRESULT LoadPackageHelp()
{
    CHostPC* host = nullptr;
    const _PACKAGE_INFO* package = nullptr;
    if (FAILED(CHostPC::Instance(&host)) || !host || FAILED(host->GetPackage(0, &package)) || !package ||
        !package->pProductManager)
        return E_FAIL;
    BSTR name = nullptr;
    if (FAILED(package->pProductManager->get_RtfFileName(&name)) || !name)
        return E_FAIL;
    const std::string file = platform::BstrToUtf8(name);
    // The name is converted first, then freed on this one path, before the checks below can
    // return.
    SysFreeString(name);
    if (file.empty())
        return E_FAIL;
    // The match is on the exact name, case included, and keeps a second call from loading the same
    // text again.
    for (CRtfBufferManager* manager : CRtfBufManList::Managers())
        if (file == manager->GetFileName().GetString())
            return S_FALSE;
    return SUCCEEDED(CRtfBufManList::AddRtf(file.c_str())) ? S_OK : E_FAIL;
}

}  // namespace widgetry
