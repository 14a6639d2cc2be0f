/*
 * Takes a page of one WAN connection from entry to exit. Entering asks AppliesTest, lets LoadPage
 * fill the page, then draws the port picture and shows the topic; a forward exit runs SavePage,
 * whose result decides whether the page may be left. Connection reads the node from the state data
 * on each call, so a node published by ReplaceConnection is picked up without further work. A code
 * claimed in OnMessage waits in m_claimed for the next LoadPage and is normally dropped on exit.
 */
#include "Stagelink/LinkPageState.h"

#include "Devstore/BRIInterface.h"
#include "Devstore/Layer2Replace.h"
#include "Devstore/routerdata.h"
#include "Localsys/ProductManager.h"
#include "Platform/Bstr.h"
#include "Widgetry/ResourceText.h"
#include "Widgetry/WizardTopic.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/PortPicture.h"
#include "Wizcore/StateTypes.h"
#include "Wizcore/StateWalk.h"

HRESULT CLinkPageState::Connection(CLayer2Node*& node)
{
    node = nullptr;
    DWORD_PTR value = 0;
    const HRESULT hr = GetData(STATE_DATA_LAYER2_NODE, &value);
    if (FAILED(hr))
        return hr;
    node = reinterpret_cast<CLayer2Node*>(value);
    return node ? S_OK : E_POINTER;
}

// Callers must go by the result: if GetType fails, node and itf are already filled in.
HRESULT CLinkPageState::ConnectionInterface(CLayer2Node*& node, CInterface*& itf, INTERFACE_TYPE& kind)
{
    itf = nullptr;
    HRESULT hr = Connection(node);
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = node->GetParent(&itf)))
        return hr;
    if (!itf)
        return E_POINTER;
    return itf->GetType(&kind);
}

HRESULT CLinkPageState::Line(CBRILine*& line)
{
    line = nullptr;
    CLayer2Node* node = nullptr;
    CInterface* itf = nullptr;
    INTERFACE_TYPE kind{};
    HRESULT hr = ConnectionInterface(node, itf, kind);
    if (FAILED(hr))
        return hr;
    // The object's class decides here; kind is fetched only because ConnectionInterface delivers
    // it.
    auto* bri = dynamic_cast<CBRIInterface*>(itf);
    if (!bri)
        return E_FAIL;
    if (FAILED(hr = bri->GetBRILine(&line)))
        return hr;
    return line ? S_OK : E_POINTER;
}

HRESULT CLinkPageState::OnEnterState(DWORD, ITLState** next)
{
    if (next)
        *next = nullptr;
    const HRESULT applies = AppliesTest();
    // Both 1 and an error go back with the page neither loaded nor shown.
    if (applies != 0)
        return applies;
    const HRESULT hr = LoadPage();
    if (FAILED(hr))
        return hr;
    ShowBackPanel();
    return ShowTopic(true);
}

UINT CLinkPageState::BackPanelPicture(CLayer2Node*, CInterface*) { return PR_WAN_PORT_PICTURE; }

void CLinkPageState::ShowBackPanel()
{
    constexpr int kBackPanel = 1047;
    CLayer2Node* node = nullptr;
    CInterface* itf = nullptr;
    INTERFACE_TYPE kind{};
    // A failed lookup only leaves the picture as it was; entering the page goes on.
    if (SUCCEEDED(ConnectionInterface(node, itf, kind)))
        ShowPortPicture(GetTopic(), kBackPanel, itf, BackPanelPicture(node, itf));
}

HRESULT CLinkPageState::OnExitState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    const bool unchecked = (flags & (TRANSITION_BACKWARD | TRANSITION_NO_CHECK)) != 0;
    // The claim survives only an exit without checks on a page that keeps claims. A forward exit
    // drops it even if SavePage then answers 1 and the user stays.
    if (!unchecked || !KeepsClaimOnBack())
        m_claimed = 0;
    if (m_ispSkip) {
        // The name is chosen first so that the visit is recorded under the one for the current
        // destination. This also happens on the way back.
        ChooseSkipName();
        RecordSkipVisit(flags);
    }
    if (unchecked)
        return 0;
    const HRESULT hr = SavePage();
    if (hr == 0 || (hr == 1 && CompletesOnStay()))
        put_Completed(1);
    return hr;
}

HRESULT CLinkPageState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    // The IsTestReport check must precede the cast below: a report's param is a node address, and
    // reading it as a slot would take the node's first bytes for a state pointer.
    if (!Claims(msg) || IsTestReport(param))
        return 1;
    CLayer2Node* own = nullptr;
    if (FAILED(Connection(own)))
        return 1;
    auto** slot = reinterpret_cast<ITLState**>(param);
    // A slot that already names a state is claimed only if that state has the same connection, so
    // a query from connection A is not taken by the page of connection B. An empty slot or a zero
    // param skips this test.
    if (slot && *slot) {
        DWORD_PTR theirs = 0;
        if (FAILED((*slot)->GetData(STATE_DATA_LAYER2_NODE, &theirs)) ||
            reinterpret_cast<CLayer2Node*>(theirs) != own)
            return 1;
    }
    if (slot)
        *slot = this;
    m_claimed = msg;
    return 0;
}

bool CLinkPageState::IsTestReport(LPARAM param)
{
    if (param == 0)
        return false;
    CRouterData* data = nullptr;
    int interfaces = 0;
    if (FAILED(GetRouterData(data)) || !data || FAILED(data->GetNumberOfInterfaces(&interfaces)))
        return false;
    for (int i = 0; i < interfaces; ++i) {
        CInterface* itf = nullptr;
        int nodes = 0;
        // An interface that cannot be read is passed over and the search goes on with the next.
        if (FAILED(data->GetInterface(i, &itf)) || !itf || FAILED(itf->GetNumberOfLayer2Nodes(&nodes)))
            continue;
        for (int j = 0; j < nodes; ++j) {
            CLayer2Node* node = nullptr;
            if (SUCCEEDED(itf->GetLayer2Node(j, &node)) && reinterpret_cast<LPARAM>(node) == param)
                return true;
        }
    }
    return false;
}

HRESULT CLinkPageState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(m_titleId);
    return text.IsEmpty() ? E_FAIL : S_OK;
}

// Called ahead of the skip queries and the visit record so that they follow the destination of the
// moment. A failed lookup, or DEST_RCN with m_rcnSkip 0, keeps the current name.
void CLinkPageState::ChooseSkipName()
{
    CLayer2Node* node = nullptr;
    DEST_TYPE dest{};
    if (FAILED(Connection(node)) || FAILED(node->GetDestinationType(&dest)))
        return;
    if (dest == DEST_ISP)
        LoadSkipName(m_ispSkip);
    else if (dest == DEST_RCN && m_rcnSkip)
        LoadSkipName(m_rcnSkip);
}

HRESULT CLinkPageState::IsSkippable(int* skippable)
{
    ChooseSkipName();
    return CTopicState::IsSkippable(skippable);
}

HRESULT CLinkPageState::OnRegisterStateForSkipping(BSTR* name, int* registered)
{
    if (!m_ispSkip)
        return CTopicState::OnRegisterStateForSkipping(name, registered);
    if (!name || !registered)
        return E_POINTER;
    *name = platform::AllocBstrFromUtf8(widgetry::LoadText(m_ispSkip).View());
    if (!*name)
        return E_OUTOFMEMORY;
    *registered = 1;
    // The out parameters can return one name only, so the second is registered directly with the
    // state machine. Failing to allocate it does not fail the call.
    if (m_rcnSkip && StateMachine()) {
        BSTR rcn = platform::AllocBstrFromUtf8(widgetry::LoadText(m_rcnSkip).View());
        if (rcn)
            StateMachine()->RegisterSkippableStateName(rcn, 1);  // takes the text
    }
    return S_OK;
}

HRESULT CLinkPageState::OnSetStateUnskippable()
{
    ChooseSkipName();
    return CTopicState::OnSetStateUnskippable();
}

HRESULT CLinkPageState::Mark(int control, bool focus)
{
    auto* page = GetTopic();
    if (!page)
        return E_FAIL;
    // Without focus, the window that had it gets it back after marking, so a second marked field
    // does not draw the user away from the first.
    CWnd* before = focus ? nullptr : CWnd::GetFocus();
    const HRESULT hr = page->SetErrorIndicator(control, 1);
    if (FAILED(hr))
        return hr;
    if (before)
        before->SetFocus();
    return S_OK;
}

HRESULT CLinkPageState::ShowError(UINT help)
{
    auto* page = GetTopic();
    if (!page)
        return E_FAIL;
    const HRESULT hr = page->DisplayHelpText(help, 1, 1);
    // Success is 1, the "stay" answer, so SavePage can return it directly, while FAILED tests
    // still let it pass.
    return FAILED(hr) ? hr : 1;
}

HRESULT CLinkPageState::Refuse(int control, UINT help, bool focus)
{
    const HRESULT hr = Mark(control, focus);
    return FAILED(hr) ? hr : ShowError(help);
}

HRESULT CLinkPageState::ReplaceConnection(CLayer2Node* node, LAYER_2_TYPE type)
{
    // Replace works on this copy. The caller's pointer still holds the old node, so the connection
    // must be fetched again afterwards.
    CLayer2Node* replaced = node;
    HRESULT hr = CLayer2Replace::Replace(&replaced, nullptr, type);
    if (FAILED(hr))
        return hr;
    ITLState* folder = Parent();
    // Parent() is level 1, so the loop climbs at most twice, to level 3. With only two ancestors
    // it stops at the second.
    for (int level = 1; folder && level < 3; ++level) {
        ITLState* up = nullptr;
        if (FAILED(folder->get_Parent(&up)) || !up)
            break;
        folder = up;
    }
    hr = folder ? folder->SetData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(replaced))
                : SetData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(replaced));
    ITLState* root = nullptr;
    // The broadcast goes out even if publishing failed, because the model has already changed;
    // that failure is still returned.
    if (StateMachine() && SUCCEEDED(StateMachine()->GetRootState(&root)) && root)
        BroadcastStateMessage(root, MT_STATE_REBUILD, 0);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CLinkPageState::SetEncapsulationUnknown(bool unknown)
{
    // Writes to the direct parent, so it suits only states placed immediately under the link
    // folder.
    ITLState* folder = Parent();
    return folder ? folder->SetData(STATE_DATA_ENCAPSULATION_UNKNOWN, unknown ? 1 : 0) : E_UNEXPECTED;
}
