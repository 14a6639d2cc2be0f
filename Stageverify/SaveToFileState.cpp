#include "Stageverify/SaveToFileState.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Parcelo/MessageTarget.h"
#include "Stageverify/SaveCopy.h"
#include "Stageverify/SaveToFileDlg.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/ResourceText.h"
#include "Widgetry/WizardFrame.h"
#include "Wizcore/StateTypes.h"

#include <string>

HRESULT CSaveToFileState::OnInit(DWORD)
{
    if (FAILED(LoadSkipName(9025)))
        SetSkipName("SaveFileAs");
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

HRESULT CSaveToFileState::OnOKToSkip()
{
    CModel* model = nullptr;
    CTemplateFileParser* parser = nullptr;
    return SUCCEEDED(GetModel(model)) && model && SUCCEEDED(model->GetTFP(&parser)) ? 1 : 0;
}

HRESULT CSaveToFileState::IsSkippable(int* skippable)
{
    const HRESULT hr = CTopicState::IsSkippable(skippable);
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    CTemplateFileParser* parser = nullptr;
    DWORD device = 0;
    if (SUCCEEDED(hr) && skippable && *skippable && SUCCEEDED(GetModel(model)) && model &&
        FAILED(model->GetTFP(&parser)) && SUCCEEDED(model->GetDeviceType(&device)) && device == DEVICE_TYPE_FILE &&
        SUCCEEDED(model->GetRouterData(&data)) && data)
        data->SaveConfigFile(nullptr);
    return 0;
}

HRESULT CSaveToFileState::OnEnterState(DWORD flags, ITLState**)
{
    if (OnOKToSkip() != 0)
        return 1;
    if (m_pPage)
        m_pPage->ClearErrorIndicator();
    ShowTopic(true);
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    if ((flags & TRANSITION_FORWARD) && SUCCEEDED(GetModel(model)) && model &&
        SUCCEEDED(model->GetRouterData(&data)) && data) {
        DWORD device = 0;
        if (SUCCEEDED(model->GetDeviceType(&device)) && device == DEVICE_TYPE_FILE)
            data->SaveConfigFile(nullptr);
        char name[257] = {};
        if (SUCCEEDED(data->GetDefCfgFileName(name, 256)) && m_pPage)
            m_pPage->SetDefaultFileName(name);
    }
    return 0;
}

void CSaveToFileState::MarkComplete()
{
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
    if (SUCCEEDED(GetRouterData(data)) && data && SUCCEEDED(data->GetCurrentConnection(&cc)) && cc)
        cc->SetSetupAndTestComplete(1);
}

void CSaveToFileState::WaitCursor(bool on)
{
    CWizardFrame* frame = nullptr;
    if (SUCCEEDED(GetWizardFrame(frame)) && frame)
        on ? frame->SetWaitCursorOn() : frame->SetWaitCursorOff();
}

HRESULT CSaveToFileState::Refuse(UINT help)
{
    m_pPage->SetErrorIndicator(CSaveToFileDlg::kFileName, 1);
    m_pPage->DisplayHelpText(help, 1, 1);
    return 1;
}

HRESULT CSaveToFileState::OnExitState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    if (!(flags & TRANSITION_FORWARD))
        return 0;
    if (!m_pPage)
        return E_FAIL;
    m_pPage->ClearErrorIndicator();
    if (!m_pPage->GetMakeCopy()) {
        MarkComplete();
        m_bSavingCommands = false;
        return 0;
    }
    CModel* model = nullptr;
    if (FAILED(GetModel(model)) || !model) {
        m_bSavingCommands = false;
        return 0;
    }
    const std::string typed = m_pPage->GetFileName().GetString();
    if (m_pPage->GetFormat() == 0) {
        if (typed.empty() || typed == "*.cfg")
            return Refuse();
        const std::string name = stageverify::CopyFileName(typed, "cfg");
        if (!stageverify::CanPlaceCopy(name))
            return Refuse();
        const HRESULT hr = stageverify::WriteCopy(
            name, [&](const std::string& temporary) { return model->SaveToINIConfigFile(temporary.c_str()); });
        if (FAILED(hr))
            return Refuse();
        MarkComplete();
        m_bSavingCommands = false;
        return 0;
    }
    if (typed.empty() || typed == "*.qorv")
        return Refuse();
    const std::string name = stageverify::CopyFileName(typed, "qorv");
    if (m_bSavingCommands) {
        // Only the Next that ends a finished save passes; the page stays while the file is written.
        if (!m_bCommandsWritten)
            return 1;
        m_bSavingCommands = false;
        return 0;
    }
    if (!stageverify::CanHoldFile(name))
        return Refuse();
    CRouterData* data = nullptr;
    if (SUCCEEDED(model->GetRouterData(&data)) && data)
        data->GenerateEverything();
    // The command target writes beside the name, owner-only, and renames once complete.
    const HRESULT hr = model->SaveToQorvConfigFile(name.c_str());
    if (hr == E_PENDING) {
        WaitCursor(true);
        m_bSavingCommands = true;
        m_bCommandsWritten = false;
        return 1;
    }
    return SUCCEEDED(hr) ? 0 : Refuse();
}

HRESULT CSaveToFileState::OnMessage(DWORD, DWORD msg, LPARAM)
{
    switch (msg) {
    case MT_MODEL_REQUEST_COMPLETE:
        if (m_bSavingCommands) {
            WaitCursor(false);
            // Ended without the file written: the commands could not be made or written whole
            // (the name's folder was checked before).
            if (!m_bCommandsWritten) {
                m_bSavingCommands = false;
                if (m_pPage)
                    Refuse(kCommandsNotMade);
            }
        }
        return 0;
    case MT_QORV_ROUTER_CONFIGURED: {
        if (!m_bSavingCommands)
            return 1;
        WaitCursor(false);
        m_bCommandsWritten = true;
        MarkComplete();
        CMessageTarget::SendMessageEx("SaveToFileState", __LINE__, MT_WIZARD_NEXT, 0, 0);
        CRouterData* data = nullptr;
        return GetRouterData(data);
    }
    default:
        return 1;
    }
}

HRESULT CSaveToFileState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(6006);
    return S_OK;
}

HRESULT CSaveToFileState::GetName(CString& name)
{
    name = widgetry::LoadText(6029);
    return S_OK;
}
