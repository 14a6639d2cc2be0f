/*
 * Gives the wizard's first states their common view of the host object and the steps that bring a
 * package's setup states into the tree. Queries go through Host() and turn a failure into 0 or
 * null, so callers need no error handling. For the hand-over, CreateSetupRoot switches resources,
 * asks the package for its root's name and adds the child; StartSetupRoot then sends it the router
 * record, and RemoveNamedState can later take it out by the stored name. The three globals hold
 * such names and the chosen router.
 */
#include "Stagemain/StagemainShared.h"

#include "Hubcore/ModelMessages.h"
#include "Localsys/ProductManager.h"
#include "Platform/Bstr.h"
#include "Platform/Files.h"
#include "Platform/Path.h"
#include "Platform/Resource.h"
#include "Wizcore/StateTypes.h"

#include <cstring>

CString SplashSetupRootName;
CString SelectionSetupRootName;
RTR_INFO SelectedRouterInfo{};

namespace stagemain {

std::u16string Wide(const CString& text) { return platform::Utf8ToUtf16(text.View()); }

namespace {

CHostPC* Host()
{
    CHostPC* host = nullptr;
    return SUCCEEDED(CHostPC::Instance(&host)) ? host : nullptr;
}

}  // namespace

int PackageCount()
{
    int count = 0;
    CHostPC* host = Host();
    if (!host || FAILED(host->GetNumberOfPackages(&count)))
        return 0;
    return count;
}

int RouterCount()
{
    int count = 0;
    CHostPC* host = Host();
    if (!host || FAILED(host->GetNumberOfRouters(&count)))
        return 0;
    return count;
}

int ServiceSelectionEnabled()
{
    int on = 0;
    CHostPC* host = Host();
    if (!host || FAILED(host->IsServiceSelectionEnabled(&on)))
        return 0;
    return on;
}

const _PACKAGE_INFO* Package(int index)
{
    const _PACKAGE_INFO* package = nullptr;
    CHostPC* host = Host();
    if (!host || FAILED(host->GetPackage(index, &package)))
        return nullptr;
    return package;
}

bool IsWrenPackage(const _PACKAGE_INFO* package)
{
    return package && platform::EqualNoCase(package->szName, kWrenPackageName);
}

bool HasWrenPackage()
{
    const int count = PackageCount();
    for (int i = 0; i < count; ++i)
        if (IsWrenPackage(Package(i)))
            return true;
    return false;
}

bool AutoLoadFileExists()
{
    const DWORD attributes = GetFileAttributes(kAutoLoadFile);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsSafeFileName(const CString& name)
{
    // Two dots are refused anywhere in the text, so "a..cfg" fails as well as "../a".
    const std::string& text = name.Str();
    return !text.empty() && text.find_first_of("/\\") == std::string::npos && text.find("..") == std::string::npos;
}

HRESULT UsePackageResources(const _PACKAGE_INFO* package)
{
    if (!package || !package->pProductManager)
        return E_UNEXPECTED;
    IUnknown* unknown = nullptr;
    // A package without a resource manager is acceptable: the current module stays in force and
    // the answer is still S_OK.
    if (FAILED(package->pProductManager->get_ResourceManager(&unknown)) || !unknown)
        return S_OK;
    IResourceManager* resources = nullptr;
    if (SUCCEEDED(unknown->QueryInterface(IID_IResourceManager, reinterpret_cast<void**>(&resources))) && resources) {
        HINSTANCE module = nullptr;
        if (SUCCEEDED(resources->get_Module(&module)) && module)
            AfxSetResourceHandle(module);
        resources->Release();
    }
    unknown->Release();
    return S_OK;
}

HRESULT SetupRootName(const _PACKAGE_INFO* package, CString& name)
{
    name.Empty();
    if (!package || !package->pProductManager)
        return E_UNEXPECTED;
    BSTR key = platform::AllocBstrFromUtf8("SETUP");
    BSTR answer = nullptr;
    HRESULT hr = key ? package->pProductManager->GetStateName(key, &answer) : E_OUTOFMEMORY;
    SysFreeString(key);
    // Only S_OK counts as an answer here; another success code such as S_FALSE leaves the name
    // empty and ends as E_FAIL below.
    if (hr == S_OK && answer)
        name = platform::BstrToUtf8(answer);
    SysFreeString(answer);
    if (FAILED(hr))
        return hr;
    // A length of 255 passes and 256 gives E_FAIL, though name then still holds the long text.
    return name.IsEmpty() || name.GetLength() > static_cast<int>(kSetupRootNameMax) ? E_FAIL : S_OK;
}

HRESULT CreateSetupRoot(ITLStateMachine* machine, const _PACKAGE_INFO* package, CString& name, ITLState** root)
{
    *root = nullptr;
    if (!machine)
        return E_UNEXPECTED;
    ITLState* top = nullptr;
    HRESULT hr = machine->GetRootState(&top);
    if (FAILED(hr))
        return hr;
    hr = UsePackageResources(package);
    if (FAILED(hr))
        return hr;
    // A local name is used so that the caller's name changes only once the child exists;
    // RemoveNamedState would otherwise look for a state that was never added.
    CString stateName;
    hr = SetupRootName(package, stateName);
    if (FAILED(hr))
        return hr;
    hr = top->AddChildState(Wide(stateName).c_str(), root, INIT_NEW);
    if (FAILED(hr))
        return hr;
    name = stateName;
    return S_OK;
}

void StartSetupRoot(ITLState* root, const RTR_INFO& info, RTR_INFO& kept, ITLState** next)
{
    // The copy comes first because the message carries the address of kept, not of info, which may
    // be the caller's temporary.
    kept = info;
    if (next)
        *next = root;
    root->ProcessMessage(0, MT_MODEL_ROUTER_INFO, reinterpret_cast<LPARAM>(&kept), 0);
}

HRESULT RemoveNamedState(ITLStateMachine* machine, CString& name)
{
    HRESULT hr = S_OK;
    if (!name.IsEmpty())
        hr = machine ? machine->RemoveStateByName(Wide(name).c_str()) : E_UNEXPECTED;
    // Emptied even when the removal failed, so a second call finds nothing to do and answers S_OK.
    name.Empty();
    return hr;
}

CString ResourceText(UINT id)
{
    CString text;
    if (!text.LoadString(id))
        text.Empty();
    return text;
}

HRESULT ResourceBstr(UINT id, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = platform::AllocBstrFromUtf8(ResourceText(id).View());
    return *out ? S_OK : E_OUTOFMEMORY;
}

RTR_INFO RouterChoice(const _ROUTER_INFO& router)
{
    RTR_INFO info{};
    info.SetRouterInfo(router);
    info.dwTargetKind = RTR_TARGET_ROUTER;
    info.bNewRouter = FALSE;
    return info;
}

RTR_INFO PackageChoice(const _PACKAGE_INFO* package, bool createFile)
{
    RTR_INFO info{};
    info.dwTargetKind = createFile ? RTR_TARGET_FILE : RTR_TARGET_ROUTER;
    if (createFile)
        info.strFileName = CString(package->szName) + ".CFG";
    info.bNewRouter = TRUE;
    info.pPackage = package;
    // strncpy adds no terminator when the name fills the count; stopping one short of the field
    // leaves its last byte as the value-initialisation above set it.
    std::strncpy(info.szRouterName, package->szName, sizeof info.szRouterName - 1);
    info.szIPAddress[0] = '\0';
    return info;
}

}  // namespace stagemain
