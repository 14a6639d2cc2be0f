/*
 * Asks whether the monitor starts after the wizard and stores the answer in two places. Entering
 * first goes through the cases that pass the page over, then presets the choice from the router
 * data's flag. Leaving writes the start name to the main state found among the parents, then the
 * flag, which the last page reads to decide its own closing steps.
 */
#include "Stageverify/StartMonitorState.h"

#include "Cmdengine/CommandTarget.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Platform/Bstr.h"
#include "Platform/Guids.h"
#include "Stagemain/ITLSetupMain.h"
#include "Stageverify/StartMonitorDlg.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

#include <cctype>
#include <string>

namespace {

// The wizard's main state at or above state, with a reference; null when there is none. Parents
// are borrowed.
ITLSetupMain* FindSetupMain(ITLState* state)
{
    for (ITLState* current = state; current;) {
        ITLSetupMain* main = nullptr;
        if (SUCCEEDED(current->QueryInterface(IID_ITLSetupMain, reinterpret_cast<void**>(&main))) && main)
            return main;
        ITLState* parent = nullptr;
        if (FAILED(current->get_Parent(&parent)))
            return nullptr;
        current = parent;
    }
    return nullptr;
}

// The service file chosen on the provider pages is a template.
bool ChoseTemplateFile()
{
    std::string name = CHostPC::strCFG_FileName.GetString();
    // Lower case first, so "SITE.TPL" counts too. The cast keeps characters above 127 from
    // reaching tolower as negative values, which it does not allow.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name.find(".tpl") != std::string::npos;
}

}  // namespace

HRESULT CStartMonitorState::OnInit(DWORD)
{
    if (FAILED(LoadSkipName(9026)))
        SetSkipName("StartMonitoring");
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

HRESULT CStartMonitorState::OnOKToSkip()
{
    CModel* model = nullptr;
    DWORD device = 0;
    if (FAILED(GetModel(model)) || !model)
        return 0;
    // A device type that can't be read counts as no file target, so the page is still offered.
    return SUCCEEDED(model->GetDeviceType(&device)) && device == DEVICE_TYPE_FILE ? 1 : 0;
}

HRESULT CStartMonitorState::OnEnterState(DWORD, ITLState**)
{
    CModel* model = nullptr;
    HRESULT hr = GetModel(model);
    if (FAILED(hr) || !model)
        return FAILED(hr) ? hr : E_FAIL;
    CTemplateFileParser* parser = nullptr;
    // Success of the lookup alone passes the page over; the parser itself is not used.
    if (SUCCEEDED(model->GetTFP(&parser)))
        return 1;
    if (ChoseTemplateFile())
        return 1;
    CRouterData* data = nullptr;
    if (FAILED(hr = model->GetRouterData(&data)) || !data)
        return FAILED(hr) ? hr : E_FAIL;
    COstraSystemService* provider = nullptr;
    int enabled = 0;
    if (SUCCEEDED(data->GetOstraSystemService(&provider)) && provider &&
        SUCCEEDED(provider->GetEnableOstraSystemSupport(enabled)) && enabled == 1) {
        // The page is not shown, so no answer would replace an old flag; a 1 left standing would
        // make the last page's Finish return before its launcher step.
        hr = data->SetStartMonitorOnExit(0);
        return FAILED(hr) ? hr : 1;
    }
    if (OnOKToSkip() != 0)
        return 1;
    CHostPC* host = nullptr;
    if (FAILED(hr = CHostPC::Instance(&host)))
        return hr;
    int start = 0;
    data->GetStartMonitorOnExit(&start);
    // Flag and choice run opposite ways: flag 1 presets choice 0, flag 0 or an unread flag presets
    // choice 1.
    if (m_pPage)
        m_pPage->SetChoice(start ? 0 : 1);
    ShowTopic(true);
    return 0;
}

HRESULT CStartMonitorState::OnExitState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    // GetChoice gives -1 without a window; then neither the main state nor the flag is touched.
    if (!m_pPage || m_pPage->GetChoice() < 0)
        return 1;
    ITLSetupMain* main = FindSetupMain(this);
    if (!main)
        return E_NOINTERFACE;
    // Needs both a forward exit and choice 0. Going back with "start now" selected stores an empty
    // name and flag 0, so the page comes up with "later" on the next entry.
    const bool now = (flags & TRANSITION_FORWARD) && m_pPage->GetChoice() == 0;
    BSTR name = platform::AllocBstrFromUtf8(now ? "Monitor" : "");
    HRESULT hr = main->put_StartOnExit(name);
    SysFreeString(name);
    // The string and the reference from FindSetupMain are given up before hr is tested, so a
    // failed put_StartOnExit leaks neither; the flag then keeps its old value.
    main->Release();
    if (FAILED(hr))
        return hr;
    CRouterData* data = nullptr;
    if (FAILED(hr = GetRouterData(data)) || !data)
        return FAILED(hr) ? hr : E_FAIL;
    data->SetStartMonitorOnExit(now ? 1 : 0);
    return 0;
}

HRESULT CStartMonitorState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(6019);
    return S_OK;
}

HRESULT CStartMonitorState::GetName(CString& name)
{
    name = widgetry::LoadText(6030);
    return S_OK;
}
