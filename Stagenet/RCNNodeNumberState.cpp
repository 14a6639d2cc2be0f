/*
 * Asks which router of a new small-company network this one is and stores the choice as the
 * connection's node number. SkipTest decides whether the question applies; both the task list and
 * OnEnterState run it. The radio index is the node number itself, 0 to 2, so OnEnterState and
 * OnExitState pass it on unchanged. The connection is looked up afresh on each call and not kept.
 */
#include "Stagenet/RCNNodeNumberState.h"

#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Stagenet/ConnectionFacts.h"
#include "Stagenet/SkippedEntry.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"
#include "Stagenet/RCNNodeNumberTopic.h"


HRESULT CRCNNodeNumberState::OnInit(DWORD)
{
    m_title = widgetry::LoadText(6541);
    if (m_title.IsEmpty())
        return E_FAIL;
    // Other creation failures do not fail the start; OnEnterState and OnExitState test m_pPage for
    // that reason.
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

// Answers 1 to pass the page over, 0 to ask, or a failure. 1 counts as a success code, so callers
// must compare with it and not rely on FAILED. It also writes: a connection that is not the first
// WAN one gets node number 0, even when just the task list is asked for.
HRESULT CRCNNodeNumberState::SkipTest()
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return E_POINTER;
    CLayer2Node* connection = stagenet::PublishedConnection(GetStateInterface());
    if (!connection)
        return E_POINTER;
    if (stagenet::IsProvider(stagenet::DestinationOf(connection)) ||
        stagenet::RcnTypeOf(connection) == RCN_EXISTING_NETWORK)
        return 1;
    int first = 0;
    HRESULT hr = data->IsFirstWanLayer2(connection, &first);
    if (FAILED(hr))
        return hr;
    if (!first) {
        if (FAILED(hr = connection->SetNodeNumber(0)))
            return hr;
        return 1;
    }
    return 0;
}

HRESULT CRCNNodeNumberState::get_TaskListDlg(BSTR* text, int* isCurrent, int* completed)
{
    return stagenet::EntryUnlessSkipped(
        text, isCurrent, completed, [this] { return KeepsTaskEntry() ? 0 : SkipTest(); },
        [&] { return CTopicState::get_TaskListDlg(text, isCurrent, completed); });
}

HRESULT CRCNNodeNumberState::OnEnterState(DWORD, ITLState** next)
{
    if (next)
        *next = nullptr;
    const HRESULT skip = SkipTest();
    if (skip == 1 || FAILED(skip))
        return skip;
    if (!next)
        return E_INVALIDARG;
    CLayer2Node* connection = stagenet::PublishedConnection(GetStateInterface());
    if (!connection)
        return E_POINTER;
    if (!m_pPage)
        return E_POINTER;
    int number = -1;
    connection->GetNodeNumber(&number);
    // A stored number outside 0 to 2, or the initial -1, selects the first router.
    m_pPage->Select(number >= 0 && number <= 2 ? number : 0);
    return ShowTopic(true);
}

HRESULT CRCNNodeNumberState::OnExitState(DWORD flags, ITLState** next)
{
    if (!next)
        return E_INVALIDARG;
    *next = nullptr;
    // Going back, or moving without checks, leaves the stored number alone.
    if ((flags & (TRANSITION_BACKWARD | TRANSITION_NO_CHECK)) || !(flags & TRANSITION_FORWARD))
        return 0;
    if (!m_pPage)
        return E_POINTER;
    const int index = m_pPage->Selected();
    if (index < 0) {
        m_pPage->DisplayHelpText(9543, 1, 1);
        return 1;
    }
    CLayer2Node* connection = stagenet::PublishedConnection(GetStateInterface());
    if (!connection)
        return E_POINTER;
    const HRESULT hr = connection->SetNodeNumber(index);
    if (FAILED(hr))
        return hr;
    put_Completed(1);
    return 0;
}

HRESULT CRCNNodeNumberState::OnGetDisplayName(CString& text)
{
    text = m_title;
    return S_OK;
}
