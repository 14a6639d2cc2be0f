/*
 * Builds the folder's child pages when it is created new, and from then on only passes messages
 * along. The pointers kept while building decide where OnMessage can relay: a page that was not
 * added leaves its pointer null, and a message for it is answered 0 without effect. Set messages
 * go down to a child, get messages go up to the parent.
 */
#include "Stagereach/ConnectToRouterState.h"

#include "Parcelo/MessageTarget.h"
#include "Stagereach/ConnectMessages.h"
#include "Widgetry/ResourceText.h"

int CConnectToRouterState::ChildCount()
{
    int count = 0;
    get_ChildCount(&count);
    return count;
}

HRESULT CConnectToRouterState::OnInit(DWORD initFlags)
{
    const bool cableModem = (initFlags & kCableModemVariant) != 0;
    // The variant bit is masked off before the comparison, so INIT_NEW | 0x4000 still builds the
    // children. With other flags nothing is registered or added.
    if ((initFlags & ~kCableModemVariant) != INIT_NEW)
        return 0;
    CMessageTarget::RegisterMesageName(MT_CONNECT_NO_ADJUST_NET, "No Adjust Net");
    CMessageTarget::RegisterMesageName(MT_CONNECT_SET_CONSOLE_INSTRUCTION_DLG, "Set Console Instruction Dlg");
    CMessageTarget::RegisterMesageName(MT_CONNECT_SET_LOGIN_DLG, "Set Login Dlg");
    CMessageTarget::RegisterMesageName(MT_CONNECT_GET_CONSOLE_INSTRUCTION_DLG, "Get Console Instruction Dlg");
    CMessageTarget::RegisterMesageName(MT_CONNECT_GET_LOGIN_DLG, "Get Login Dlg");

    const struct {
        const char16_t* name;
        ITLState** keep;
        bool add;
    } children[] = {
        {u"QorvConnect\\RouterConnectionType", &m_pConnectionType, true},
        {u"QorvConnect\\RestartToCompleteSetup", &m_pRestart, true},
        {u"QorvConnect\\SerialCableInstructions", &m_pCableInstructions, true},
        {u"QorvConnect\\Login", &m_pLogin, true},
        {u"QorvConnect\\ResetRouter", &m_pReset, cableModem},
        {u"QorvConnect\\Connect", nullptr, true},
        {u"QorvConnect\\EraseConfigDState", &m_pEraseChoice, !cableModem},
        {u"QorvConnect\\ErasingConfigPState", &m_pErasing, !cableModem},
    };
    for (const auto& child : children) {
        if (!child.add)
            continue;
        ITLState* made = nullptr;
        // The member is written only after a successful add, so a failed child keeps its null and
        // the loop goes on. The Connect entry has no member to fill, hence the test of keep.
        if (SUCCEEDED(AddChildState(child.name, &made, INIT_NEW)) && child.keep)
            *child.keep = made;
    }
    return 0;
}

HRESULT CConnectToRouterState::OnEnterState(DWORD, ITLState**)
{
    return 0;
}

HRESULT CConnectToRouterState::OnExitState(DWORD, ITLState** next)
{
    if (next)
        *next = nullptr;
    return 0;
}

HRESULT CConnectToRouterState::OnMessage(DWORD group, DWORD msg, LPARAM param)
{
    switch (msg) {
    case MT_CONNECT_NO_ADJUST_NET:
        // Clearing each pointer after the removal makes a repeated message harmless: the second
        // one finds null and removes nothing.
        for (ITLState** child : {&m_pConnectionType, &m_pRestart, &m_pReset}) {
            if (*child)
                RemoveChildState(*child);
            *child = nullptr;
        }
        return 0;
    case MT_CONNECT_SET_CONSOLE_INSTRUCTION_DLG:
        if (m_pCableInstructions)
            m_pCableInstructions->ProcessMessage(group, msg, param, 0);
        return 0;
    case MT_CONNECT_SET_LOGIN_DLG:
        if (m_pLogin)
            m_pLogin->ProcessMessage(group, msg, param, 0);
        return 0;
    case MT_CONNECT_GET_CONSOLE_INSTRUCTION_DLG:
    case MT_CONNECT_GET_LOGIN_DLG: {
        ITLState* parent = nullptr;
        // The parent's own answer is dropped; the sender gets 0 even when there is no parent.
        if (SUCCEEDED(get_Parent(&parent)) && parent)
            parent->ProcessMessage(group, msg, param, 0);
        return 0;
    }
    default:
        return 1;
    }
}

HRESULT CConnectToRouterState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(3512);
    return 0;
}
