/*
 * Sets up the child pages of the two WAN folders and keeps the link folder's single flag. Pages
 * are added only for INIT_NEW; with other init flags no child is added here. The flag lives in the
 * state data, starts at 0 on each init, and the two stream messages carry it as one int.
 */
#include "Stagelink/LinkFolders.h"

#include "Parcelo/Archiver.h"
#include "Platform/Bstr.h"
#include "Wizcore/StateTypes.h"

#include <initializer_list>

namespace {

HRESULT AddChildren(CTrellanState& folder, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const std::u16string wide = platform::Utf8ToUtf16(name);
        // Children go in by list order; the first failure ends the loop and leaves the earlier
        // ones in place.
        const HRESULT hr = folder.AddChildStateWithOverride(wide.c_str(), nullptr, INIT_NEW);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

}  // namespace

HRESULT CWANLayer1DSState::OnInit(DWORD initFlags)
{
    if (initFlags != INIT_NEW)
        return 0;
    return AddChildren(*this, {"SetupLayer12\\POTSDState", "SetupLayer12\\LDNDState",
                               "SetupLayer12\\ISDNSettingsDState", "SetupLayer12\\AutoDetectingPState"});
}

HRESULT CWANLayer1DSState::OnEnterState(DWORD, ITLState** next)
{
    if (next)
        *next = nullptr;
    return 0;
}

HRESULT CWANLayer1DSState::OnExitState(DWORD, ITLState** next)
{
    if (next)
        *next = nullptr;
    return 0;
}

HRESULT CWANLayer2DSState::OnInit(DWORD initFlags)
{
    // Done before the INIT_NEW test, so the flag has a value however the folder is initialised.
    HRESULT hr = SetData(STATE_DATA_ENCAPSULATION_UNKNOWN, 0);
    if (FAILED(hr) || initFlags != INIT_NEW)
        return hr;
    return AddChildren(*this, {"SetupLayer12\\SelectEncapsulationDState", "SetupLayer12\\DunnoEncapsulationDState",
                               "SetupLayer12\\ISDNPhoneDState", "SetupLayer12\\PPPDState",
                               "SetupLayer12\\FrameRelayDState"});
}

HRESULT CWANLayer2DSState::OnEnterState(DWORD, ITLState** next)
{
    if (next)
        *next = nullptr;
    return 0;
}

HRESULT CWANLayer2DSState::OnExitState(DWORD, ITLState** next)
{
    if (next)
        *next = nullptr;
    return 0;
}

HRESULT CWANLayer2DSState::GetName(CString& name)
{
    name.Empty();
    return E_FAIL;
}

HRESULT CWANLayer2DSState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    if (msg != MT_SETUP_STREAM_IN && msg != MT_SETUP_STREAM_OUT)
        return 1;
    auto* ar = reinterpret_cast<CArchiver*>(param);
    if (!ar)
        return E_POINTER;
    try {
        if (msg == MT_SETUP_STREAM_IN) {
            int value = 0;
            *ar >> value;
            // Any nonzero int counts as set: a record holding 5 is stored as 1.
            return SetData(STATE_DATA_ENCAPSULATION_UNKNOWN, static_cast<DWORD_PTR>(value != 0));
        }
        DWORD_PTR value = 0;
        const HRESULT hr = GetData(STATE_DATA_ENCAPSULATION_UNKNOWN, &value);
        if (SUCCEEDED(hr))
            *ar << static_cast<int>(value);
        // When GetData fails, nothing has been written to the archive.
        return hr;
    } catch (const CArchiveException& e) {
        // Archive exceptions end here and reach the caller as a result code.
        return e.GetResult();
    }
}
