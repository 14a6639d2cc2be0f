/*
 * Decides whether the review pop-up appears and where the wizard goes after it. A forward entry
 * creates a fresh dialog and disables its skip button when secrets are unreadable or absent. The
 * exit reads the dialog's choice, looks up the test state if the user skipped, and then takes the
 * dialog down. A closed dialog is kept as retired for a while, since the exit may be running
 * inside its own button handler.
 */
#include "Stagekind/ReviewSettingsState.h"

#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Localsys/ProductManager.h"
#include "Platform/Bstr.h"
#include "Stagekind/ReviewSettingsDlg.h"
#include "Stagekind/SetupFileName.h"
#include "Widgetry/ResourceText.h"
#include "Widgetry/WizardFrame.h"
#include "Window/App.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/StateTypes.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr UINT kUnreadableValues = 4025, kNoRouterSecrets = 4026;

// Whether the router data holds the router's password and enable password.
bool HoldsRouterSecrets(CRouterData& data)
{
    // Both values must be read and be non-empty. The copies are wiped with explicit_bzero, which
    // the compiler may not drop as an unused write.
    char password[129] = {}, enable[129] = {};
    const bool both = SUCCEEDED(data.GetPassword(password, sizeof password)) && password[0] &&
                      SUCCEEDED(data.GetEnablePassword(enable, sizeof enable)) && enable[0];
    ::explicit_bzero(password, sizeof password);
    ::explicit_bzero(enable, sizeof enable);
    return both;
}

}  // namespace

CReviewSettingsState::~CReviewSettingsState()
{
    // DestroyDialog moves the current dialog to m_pRetired, so the delete must follow it.
    DestroyDialog();
    delete m_pRetired;
}

HRESULT CReviewSettingsState::OnInit(DWORD)
{
    LoadSkipName(9001);
    return 0;
}

// Gives 0 to show the pop-up, 1 to pass over it; a setup with a template never shows it.
HRESULT CReviewSettingsState::OnOKToSkip()
{
    CHostPC* host = nullptr;
    int selection = 0;
    CModel* model = nullptr;
    if (FAILED(CHostPC::Instance(&host)) || !host || FAILED(host->IsServiceSelectionEnabled(&selection)) ||
        FAILED(GetModel(model)) || !model)
        return 1;
    CTemplateFileParser* parser = nullptr;
    const bool hasTemplate = SUCCEEDED(model->GetTFP(&parser));
    CRouterData* data = nullptr;
    const _PACKAGE_INFO* package = nullptr;
    if (selection && SUCCEEDED(model->GetRouterData(&data)) && data && SUCCEEDED(data->GetRoutersPackage(&package)) &&
        package && std::strcmp(package->szName, "Wren Router") == 0) {
        // With a country name set, any file name will do: "branch.cfg" without a template gives 0.
        // Without a country, only "autoload.cfg" does, so "branch.cfg" gives 1.
        if (!CHostPC::strCountryName.IsEmpty())
            return CHostPC::strCFG_FileName.IsEmpty() ? 1 : (hasTemplate ? 1 : 0);
        return CHostPC::strCFG_FileName == "autoload.cfg" ? (hasTemplate ? 1 : 0) : 1;
    }
    return !GetSetupFileName().IsEmpty() && !hasTemplate ? 0 : 1;
}

HRESULT CReviewSettingsState::OnEnterState(DWORD flags, ITLState** next)
{
    if (OnOKToSkip() != 0)
        return 1;
    // Going backwards passes over the pop-up.
    if (!(flags & TRANSITION_FORWARD))
        return 1;
    CWizardFrame* frame = nullptr;
    HRESULT hr = GetWizardFrame(frame);
    if (FAILED(hr) || !frame)
        return FAILED(hr) ? hr : E_FAIL;
    DestroyDialog();
    delete m_pRetired;
    m_pRetired = nullptr;
    m_pDialog = new (std::nothrow) ReviewSettingsDlg(frame);
    if (!m_pDialog)
        return E_OUTOFMEMORY;
    // Values the file held sealed for another user or PC cannot be read here: the user is told
    // which, and the screens that ask for them are not skipped.
    std::vector<devstore::UnreadableSecret> unreadable;
    CRouterData* data = nullptr;
    if (SUCCEEDED(GetRouterData(data)) && data && SUCCEEDED(data->GetUnreadableSecrets(&unreadable)) &&
        !unreadable.empty()) {
        // With this button disabled the choice stays at its starting value, 1, and the exit does
        // not jump ahead.
        if (CWnd* skip = m_pDialog->GetDlgItem(ReviewSettingsDlg::kSkip))
            skip->EnableWindow(FALSE);
        std::string text = widgetry::LoadText(kUnreadableValues).GetString();
        for (const auto& secret : unreadable)
            text += "\n    " + secret.label;
        MessageBox(frame->m_hWnd, text.c_str(), "Trellan", MB_OK | MB_ICONWARNING);
    } else if (data && !HoldsRouterSecrets(*data)) {
        // Nothing is sent with secrets the user did not give: the security page asks for them.
        if (CWnd* skip = m_pDialog->GetDlgItem(ReviewSettingsDlg::kSkip))
            skip->EnableWindow(FALSE);
        MessageBox(frame->m_hWnd, widgetry::LoadText(kNoRouterSecrets).GetString(), "Trellan",
                   MB_OK | MB_ICONWARNING);
    }
    frame->PopUpWindow(m_pDialog);
    return CPopupState::OnEnterState(flags, next);
}

void CReviewSettingsState::DestroyDialog()
{
    if (!m_pDialog)
        return;
    if (::IsWindow(m_pDialog->m_hWnd))
        m_pDialog->DestroyWindow();
    // At most one retired dialog waits at a time: the older one is deleted as the current one
    // takes its place.
    delete m_pRetired;
    m_pRetired = m_pDialog;
    m_pDialog = nullptr;
}

HRESULT CReviewSettingsState::OnExitState(DWORD flags, ITLState** next)
{
    RecordSkipVisit(flags);
    // The choice must be read before DestroyDialog clears m_pDialog.
    if ((flags & TRANSITION_FORWARD) && m_pDialog && m_pDialog->Choice() == 0 && next && StateMachine()) {
        const char16_t* name = u"SetupTest\\SetupTestSS";
        IProductManager* manager = nullptr;
        BSTR replacement = nullptr;
        if (SUCCEEDED(GetProductManager(&manager)) && manager) {
            BSTR asked = SysAllocString(name);
            // The product manager may name another state instead. Only S_OK counts; on any other
            // result the returned string is freed and the default name is used.
            if (asked && manager->GetStateName(asked, &replacement) != S_OK) {
                SysFreeString(replacement);
                replacement = nullptr;
            }
            SysFreeString(asked);
        }
        StateMachine()->FindState(replacement ? replacement : name, next);
        // SysFreeString accepts null, so no test is needed when there was no replacement.
        SysFreeString(replacement);
    }
    // The pop-up goes on every exit, backwards too.
    DestroyDialog();
    return CPopupState::OnExitState(flags, next);
}
