/*
 * Asks whether one more WAN connection is wanted and changes the router data and the state tree to
 * suit the answer. OnInit reads the limits that CheckSkip and AddConnection rely on. IsLast,
 * worked out afresh from the parent's children, decides what an answer means: on the last page Yes
 * adds a connection, and on an earlier page No removes the later ones. Router node and folder
 * state are paired through STATE_DATA_LAYER2_NODE, so adding or removing one has to take the other
 * along.
 */
#include "Stagewide/AnotherWANConnectionDState.h"

#include "Devstore/routerdata.h"
#include "Stagewide/AnotherWANConnectionDlg.h"
#include "Stagewide/WanConnections.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/StateTypes.h"

HRESULT CAnotherWANConnectionDState::OnInit(DWORD)
{
    if (widgetry::LoadText(4506).IsEmpty())
        return E_FAIL;
    const struct {
        DWORD key;
        int* field;
    } limits[] = {{STATE_DATA_MAX_FR_NODES, &m_maxFR},
                  {STATE_DATA_MAX_BRI_PPP_NODES, &m_maxBRIPPP},
                  {STATE_DATA_MAX_WAN_CONNECTIONS, &m_maxWAN},
                  {STATE_DATA_MAX_ISP_CONNECTIONS, &m_maxISP},
                  {STATE_DATA_MAX_RCN_CONNECTIONS, &m_maxRCN}};
    // One unreadable limit fails initialisation rather than leaving its field at the default of 0.
    for (const auto& l : limits) {
        DWORD_PTR value = 0;
        const HRESULT hr = GetData(l.key, &value);
        if (FAILED(hr))
            return hr;
        *l.field = static_cast<int>(value);
    }
    LoadSkipName(9012);
    // Only running out of memory counts as a failure here. After another error m_pPage may be
    // null, hence the tests for it on entry and exit.
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

bool CAnotherWANConnectionDState::IsLast()
{
    // Compares this state with the parent's child at count - 1, so with 5 children it must be at
    // index 4. A failed call or an empty parent gives false.
    ITLState* parent = nullptr;
    ITLState* last = nullptr;
    int count = 0;
    return SUCCEEDED(get_Parent(&parent)) && parent && SUCCEEDED(parent->get_ChildCount(&count)) && count > 0 &&
           SUCCEEDED(parent->GetChildState(count - 1, &last)) && last == GetStateInterface();
}

HRESULT CAnotherWANConnectionDState::CheckSkip()
{
    // A limit of 0 turns the skip off before anything is counted.
    if (!IsLast() || m_maxWAN == 0)
        return 0;
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || data == nullptr)
        return E_POINTER;
    int connections = 0;
    BOOL room = 0;
    HRESULT hr = wan::CountConnectionCapacity(*data, &connections, &room, m_maxFR, m_maxBRIPPP);
    if (FAILED(hr))
        return hr;
    // With m_maxWAN 3, a count of 3 passes the page over; a count of 2 does so only when room is
    // 0.
    if (connections >= m_maxWAN || !room)
        return 1;
    int network = 0, hub = 0;
    data->IsTrellanNetwork(&network);
    data->IsTrellanHub(&hub);
    return network && !hub ? 1 : 0;
}

HRESULT CAnotherWANConnectionDState::OnEnterState(DWORD, ITLState** next)
{
    if (next == nullptr)
        return E_INVALIDARG;
    *next = nullptr;
    const HRESULT skip = CheckSkip();
    if (FAILED(skip) || skip == 1)
        return skip;
    // The preset is the answer that changes nothing on exit: Yes where connections follow, No on
    // the last page.
    if (m_pPage)
        m_pPage->SetYes(IsLast() ? FALSE : TRUE);
    ShowTopic(true);
    return 0;
}

HRESULT CAnotherWANConnectionDState::OnExitState(DWORD flags, ITLState** next)
{
    if (next == nullptr)
        return E_INVALIDARG;
    *next = nullptr;
    RecordSkipVisit(flags);
    if (flags & (TRANSITION_BACKWARD | TRANSITION_NO_CHECK))
        return 0;
    BOOL yes = FALSE;
    if (!m_pPage || FAILED(m_pPage->GetYes(&yes)))
        return E_FAIL;
    // Taken before the branches, because adding or removing siblings changes what IsLast returns.
    const bool last = IsLast();
    HRESULT hr = S_OK;
    if (yes && last)
        hr = AddConnection();
    else if (!yes && !last)
        hr = RemoveFollowingConnections();
    if (hr >= 0)
        put_Completed(1);
    return hr;
}

HRESULT CAnotherWANConnectionDState::AddConnection()
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || data == nullptr)
        return E_POINTER;
    CLayer2Node* made = nullptr;
    HRESULT hr = wan::CreateConnectionNode(*data, &made, m_maxFR, m_maxBRIPPP, m_maxISP, m_maxRCN);
    if (FAILED(hr))
        return hr;
    ITLState* folder = nullptr;
    if (FAILED(hr = AddSiblingStateWithOverride(u"SetupWAN\\WANConnectionDSState", &folder, INIT_NEW)) || !folder) {
        // The connection has no folder to configure it: it goes again.
        wan::RemoveConnection(made);
        return FAILED(hr) ? hr : E_FAIL;
    }
    folder->SetData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(made));
    hr = folder->SetData(STATE_DATA_ADDITIONAL_CONNECTION, 1);
    // The rebuild message goes out before hr is tested, since the new folder is already in the
    // tree even if SetData failed.
    ITLState* root = nullptr;
    if (StateMachine() && SUCCEEDED(StateMachine()->GetRootState(&root)) && root)
        BroadcastStateMessage(root, MT_STATE_REBUILD, 0);
    if (FAILED(hr))
        return hr;
    return AddSiblingStateWithOverride(u"SetupWAN\\AnotherWANConnectionDState", nullptr, INIT_NEW);
}

HRESULT CAnotherWANConnectionDState::RemoveFollowingConnections()
{
    ITLState* parent = nullptr;
    int count = 0;
    if (FAILED(get_Parent(&parent)) || !parent || !StateMachine())
        return E_POINTER;
    HRESULT hr = parent->get_ChildCount(&count);
    if (FAILED(hr))
        return hr;
    // Walks from the end so that a removal does not shift the indexes still to visit: with 7
    // children and this state at 3, it takes 6, 5 and 4, then stops at 3.
    for (int i = count - 1; i >= 0; --i) {
        ITLState* child = nullptr;
        if (FAILED(hr = parent->GetChildState(i, &child)) || child == nullptr)
            return FAILED(hr) ? hr : E_FAIL;
        if (child == GetStateInterface())
            break;
        // A connection folder holds its own key; a page finds its parent's, which is not its own.
        DWORD_PTR value = 0;
        CLayer2Node* connection = nullptr;
        ITLState* folderParent = nullptr;
        if (SUCCEEDED(child->GetData(STATE_DATA_LAYER2_NODE, &value)) && value &&
            SUCCEEDED(child->get_Parent(&folderParent))) {
            // If the child's parent yields the same value, the key was inherited: connection stays
            // null and only the state is removed. A different or missing value marks a folder,
            // whose node must go too.
            DWORD_PTR inherited = 0;
            if (!folderParent || FAILED(folderParent->GetData(STATE_DATA_LAYER2_NODE, &inherited)) ||
                inherited != value)
                connection = reinterpret_cast<CLayer2Node*>(value);
        }
        if (FAILED(hr = StateMachine()->RemoveState(child)))
            return hr;
        if (connection == nullptr)
            continue;
        // Its ISDN backup goes with it, so that no orphan is left on the BRI interface.
        CRouterData* data = nullptr;
        CLayer2Node* backup = nullptr;
        // A failed lookup does not hold up the removal of the connection, but a failed removal of
        // the backup ends the loop.
        if (SUCCEEDED(GetRouterData(data)) && data && SUCCEEDED(wan::FindBackupConnection(*data, connection, &backup)) &&
            FAILED(hr = wan::RemoveBackupConnection(connection, backup)))
            return hr;
        if (FAILED(hr = wan::RemoveConnection(connection)))
            return hr;
    }
    return S_OK;
}

HRESULT CAnotherWANConnectionDState::get_TaskListDlg(BSTR* text, int* isCurrent, int* completed)
{
    if (!text || !isCurrent || !completed)
        return E_INVALIDARG;
    // KeepsTaskEntry bypasses the skip test. Otherwise a page that would be passed over answers
    // E_FAIL instead of giving an entry.
    const HRESULT skip = KeepsTaskEntry() ? 0 : CheckSkip();
    if (skip == 1)
        return E_FAIL;
    if (FAILED(skip))
        return skip;
    return CTopicState::get_TaskListDlg(text, isCurrent, completed);
}

HRESULT CAnotherWANConnectionDState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(4506);
    return S_OK;
}

HRESULT CAnotherWANConnectionDState::GetName(CString& name)
{
    name = widgetry::LoadText(4506);
    return S_OK;
}
