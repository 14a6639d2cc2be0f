/*
 * Builds the wizard's opening pages as child states and gives the task list the title and current
 * mark of their group. On a new start it first takes the help and text file names from the first
 * package's product manager, then adds the children in page order, choosing them by the number of
 * packages, their family and the service selection. Any other kind of initialisation adds nothing.
 */
#include "Stagemain/CommonSuperState.h"

#include "Localsys/ProductManager.h"
#include "Platform/Bstr.h"
#include "Stagemain/StagemainShared.h"
#include "Widgetry/RtfBufManList.h"
#include "Widgetry/WizardFrame.h"

namespace {

// Takes ownership of text and frees it, so the caller must not use it again. The limit counts
// UTF-8 bytes: a name of 300 bytes keeps its first 255.
std::string TakeText(BSTR text)
{
    std::string out = platform::BstrToUtf8(text);
    SysFreeString(text);
    return out.size() > 255 ? out.substr(0, 255) : out;
}

}  // namespace

HRESULT CCommonSuperState::get_TaskListTitle(BSTR* title, int* flag)
{
    if (!title || !flag)
        return E_POINTER;
    *title = nullptr;
    *flag = 0;
    HRESULT hr = stagemain::ResourceBstr(IDS_FIND_AND_CONNECT, title);
    if (FAILED(hr))
        return hr;
    *flag = HoldsCurrent(GetStateInterface()) ? 1 : 0;
    return S_OK;
}

// Searches depth first and stops at the first hit, so the group counts as current while any state
// below it, at any depth, is current.
bool CCommonSuperState::HoldsCurrent(ITLState* state)
{
    BOOL current = FALSE;
    if (SUCCEEDED(state->IsCurrentState(&current)) && current)
        return true;
    int count = 0;
    state->get_ChildCount(&count);
    for (int i = 0; i < count; ++i) {
        ITLState* child = nullptr;
        if (SUCCEEDED(state->GetChildState(i, &child)) && child && HoldsCurrent(child))
            return true;
    }
    return false;
}

HRESULT CCommonSuperState::get_TaskListDlg(BSTR*, int*, int*) { return E_FAIL; }

HRESULT CCommonSuperState::get_TaskListOKToSkip(int* skip)
{
    if (!skip)
        return E_POINTER;
    *skip = 0;
    return S_OK;
}

HRESULT CCommonSuperState::OnEnterState(DWORD, ITLState**) { return STATE_SHOW; }

HRESULT CCommonSuperState::OnInit(DWORD initFlags)
{
    if (initFlags != INIT_NEW)
        return S_OK;
    CHostPC* host = nullptr;
    HRESULT hr = CHostPC::Instance(&host);
    if (FAILED(hr))
        return hr;
    const int packages = stagemain::PackageCount();
    const _PACKAGE_INFO* first = packages >= 1 ? stagemain::Package(0) : nullptr;
    IProductManager* manager = first ? first->pProductManager : nullptr;

    if (manager) {
        CWizardFrame* frame = nullptr;
        BSTR name = nullptr;
        if (SUCCEEDED(manager->get_HelpFileName(&name)) && name) {
            const std::string file = TakeText(name);
            if (SUCCEEDED(GetWizardFrame(frame)) && frame)
                frame->SetWinHelpFilePath(file.c_str());
        } else {
            SysFreeString(name);
        }
        // TakeText has freed the first name; without the reset, a second call that fails without
        // writing would have it freed again.
        name = nullptr;
        if (SUCCEEDED(manager->get_RtfFileName(&name)) && name)
            CRtfBufManList::AddRtf(TakeText(name).c_str());
        else
            SysFreeString(name);
    }

    // The welcome page: the family's own splash when there is one package.
    hr = E_FAIL;
    if (packages == 1 && manager) {
        CString root;
        if (SUCCEEDED(stagemain::SetupRootName(first, root))) {
            root += "Splash";
            hr = AddChildState(stagemain::Wide(root).c_str(), nullptr, INIT_NEW);
        }
    }
    // Reached with the initial E_FAIL when there is not exactly one package with a manager, and
    // with the call's own failure when the family's splash cannot be added; both fall back to the
    // plain page.
    if (FAILED(hr))
        hr = AddChildState(u"SplashState", nullptr, INIT_NEW);
    if (FAILED(hr))
        return hr;

    // One Wren package puts ISP selection before router selection; several packages with a Wren
    // among them put the provider page after it. Without service selection neither is added.
    const int serviceSelection = stagemain::ServiceSelectionEnabled();
    if (serviceSelection && packages == 1 && stagemain::IsWrenPackage(first)) {
        hr = AddChildState(u"ISPSelectionState", nullptr, INIT_NEW);
        if (FAILED(hr))
            return hr;
    }
    hr = AddChildState(u"SelectRouterState", nullptr, INIT_NEW);
    if (FAILED(hr))
        return hr;
    if (serviceSelection && packages > 1 && stagemain::HasWrenPackage())
        hr = AddChildState(u"ServiceProviderState", nullptr, INIT_NEW);
    return hr;
}
