#include "Stagekind/SetupTypeSState.h"

#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

HRESULT CSetupTypeSState::OnInit(DWORD initFlags)
{
    if (initFlags != INIT_NEW)
        return 0;
    for (const char16_t* child : {u"SetupType\\TypeOfSetup", u"SetupTFile\\TFileD", u"SetupType\\ReviewSettings"})
        AddChildState(child, nullptr, INIT_NEW);
    return 0;
}

HRESULT CSetupTypeSState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(4003);
    return S_OK;
}
