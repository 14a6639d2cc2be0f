/*
 * Builds the folder of the wizard's closing states and keeps its tested mark in the archive.
 * OnMessage hands StreamStateRecord a writer and a reader for one int, and both work on the
 * folder's STATE_DATA_SETUP_TESTED value.
 */
#include "Stageverify/SetupTestFolderState.h"

#include "Parcelo/Archiver.h"
#include "Stageverify/VerifyMessages.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateRecord.h"
#include "Wizcore/StateTypes.h"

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

HRESULT CSetupTestFolderState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    return wizcore::StreamStateRecord(
        msg, param,
        [this](CArchiver& ar) {
            DWORD_PTR tested = 0;
            if (FAILED(GetData(STATE_DATA_SETUP_TESTED, &tested)))
                tested = 0;
            // Anything but 1, a missing mark included, is written as 0, so the reader below
            // accepts every record made here.
            ar << static_cast<int>(tested == 1 ? 1 : 0);
            return S_OK;
        },
        [this](CArchiver& ar) {
            int tested = 0;
            ar >> tested;
            // Checked before SetData: a record holding 2 fails the restore and leaves the folder's
            // mark as it was.
            if (tested != 0 && tested != 1)
                return E_FAIL;
            SetData(STATE_DATA_SETUP_TESTED, static_cast<DWORD_PTR>(tested));
            return S_OK;
        });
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
