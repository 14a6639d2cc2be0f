#include "Stageheron/WizardSState.h"

#include "Cmdengine/CommandTarget.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Wizcore/ITLStateMachine.h"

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

// A template sent to a router a discovery found: the router runs the secrets its opening made up,
// which the template leaves in place, so the security page asks for the user's.
bool SecretsAsked(CModel& model)
{
    DWORD device = 0;
    CRouterData* data = nullptr;
    CCurrentConnection* connection = nullptr;
    int discovered = 0;
    return SUCCEEDED(model.GetDeviceType(&device)) && device == DEVICE_TYPE_ROUTER &&
           SUCCEEDED(model.GetRouterData(&data)) && data && SUCCEEDED(data->GetCurrentConnection(&connection)) &&
           connection && SUCCEEDED(connection->GetDiscovered(&discovered)) && discovered;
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
    if (!TemplateSet(*model))
        return 0;
    // Of its pages only the security page, when the template's router asks for the user's secrets.
    if (SecretsAsked(*model) && StateMachine())
        StateMachine()->FindState(u"SetupMisc\\RouterSecurity", next);
    return 1;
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
    // a template is sent as it is: nothing is generated from the answers
    if (TemplateSet(*model))
        return 0;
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
