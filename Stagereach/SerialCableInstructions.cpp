/*
 * Shows the cable page only after a failed connection has been claimed. OnMessage records the
 * claim and its cause and names this state to the sender; OnEnterState then turns the cause into a
 * help text and a desired connection type and clears it, so one claim shows the page once.
 * m_bKeepWay alone outlives the entry, because OnExitState needs it to decide whether to set the
 * console again.
 */
#include "Stagereach/SerialCableInstructions.h"

#include "Cmdengine/CommandTarget.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Stagereach/ConnectMessages.h"
#include "Stagereach/SerialCableTopic.h"
#include "Widgetry/ResourceText.h"
#include "Widgetry/WizardTopic.h"

namespace {

// An error before the last call leaves cc as the caller set it, so callers start it at null.
HRESULT Connection(CTrellanState& state, CModel*& model, CCurrentConnection*& cc)
{
    CRouterData* data = nullptr;
    HRESULT hr = state.GetModel(model);
    if (FAILED(hr) || FAILED(hr = model->GetRouterData(&data)))
        return hr;
    return data->GetCurrentConnection(&cc);
}

}  // namespace

HRESULT CSerialCableInstructionsState::OnInit(DWORD)
{
    // Only a lack of memory stops the start; after another failure the state goes on, and
    // OnEnterState checks for a page before using it.
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

HRESULT CSerialCableInstructionsState::OnOKToSkip()
{
    CModel* model = nullptr;
    HRESULT hr = GetModel(model);
    if (FAILED(hr))
        return hr;
    DWORD device = 0;
    if (FAILED(hr = model->GetDeviceType(&device)))
        return hr;
    return device == DEVICE_TYPE_ROUTER && m_bSentBack ? 0 : 1;
}

HRESULT CSerialCableInstructionsState::OnEnterState(DWORD, ITLState** next)
{
    const HRESULT skip = OnOKToSkip();
    // Passed over or failed: a pending claim is dropped so that it cannot show the page at a later
    // entry.
    if (skip != 0) {
        m_bSentBack = false;
        m_bNoAnswer = false;
        m_bTooSlow = false;
        m_bOtherRouter = false;
        m_bKeepWay = false;
        return FAILED(skip) ? skip : 1;
    }
    HRESULT hr = ShowTopic(true);
    if (FAILED(hr))
        return hr;
    CModel* model = nullptr;
    CCurrentConnection* cc = nullptr;
    CONNECTION_C_TYPE was = CONNECTION_C_UNKNOWN;
    // a router that answered and then went quiet is tried again the same way
    m_bKeepWay = m_bSentBack && (m_bNoAnswer || m_bTooSlow || m_bOtherRouter);
    if (SUCCEEDED(Connection(*this, model, cc)) && cc) {
        // Read before it is overwritten, since the help text depends on the type desired for the
        // failed attempt.
        cc->GetDesiredConnectionType(&was);
        if (!m_bKeepWay)
            cc->SetDesiredConnectionType(CONNECTION_C_CONSOLE);
    }
    // The causes are tested in order: another router gives 2234, one too slow 2233. Of the rest,
    // 2232 needs a network attempt without m_bNoAnswer, so a router that went quiet over telnet
    // gets 2231.
    if (CWizardTopic* page = GetTopic()) {
        if (m_bSentBack && m_bOtherRouter)
            page->DisplayHelpText(2234, 1, 1);
        else if (m_bSentBack && m_bTooSlow)
            page->DisplayHelpText(2233, 1, 1);
        else if (m_bSentBack)
            page->DisplayHelpText(was == CONNECTION_C_TELNET && !m_bNoAnswer ? 2232 : 2231, 1, 1);
        else
            page->DisplayHelpText(2230, 0, 1);
    }
    m_bSentBack = false;
    m_bNoAnswer = false;
    m_bTooSlow = false;
    m_bOtherRouter = false;
    return 0;
}

HRESULT CSerialCableInstructionsState::OnExitState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    if (!(flags & TRANSITION_FORWARD))
        return 0;
    CModel* model = nullptr;
    CCurrentConnection* cc = nullptr;
    const HRESULT hr = Connection(*this, model, cc);
    if (FAILED(hr))
        return hr;
    // Only a definite S_FALSE counts as not connected; with any other answer the desired type
    // stays as it is.
    if (model->IsConnected() == S_FALSE && !m_bKeepWay)
        cc->SetDesiredConnectionType(CONNECTION_C_CONSOLE);
    return 0;
}

HRESULT CSerialCableInstructionsState::OnMessage(DWORD group, DWORD msg, LPARAM param)
{
    switch (msg) {
    case MT_CONNECT_RETRY_CONNECTION:
    case MT_CONNECT_RETRY_NO_ANSWER:
    case MT_CONNECT_RETRY_TOO_SLOW:
    case MT_CONNECT_RETRY_OTHER_ROUTER:
        // Through param the sender learns which state takes the failure.
        if (param)
            *reinterpret_cast<ITLState**>(param) = GetStateInterface();
        m_bSentBack = true;
        // Each claim rewrites all three causes, so at most one is set, and a plain retry clears
        // them.
        m_bNoAnswer = msg == MT_CONNECT_RETRY_NO_ANSWER;
        m_bTooSlow = msg == MT_CONNECT_RETRY_TOO_SLOW;
        m_bOtherRouter = msg == MT_CONNECT_RETRY_OTHER_ROUTER;
        return 0;
    case MT_CONNECT_SET_CONSOLE_INSTRUCTION_DLG:
        if (param)
            SetTopic(reinterpret_cast<CWizardTopic*>(param));
        return 0;
    case MT_CONNECT_NO_ADJUST_NET: {
        ITLState* parent = nullptr;
        if (SUCCEEDED(get_Parent(&parent)) && parent)
            parent->ProcessMessage(group, msg, param, 0);
        return 0;
    }
    case MT_SETUP_STREAM_IN: {
        ITLState* parent = nullptr;
        if (SUCCEEDED(get_Parent(&parent)) && parent)
            parent->ProcessMessage(0, MT_CONNECT_GET_CONSOLE_INSTRUCTION_DLG,
                                   reinterpret_cast<LPARAM>(GetStateInterface()), 0);
        return 0;
    }
    default:
        return 1;
    }
}

HRESULT CSerialCableInstructionsState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(3503);
    return S_OK;
}

HRESULT CSerialCableInstructionsState::GetName(CString& name)
{
    name = widgetry::LoadText(3518);
    return S_OK;
}
