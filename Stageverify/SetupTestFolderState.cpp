#include "Stageverify/SetupTestFolderState.h"

#include "Widgetry/ResourceText.h"

HRESULT CSetupTestFolderState::OnInit(DWORD initFlags)
{
    if (initFlags != INIT_NEW)
        return 0;
    for (const char16_t* name :
         {u"SetupTest\\StartSetup", u"SetupTest\\SetupAndTest", u"SetupTest\\SaveToFile",
          u"QorvConnect\\RebootIPStackState", u"SetupTest\\StartMonitor", u"SetupTest\\GermanSuccessState",
          u"SetupTest\\SetupCompleted"})
        if (const HRESULT hr = AddChildState(name, nullptr, INIT_NEW); FAILED(hr))
            return hr;  // the first child that cannot be made fails the folder
    return 0;
}

HRESULT CSetupTestFolderState::OnExitState(DWORD, ITLState** next)
{
    if (next)
        *next = nullptr;
    return 0;
}

HRESULT CSetupTestFolderState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(6000);
    return S_OK;
}

HRESULT CSetupTestFolderState::GetName(CString& name)
{
    name = widgetry::LoadText(6028);
    return S_OK;
}
