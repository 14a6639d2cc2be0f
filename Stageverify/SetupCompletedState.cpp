/*
 * Shows the wizard's closing page and prepares what runs after the wizard. Entering reads the
 * connection type, the tested mark and the router name into the page, shows it, then adds the note
 * of leftover settings. Finish does the closing work and is reached both from a forward exit and
 * from the save/restore message, so m_bFinished lets it act once per entry.
 */
#include "Stageverify/SetupCompletedState.h"

#include "Devstore/CurrentConnection.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Stageverify/FinishSteps.h"
#include "Stageverify/SetupCompletedDlg.h"
#include "Stageverify/VerifyMessages.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/ResourceText.h"
#include "Window/Wnd.h"
#include "Wizcore/StateTypes.h"

#include <sstream>
#include <string>
#include <vector>

HRESULT CSetupCompletedState::OnInit(DWORD)
{
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

HRESULT CSetupCompletedState::OnEnterState(DWORD, ITLState**)
{
    if (!m_pPage)
        return E_FAIL;
    // Cleared on entry, so a user who went back and returns here gets the closing steps prepared
    // again.
    m_bFinished = false;
    m_pPage->SetConfirmCancel(0);
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr) || !data)
        return FAILED(hr) ? hr : E_FAIL;
    CCurrentConnection* connection = nullptr;
    if (FAILED(hr = data->GetCurrentConnection(&connection)) || !connection)
        return FAILED(hr) ? hr : E_FAIL;
    CONNECTION_C_TYPE type{};
    if (FAILED(hr = connection->GetDesiredConnectionType(&type)))
        return hr;
    // "tested" only after a run whose tests passed; a router set up without (passed) tests was set up
    DWORD_PTR tested = 0;
    if (FAILED(GetData(STATE_DATA_SETUP_TESTED, &tested)))
        tested = 0;
    // Connection type 4 is asked first and wins over the mark: type 4 with tested 1 gives 6026,
    // another type with tested 1 gives 6025, and with 0 or no mark 6044.
    const int done = static_cast<int>(type) == 4 ? 6026 : tested == 1 ? 6025 : 6044;
    m_pPage->SetLine(CSetupCompletedDlg::kDone, widgetry::LoadText(done));
    char name[257] = {};
    data->GetRouterName(name, sizeof name);
    m_pPage->SetLine(CSetupCompletedDlg::kRouterLine, widgetry::LoadText(6027) + name + ".");
    hr = ShowTopic(true);
    if (FAILED(hr))
        return hr;
    // what the run left on the router for want of a record that this program wrote it
    CModel* model = nullptr;
    CString left;
    // Only S_OK counts; another success code shows no note. A failure here doesn't fail the entry,
    // as the page is already up.
    if (SUCCEEDED(GetModel(model)) && model && model->GetLeft(left) == S_OK) {
        std::vector<std::string> lines;
        std::stringstream text(left.GetString());
        // getline yields no empty last line for a closing newline: "a\nb\n" gives two lines, so
        // the page's count of further lines stays right.
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        m_pPage->ShowLeft(lines);
    }
    return 0;
}

HRESULT CSetupCompletedState::OnExitState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    // Going back ends nothing, so Finish is not run; the cancel confirmation that entry switched
    // off is switched on again for the earlier pages.
    if (flags & TRANSITION_BACKWARD) {
        if (m_pPage)
            m_pPage->SetConfirmCancel(1);
        return 0;
    }
    Finish();
    return 0;
}

void CSetupCompletedState::Finish()
{
    if (m_bFinished)
        return;
    m_bFinished = true;
    CRouterData* data = nullptr;
    int startMonitor = 0;
    if (SUCCEEDED(GetRouterData(data)) && data)
        data->GetStartMonitorOnExit(&startMonitor);
    // The monitor flag is tested before the restart flag, so with both set nothing is prepared
    // here. Without router data it stays 0 and the restart flag decides.
    if (startMonitor == 1)
        return;
    CHostPC* host = nullptr;
    int reboot = 0;
    if (SUCCEEDED(CHostPC::Instance(&host)) && host)
        host->GetRebootOnExit(&reboot);
    if (!reboot) {
        CModel* model = nullptr;
        GetModel(model);
        stageverify::StartProviderLauncher(model, m_pPage);
        return;
    }
    stageverify::PlaceMonitorStartupEntries(m_pPage);
}

HRESULT CSetupCompletedState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    auto* button = reinterpret_cast<CWnd*>(param);
    switch (msg) {
    case MT_SETUP_SAVE_RESTORE_FILE:
        // The wizard ends on this page (Finish): the page is left forward.
        if (IsTopicShown())
            Finish();
        return 1;
    case MT_GUI_EXIT_BUTTON:
        if (button)
            button->SetWindowText(widgetry::LoadText(6016).GetString());
        return 0;
    case MT_GUI_NEXT_BUTTON:
        if (button)
            button->EnableWindow(FALSE);
        return 0;
    default:
        return 1;
    }
}

HRESULT CSetupCompletedState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(6020);
    return S_OK;
}
