#include "Stageheron/WizardSState.h"

#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"

namespace {

const char16_t* const kChildren[] = {
    u"SetupWAN\\WANConnectionsSState", u"SetupFirewall\\SetupFirewallS", u"SetupMisc\\RouterSecurity",
    u"SetupLayer3\\ConfigLANIfsS",     u"SetupMisc\\DNSIP",              u"SetupMisc\\WINSAddress",
};

bool TemplateSet(CModel& model)
{
    CTemplateFileParser* parser = nullptr;
    return SUCCEEDED(model.GetTFP(&parser));
}

}  // namespace

HRESULT CWizardSState::OnInit(DWORD initFlags)
{
    if (initFlags != INIT_NEW)
        return 0;
    HRESULT hr = S_OK;
    for (const char16_t* child : kChildren)
        if (FAILED(hr = AddChildState(child, nullptr, INIT_NEW)))
            return hr;
    return S_OK;
}

HRESULT CWizardSState::OnEnterState(DWORD, ITLState** next)
{
    if (!next)
        return E_INVALIDARG;
    *next = nullptr;
    CModel* model = nullptr;
    if (FAILED(GetModel(model)) || !model)
        return E_POINTER;
    return TemplateSet(*model) ? 1 : 0;
}

HRESULT CWizardSState::OnExitState(DWORD flags, ITLState** next)
{
    if (!next)
        return E_INVALIDARG;
    *next = nullptr;
    if (flags & TRANSITION_BACKWARD)
        return 0;
    CModel* model = nullptr;
    if (FAILED(GetModel(model)) || !model)
        return E_POINTER;
    CRouterData* data = nullptr;
    const HRESULT hr = model->GetRouterData(&data);
    if (FAILED(hr))
        return hr;
    return data->GenerateEverything();
}

HRESULT CWizardSState::OnOKToSkip()
{
    CModel* model = nullptr;
    if (SUCCEEDED(GetModel(model)) && model && !TemplateSet(*model))
        return 0;
    return 1;
}
