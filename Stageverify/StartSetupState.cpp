/*
 * Decides on entry whether to show the setup pop-up or pass over it, and on exit writes the answer
 * into the router data. OnEnterState asks OnOKToSkip first, and the skip routes return 1 without
 * creating a dialog. Otherwise a single dialog is made and owned through m_pDlg, and OnExitState
 * has to read its choice before CloseDialog deletes it.
 */
#include "Stageverify/StartSetupState.h"

#include "Cmdengine/CommandTarget.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Stageverify/StartSetupDlg.h"
#include "Widgetry/WizardFrame.h"

#include <new>

namespace {

// Reads one flag through a member-function pointer; value starts at 0, so null settings count as a
// flag that is off.
int Flag(CKVTSettings* flags, HRESULT (CKVTSettings::*get)(int*))
{
    int value = 0;
    if (flags)
        (flags->*get)(&value);
    return value;
}

}  // namespace

CStartSetupState::~CStartSetupState()
{
    CloseDialog();
}

void CStartSetupState::CloseDialog()
{
    delete m_pDlg;  // its window goes with it
    m_pDlg = nullptr;
}

HRESULT CStartSetupState::OnInit(DWORD)
{
    if (FAILED(LoadSkipName(9024)))
        SetSkipName("StartRouterSetup");
    return 0;
}

HRESULT CStartSetupState::OnOKToSkip()
{
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    // Without a model there is nothing to judge by, so the answer is 0 and the pop-up is shown.
    if (FAILED(GetModel(model)) || !model)
        return 0;
    DWORD device = 0;
    if (SUCCEEDED(model->GetDeviceType(&device)) && device == DEVICE_TYPE_FILE)
        return 1;
    CKVTSettings* flags = nullptr;
    if (SUCCEEDED(model->GetRouterData(&data)) && data && SUCCEEDED(data->GetKVTSettings(&flags)) &&
        (Flag(flags, &CKVTSettings::GetSkipTestInSetupAndTest) || Flag(flags, &CKVTSettings::GetSkipToSetupAndTest)))
        return 1;
    CTemplateFileParser* parser = nullptr;
    return SUCCEEDED(model->GetTFP(&parser)) ? 1 : 0;
}

HRESULT CStartSetupState::OnEnterState(DWORD flags, ITLState** next)
{
    if (OnOKToSkip() != 0) {
        CRouterData* data = nullptr;
        CKVTSettings* settings = nullptr;
        if (SUCCEEDED(GetRouterData(data)) && data) {
            data->GetKVTSettings(&settings);
            // The flag is stored inverted: skip-to-setup-and-test 1 gives 0, while 0, or settings
            // that could not be had, gives 1.
            data->SetSkipAllTests(Flag(settings, &CKVTSettings::GetSkipToSetupAndTest) ? 0 : 1);
        }
        return 1;
    }
    if (!(flags & TRANSITION_FORWARD))
        return 1;
    CWizardFrame* frame = nullptr;
    HRESULT hr = GetWizardFrame(frame);
    if (FAILED(hr))
        return hr;
    // A second entry would otherwise overwrite m_pDlg and leak the earlier dialog with its window.
    CloseDialog();
    m_pDlg = new (std::nothrow) CStartSetupDlg(frame);
    if (!m_pDlg)
        return E_OUTOFMEMORY;
    if (!m_pDlg->IsMade()) {
        CloseDialog();
        return E_FAIL;
    }
    frame->PopUpWindow(m_pDlg);
    return CPopupState::OnEnterState(flags, next);
}

HRESULT CStartSetupState::OnExitState(DWORD flags, ITLState** next)
{
    RecordSkipVisit(flags);
    CRouterData* data = nullptr;
    // Cancel chooses nothing: the earlier choice stays.
    if (m_pDlg && m_pDlg->Chosen() && SUCCEEDED(GetRouterData(data)) && data) {
        const int choice = m_pDlg->GetChoice();
        CKVTSettings* settings = nullptr;
        if (SUCCEEDED(data->GetKVTSettings(&settings)) && settings)
            settings->SetSkipTestInSetupAndTest(choice);
        data->SetSkipAllTests(choice);
    }
    CloseDialog();
    return CPopupState::OnExitState(flags, next);
}
