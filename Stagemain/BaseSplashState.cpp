/*
 * Shows the welcome page and, on Next, may hand the wizard to a setup root built from the prepared
 * file. Whether the file applies is decided once, in the constructor; that flag then stops the
 * page from being passed over and lets the exit step read the file, create the root and start it.
 * After a hand-over or a failed attempt, later exits do nothing more. The flag and the setup
 * root's name travel with the wizard's stream, the hand-over mark does not.
 */
#include "Stagemain/BaseSplashState.h"

#include "Parcelo/Archiver.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Bstr.h"
#include "Stagemain/AutoLoad.h"
#include "Stagemain/WizardArchive.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardTopic.h"
#include "Window/App.h"

CBaseSplashState::CBaseSplashState() : m_bAutoLoad(IsAutoLoadExists()) {}

CBaseSplashState::~CBaseSplashState()
{
    delete m_pPage;
    m_pPage = nullptr;
}

int CBaseSplashState::IsAutoLoadExists()
{
    // The count is tested before Package(0) is asked for, so the index is valid whenever it is
    // used.
    return stagemain::ServiceSelectionEnabled() && stagemain::PackageCount() == 1 &&
                   stagemain::IsWrenPackage(stagemain::Package(0)) && stagemain::AutoLoadFileExists()
               ? 1
               : 0;
}

// The answer is a truth value carried in an HRESULT: OnEnterState passes over the page on
// non-zero, so a failed host lookup has to become 0, as a failure code would count as yes.
HRESULT CBaseSplashState::OnOKToSkip()
{
    // The file is applied on leaving the page, so the page must be shown even when routers are
    // recorded.
    if (m_bAutoLoad)
        return 0;
    CHostPC* host = nullptr;
    if (FAILED(CHostPC::Instance(&host)) || !host)
        return 0;
    int routers = 0;
    return SUCCEEDED(host->GetNumberOfRouters(&routers)) && routers >= 1 ? 1 : 0;
}

HRESULT CBaseSplashState::OnInit(DWORD) { return S_OK; }

HRESULT CBaseSplashState::OnEnterState(DWORD, ITLState** next)
{
    if (OnOKToSkip())
        return STATE_PASS_OVER;
    *next = nullptr;
    CWizardFrame* frame = nullptr;
    if (!m_pPage || FAILED(GetWizardFrame(frame)) || !frame)
        return E_FAIL;
    HRESULT hr = frame->NewTopic(&m_pPage);
    return FAILED(hr) ? hr : STATE_SHOW;
}

HRESULT CBaseSplashState::OnGetDisplayName(CString& text)
{
    if (m_pPage)
        m_pPage->GetTitle(text);
    return S_OK;
}

HRESULT CBaseSplashState::AutoLoadFailed()
{
    // The file is dropped for the rest of the run; the wizard goes on as if there were none.
    m_bAutoLoad = 0;
    BroadcastMessage(MT_SETUP_AUTOLOAD_CFG_INVALID, 0);
    return STATE_SHOW;
}

HRESULT CBaseSplashState::OnExitState(DWORD flags, ITLState** next)
{
    *next = nullptr;
    // Going back, or forward again after a hand-over, must not build a second root.
    if (!(flags & TRANSITION_FORWARD) || !m_bAutoLoad || m_bHandedOver)
        return STATE_SHOW;
    ITLStateMachine* machine = StateMachine();
    // The name can come from a restored stream while m_bHandedOver starts at 0, so a root of that
    // name is removed before a new one is made.
    stagemain::RemoveNamedState(machine, m_szSetupStateName);

    RTR_INFO info{};
    if (FAILED(ReadAutoLoad(stagemain::Package(0), info)))
        return AutoLoadFailed();
    ITLState* top = nullptr;
    if (!machine || FAILED(machine->GetRootState(&top)))
        return AutoLoadFailed();

    CWaitCursor wait;
    CHostPC::strCountryName.Empty();
    CHostPC::strCFG_FileName.Empty();
    CHostPC::bWrenUnListed = 0;
    SplashSetupRootName.Empty();
    SelectionSetupRootName.Empty();

    ITLState* root = nullptr;
    CString name;
    if (FAILED(stagemain::CreateSetupRoot(machine, info.pPackage, name, &root))) {
        stagemain::RemoveNamedState(machine, m_szSetupStateName);
        SplashSetupRootName.Empty();
        return AutoLoadFailed();
    }
    m_szSetupStateName = name;
    SplashSetupRootName = name;
    // Set before ReadSkippedDialogs, which reads only when this file is in use and no country is
    // chosen; the country was emptied above.
    CHostPC::strCFG_FileName = kAutoLoadFile;
    m_bHandedOver = 1;
    stagemain::StartSetupRoot(root, info, m_RtrInfo, next);
    HRESULT hr = ReadSkippedDialogs();
    return FAILED(hr) ? hr : STATE_SHOW;
}

HRESULT CBaseSplashState::ReadSkippedDialogs()
{
    return ReadAutoLoadSkippedDialogs(StateMachine(), m_szSetupStateName);
}

HRESULT CBaseSplashState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    switch (msg) {
    case MT_GUI_BACK_BUTTON:
        if (param)
            reinterpret_cast<CWnd*>(param)->EnableWindow(FALSE);
        return 0;
    case MT_GUI_TASK_LIST:
        if (param)
            reinterpret_cast<CWnd*>(param)->ShowWindow(SW_HIDE);
        return 0;
    case MT_GUI_TASK_WIZARD:
        if (param)
            reinterpret_cast<CWnd*>(param)->ShowWindow(SW_SHOW);
        return 0;
    case 500006:
        return 0;
    case MT_SETUP_STREAM_OUT: {
        auto& ar = *reinterpret_cast<CArchiver*>(param);
        // The stream-in case must read the same two values in this order, with the name as UTF-16.
        ar << m_bAutoLoad << stagemain::Wide(m_szSetupStateName);
        return 0;
    }
    case MT_SETUP_STREAM_IN: {
        auto& ar = *reinterpret_cast<CArchiver*>(param);
        std::u16string name;
        ar >> m_bAutoLoad;
        ReadBoundedText(ar, name, kSetupRootNameMax);
        m_szSetupStateName = platform::Utf16ToUtf8(name);
        return 0;
    }
    case MT_CONNECT_VERSION_TOO_OLD:
    case MT_CONNECT_MODEL_NOT_SUPPORTED:
        // A later Next no longer applies the file, though the answer stays the 1 of unhandled
        // messages.
        m_bAutoLoad = 0;
        return 1;
    default:
        return 1;
    }
}
