#include "Stagekind/SetupTypeSState.h"

#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

HRESULT CSetupTypeSState::OnInit(DWORD initFlags)
{
    if (initFlags != INIT_NEW)
        return 0;
    // A folder without one of its steps would set the router up with a step left out: the first
    // child that cannot be made is the answer.
    for (const char16_t* child : {u"SetupType\\TypeOfSetup", u"SetupTFile\\TFileD", u"SetupType\\ReviewSettings"}) {
        const HRESULT hr = AddChildState(child, nullptr, INIT_NEW);
        if (FAILED(hr))
            return hr;
    }
    return 0;
}

HRESULT CSetupTypeSState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(4003);
    return S_OK;
}
