/*
 * Asks whether the far router is set up with this product too, and records the answer as the
 * connection type. SkipTest first settles the cases that need no question, and may write the type
 * itself. OnEnterState shows the stored type as Yes or No, and OnExitState writes the answer back.
 * The answer also steers CRCNNodeNumberState, which passes its own page over for an existing
 * network.
 */
#include "Stagenet/RCNTypeState.h"

#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Stagenet/ConnectionFacts.h"
#include "Stagenet/SkippedEntry.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"
#include "Stagenet/RCNTypeTopic.h"

HRESULT CRCNTypeState::OnInit(DWORD)
{
    m_title = widgetry::LoadText(6540);
    if (m_title.IsEmpty())
        return E_FAIL;
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

// Answers 1 to pass the page over, 0 to ask, or a failure.
HRESULT CRCNTypeState::SkipTest()
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return E_POINTER;
    CLayer2Node* connection = stagenet::PublishedConnection(GetStateInterface());
    if (!connection)
        return E_POINTER;
    if (stagenet::IsProvider(stagenet::DestinationOf(connection)))
        return 1;
    int network = 0, hub = 0, first = 0;
    HRESULT hr = S_OK;
    if (FAILED(hr = data->IsTrellanNetwork(&network)) || FAILED(hr = data->IsTrellanHub(&hub)) ||
        FAILED(hr = data->IsFirstRcnWanLayer2(connection, &first)))
        return hr;
    // From here on the connection is a later one on a network of this product, so the answer is
    // known and written at once. This happens for the task list as well as on entry.
    if (first || !network)
        return 0;
    if (FAILED(hr = connection->SetRCNType(RCN_NEW_NETWORK)))
        return hr;
    if (hub && FAILED(hr = connection->SetNodeNumber(0)))
        return hr;
    return 1;
}

HRESULT CRCNTypeState::get_TaskListDlg(BSTR* text, int* isCurrent, int* completed)
{
    return stagenet::EntryUnlessSkipped(
        text, isCurrent, completed, [this] { return KeepsTaskEntry() ? 0 : SkipTest(); },
        [&] { return CTopicState::get_TaskListDlg(text, isCurrent, completed); });
}

HRESULT CRCNTypeState::OnEnterState(DWORD, ITLState** next)
{
    if (next)
        *next = nullptr;
    const HRESULT skip = SkipTest();
    if (skip == 1 || FAILED(skip))
        return skip;
    // No null test is needed: SkipTest has just answered 0, which it does after finding the
    // published connection.
    CLayer2Node* connection = stagenet::PublishedConnection(GetStateInterface());
    if (!m_pPage)
        return E_POINTER;
    // Index 0 is Yes and 1 is No, the order in which the page lists its radios. A type other than
    // RCN_NEW_NETWORK shows as No.
    m_pPage->Select(stagenet::RcnTypeOf(connection) == RCN_NEW_NETWORK ? 0 : 1);
    return ShowTopic(true);
}

HRESULT CRCNTypeState::OnExitState(DWORD flags, ITLState** next)
{
    if (!next)
        return E_INVALIDARG;
    *next = nullptr;
    if ((flags & (TRANSITION_BACKWARD | TRANSITION_NO_CHECK)) || !(flags & TRANSITION_FORWARD))
        return 0;
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    CLayer2Node* connection = stagenet::PublishedConnection(GetStateInterface());
    if (FAILED(hr) || !data || !connection || !m_pPage)
        return E_POINTER;
    // Yes touches the published connection alone, while No goes through all interfaces being
    // configured.
    if (m_pPage->Selected() == 0) {
        hr = connection->SetRCNType(RCN_NEW_NETWORK);
    } else {
        int wans = 0;
        data->GetNumberOfWANsBeingConfigured(&wans);
        // Both loops stop at the first failure, which the test after them returns. Connections
        // already changed keep the new type, as nothing here undoes them.
        for (int i = 0; i < wans && SUCCEEDED(hr); ++i) {
            CInterface* iface = nullptr;
            if (FAILED(hr = data->GetWANBeingConfigured(i, &iface)) || !iface)
                break;
            int nodes = 0;
            iface->GetNumberOfLayer2Nodes(&nodes);
            for (int n = 0; n < nodes && SUCCEEDED(hr); ++n) {
                CLayer2Node* node = nullptr;
                if (SUCCEEDED(hr = iface->GetLayer2Node(n, &node)) && node)
                    hr = node->SetRCNType(RCN_EXISTING_NETWORK);
            }
        }
    }
    if (FAILED(hr))
        return hr;
    put_Completed(1);
    return 0;
}

HRESULT CRCNTypeState::OnGetDisplayName(CString& text)
{
    text = m_title;
    return S_OK;
}

