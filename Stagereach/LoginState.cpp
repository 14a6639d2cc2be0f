/*
 * Shows a login page only after a login was refused, and turns its three fields into the
 * connection's credentials. MT_CONNECT_RETRY_LOGIN sets m_bSentBack, which is what lets
 * OnEnterState show the page; entering clears it again, so the next pass goes by unless another
 * refusal comes. OnExitState checks and stores on the way forward. The two stream messages carry a
 * shown page through an archive by setting the same flag.
 */
#include "Stagereach/LoginState.h"

#include "Devstore/CurrentConnection.h"
#include "Devstore/routerdata.h"
#include "Parcelo/Archiver.h"
#include "Stagereach/ConnectMessages.h"
#include "Stagereach/RouterLoginTopic.h"
#include "Widgetry/ResourceText.h"

#include "Platform/WipeText.h"

#include <cstring>

HRESULT CLoginState::OnInit(DWORD)
{
    // Only running out of memory fails the state. After another failure m_pPage may be null, which
    // is why OnExitState and OnMessage test it.
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

HRESULT CLoginState::OnEnterState(DWORD, ITLState**)
{
    if (OnOKToSkip() != 0)
        return 1;
    m_bSentBack = false;
    return ShowTopic(true);
}

// Answers 1, which keeps the wizard on the page; a failure of either page call is returned
// instead.
HRESULT CLoginState::Refuse(int control, UINT help)
{
    HRESULT hr = m_pPage->SetErrorIndicator(control, 1);
    if (FAILED(hr))
        return hr;
    hr = m_pPage->DisplayHelpText(help, 1, 1);
    return FAILED(hr) ? hr : 1;
}

HRESULT CLoginState::OnExitState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    // Removes the mark of the last try, so that only the field refused this time is marked.
    if (m_pPage)
        m_pPage->ClearErrorIndicator();
    if (!(flags & TRANSITION_FORWARD)) {
        if (m_pPage)
            m_pPage->Wipe();
        return 0;
    }
    if (!m_pPage)
        return 1;
    CString name, password, enable;
    // Locals are destroyed in reverse order, so both wipers run while their strings still exist,
    // on each return below.
    platform::WipeOnExit wipePassword{password}, wipeEnable{enable};
    if (FAILED(m_pPage->GetRouterName(name)) || FAILED(m_pPage->GetRouterPassword(password)) ||
        FAILED(m_pPage->GetEnableSecret(enable)))
        return 1;
    if (name.IsEmpty())
        return Refuse(CRouterLoginTopic::kRouterName, 2300);
    if (FAILED(CRouterData::ValidateRouterName(name)))
        return Refuse(CRouterLoginTopic::kRouterName, 2301);
    if (password.IsEmpty())
        return Refuse(CRouterLoginTopic::kPassword, 2302);
    if (FAILED(CRouterData::ValidatePassword(password)))
        return Refuse(CRouterLoginTopic::kPassword, 2303);
    if (enable.IsEmpty())
        return Refuse(CRouterLoginTopic::kEnablePassword, 2304);
    if (FAILED(CRouterData::ValidatePassword(enable)))
        return Refuse(CRouterLoginTopic::kEnablePassword, 2305);
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr) || FAILED(hr = data->GetCurrentConnection(&cc)))
        return hr;
    cc->SetUserName(name);
    cc->SetPassword(password);
    cc->SetEnablePassword(enable);
    m_pPage->Wipe();
    return 0;
}

HRESULT CLoginState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    switch (msg) {
    case MT_CONNECT_RETRY_LOGIN:
        // The sender passes the address of an ITLState pointer; filling it in claims the refusal
        // for this page.
        if (param)
            *reinterpret_cast<ITLState**>(param) = GetStateInterface();
        if (m_pPage)
            m_pPage->SetErrorID(2306);
        m_bSentBack = true;
        return 0;
    case MT_CONNECT_SET_LOGIN_DLG:
        if (param) {
            if (m_pPage)
                m_pPage->Wipe();
            SetTopic(reinterpret_cast<CWizardTopic*>(param));
        }
        return 0;
    case MT_SETUP_STREAM_OUT:
        // Left on this page: it comes back as it was, asking again for the login the router refused.
        if (!param)
            return E_POINTER;
        try {
            BOOL current = FALSE;
            IsCurrentState(&current);
            *reinterpret_cast<CArchiver*>(param) << (current && IsTopicShown() ? 1 : 0);
        } catch (const CArchiveException&) {
            return E_FAIL;
        }
        return 0;
    case MT_SETUP_STREAM_IN: {
        if (!param)
            return E_POINTER;
        int shown = 0;
        try {
            *reinterpret_cast<CArchiver*>(param) >> shown;
        } catch (const CArchiveException&) {
            return E_FAIL;
        }
        // The writer above stores only 0 or 1, so another number means the record is not one of
        // this state's.
        if (shown != 0 && shown != 1)
            return E_FAIL;
        ITLState* parent = nullptr;
        if (SUCCEEDED(get_Parent(&parent)) && parent)
            parent->ProcessMessage(0, MT_CONNECT_GET_LOGIN_DLG, reinterpret_cast<LPARAM>(GetStateInterface()), 0);
        if (shown) {
            m_bSentBack = true;
            if (m_pPage)
                m_pPage->SetErrorID(2306);
        }
        return 0;
    }
    default:
        return 1;
    }
}

HRESULT CLoginState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(3511);
    return S_OK;
}
