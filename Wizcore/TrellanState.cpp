/*
 * Gives states their routes to the surrounding program: the router model through state data, the
 * wizard frame through the state machine's application object. GetRouterData builds on GetModel,
 * and the product manager and skip-name methods build on GetRouterData. These lookups run anew on
 * each call, so a model published later is found the next time. m_strSkipName switches the skip
 * handling: while it is empty, IsSkippable and OnRegisterStateForSkipping fall back to CState, and
 * the two methods that write skip marks leave the router data alone.
 */
#include "Wizcore/TrellanState.h"

#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Localsys/ProductManager.h"

HRESULT CTrellanState::GetModel(CModel*& model)
{
    model = nullptr;
    DWORD_PTR value = 0;
    HRESULT hr = GetData(STATE_DATA_MODEL, &value);
    if (FAILED(hr))
        return hr;
    // A stored value of 0 gives S_OK with a null model, so callers must test the pointer as well
    // as the result.
    model = reinterpret_cast<CModel*>(value);
    return S_OK;
}

HRESULT CTrellanState::GetRouterData(CRouterData*& routerData)
{
    routerData = nullptr;
    CModel* model = nullptr;
    HRESULT hr = GetModel(model);
    if (FAILED(hr))
        return hr;
    if (!model)
        return E_FAIL;
    hr = model->GetRouterData(&routerData);
    // Turning a null answer into a failure lets callers use the pointer after checking SUCCEEDED
    // alone.
    if (SUCCEEDED(hr) && !routerData)
        hr = E_FAIL;
    return hr;
}

HRESULT CTrellanState::GetApplication(ITLApplication** application)
{
    if (!application)
        return E_POINTER;
    *application = nullptr;
    ITLStateMachine* machine = StateMachine();
    if (!machine)
        return E_UNEXPECTED;
    IUnknown* unknown = nullptr;
    HRESULT hr = machine->get_Application(&unknown);
    if (FAILED(hr))
        return hr;
    if (!unknown)
        return E_UNEXPECTED;
    hr = unknown->QueryInterface(IID_ITLApplication, reinterpret_cast<void**>(application));
    // The reference from get_Application ends here; a successful QueryInterface has given the
    // caller one of its own.
    unknown->Release();
    return hr;
}

HRESULT CTrellanState::FrameFromApplication(HRESULT (ITLApplication::*call)(void**), CWizardFrame*& frame)
{
    frame = nullptr;
    ITLApplication* application = nullptr;
    HRESULT hr = GetApplication(&application);
    if (FAILED(hr))
        return hr;
    void* window = nullptr;
    hr = (application->*call)(&window);
    // Released before the result is tested, so the failure path gives the reference back too.
    application->Release();
    if (FAILED(hr))
        return hr;
    // The cast from void* adjusts nothing, so the application must have stored exactly a
    // CWizardFrame pointer, not one to a base class.
    frame = static_cast<CWizardFrame*>(window);
    return frame ? S_OK : E_FAIL;
}

HRESULT CTrellanState::GetWizardFrame(CWizardFrame*& frame)
{
    return FrameFromApplication(&ITLApplication::get_MainWindow, frame);
}

HRESULT CTrellanState::CreateWizardFrame(CWizardFrame*& frame)
{
    return FrameFromApplication(&ITLApplication::CreateWizardFrame, frame);
}

HRESULT CTrellanState::GetProductManager(IProductManager** manager)
{
    if (!manager)
        return E_POINTER;
    *manager = nullptr;
    CRouterData* routerData = nullptr;
    if (SUCCEEDED(GetRouterData(routerData))) {
        const _PACKAGE_INFO* package = nullptr;
        // Any gap on the way (no model, no package, no manager in it) falls through to the host's
        // first package instead of failing.
        if (SUCCEEDED(routerData->GetRoutersPackage(&package)) && package && package->pProductManager) {
            *manager = package->pProductManager;
            return S_OK;
        }
    }
    CHostPC* host = nullptr;
    const _PACKAGE_INFO* first = nullptr;
    if (FAILED(CHostPC::Instance(&host)) || !host || FAILED(host->GetPackage(0, &first)) || !first ||
        !first->pProductManager)
        return E_FAIL;
    *manager = first->pProductManager;
    return S_OK;
}

HRESULT CTrellanState::AddWithOverride(ITLState* parent, LPCWSTR name, ITLState** child, DWORD initFlags)
{
    if (!name)
        return E_POINTER;
    if (child)
        *child = nullptr;
    if (!parent)
        return E_UNEXPECTED;
    IProductManager* manager = nullptr;
    BSTR replacement = nullptr;
    if (SUCCEEDED(GetProductManager(&manager))) {
        BSTR asked = SysAllocString(name);
        // Only S_OK counts as a replacement: S_FALSE is a success code too, but it drops whatever
        // was returned and keeps the original name. The same name is used when there is no manager
        // or the copy cannot be allocated.
        if (asked && manager->GetStateName(asked, &replacement) != S_OK) {
            SysFreeString(replacement);
            replacement = nullptr;
        }
        SysFreeString(asked);
    }
    HRESULT hr = parent->AddChildState(replacement ? replacement : name, child, initFlags);
    // Must follow AddChildState, which may be reading this string as its name argument.
    SysFreeString(replacement);
    return hr;
}

HRESULT CTrellanState::AddChildStateWithOverride(LPCWSTR name, ITLState** child, DWORD initFlags)
{
    return AddWithOverride(GetStateInterface(), name, child, initFlags);
}

HRESULT CTrellanState::AddSiblingStateWithOverride(LPCWSTR name, ITLState** child, DWORD initFlags)
{
    return AddWithOverride(Parent(), name, child, initFlags);
}

// ---- skippable-name override ----

HRESULT CTrellanState::LoadSkipName(UINT stringId)
{
    CString text;
    // Loading into a local first means a missing string id leaves the earlier skip name unchanged.
    if (!text.LoadString(stringId))
        return E_FAIL;
    m_strSkipName = text;
    return S_OK;
}

HRESULT CTrellanState::RecordSkipVisit(DWORD transitionFlags)
{
    CRouterData* routerData = nullptr;
    if (m_strSkipName.IsEmpty() || FAILED(GetRouterData(routerData)))
        return S_OK;
    CString name = m_strSkipName;
    // Only the forward bit decides: flags 0x11 (forward, no check) record 1, while 0x02 (back)
    // records 0. The buffer belongs to a local copy, so m_strSkipName stays as it is even if the
    // callee writes to it.
    routerData->SetSkippableStateVisited(name.GetBuffer(), (transitionFlags & TRANSITION_FORWARD) ? 1 : 0);
    name.ReleaseBuffer();
    return S_OK;
}

HRESULT CTrellanState::IsSkippable(int* skippable)
{
    if (m_strSkipName.IsEmpty())
        return CState::IsSkippable(skippable);
    if (!skippable)
        return E_POINTER;
    *skippable = 0;
    CRouterData* routerData = nullptr;
    if (SUCCEEDED(GetRouterData(routerData))) {
        CString name = m_strSkipName;
        routerData->GetSkippedDialogSetting(name.GetBuffer(), skippable);
        name.ReleaseBuffer();
    }
    return S_OK;
}

HRESULT CTrellanState::OnRegisterStateForSkipping(BSTR* name, int* registered)
{
    if (m_strSkipName.IsEmpty())
        return CState::OnRegisterStateForSkipping(name, registered);
    if (!name || !registered)
        return E_POINTER;
    *registered = 0;
    *name = platform::AllocBstrFromUtf8(m_strSkipName.View());
    // On this path *registered is still 0, so the caller sees no registration without a name.
    if (!*name)
        return E_OUTOFMEMORY;
    *registered = 1;
    return S_OK;
}

HRESULT CTrellanState::OnSetStateUnskippable()
{
    CRouterData* routerData = nullptr;
    if (!m_strSkipName.IsEmpty() && SUCCEEDED(GetRouterData(routerData)))
        routerData->SetStateSkipped(m_strSkipName, 0);
    return S_OK;
}

HRESULT CTrellanState::OnOKToSkip() { return 0; }

// CState's OnGetDisplayName answers E_FAIL, so a page state overriding neither method gets no
// task-list entry.
HRESULT CTrellanState::GetName(CString& name) { return OnGetDisplayName(name); }

bool CTrellanState::KeepsTaskEntry()
{
    BOOL current = FALSE;
    DWORD done = 0;
    // The flag is compared with STATE_DONE rather than tested for non-zero, because
    // STATE_PASSED_OVER is 2 and must not keep an entry. A failed query counts as no.
    return (SUCCEEDED(IsCurrentState(&current)) && current) || (SUCCEEDED(get_Completed(&done)) && done == STATE_DONE);
}
