/*
 * Lets the user choose IP, IPX or both for a WAN connection and copies the choice to its backup.
 * Prepare fills the page from the connection's layer 3 nodes, and Apply writes the page's checks
 * back. Where the choice is already settled, Prepare ticks IP, calls Apply itself and reports a
 * skip, so the connection is set up without the page being shown. Leaving forward calls Apply and
 * then tells the state tree to rebuild.
 */
#include "Stagenet/SelectWANServicesDState.h"

#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Layer3Node.h"
#include "Devstore/routerdata.h"
#include "Stagenet/ConnectionFacts.h"
#include "Stagenet/SkippedEntry.h"
#include "Stagenet/WanServicesTopic.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

// Reports which protocols the router routes, judged by whether the service exists. Without router
// data both stay false.
void CSelectWANServicesDState::Routing(bool& ip, bool& ipx)
{
    ip = ipx = false;
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return;
    CService* service = nullptr;
    ip = SUCCEEDED(data->GetService(&service, SERVICE_IPROUTING, 0)) && service;
    // Cleared so that the IP service found above cannot pass for an IPX one.
    service = nullptr;
    ipx = SUCCEEDED(data->GetService(&service, SERVICE_IPXROUTING, 0)) && service;
}

// Unlike Prepare, this changes nothing, so the task list can call it freely. The routing test
// comes before the connection lookup, so an IP-only router answers 1 even while no connection is
// published.
HRESULT CSelectWANServicesDState::SkipTest()
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return E_POINTER;
    bool ip = false, ipx = false;
    Routing(ip, ipx);
    if (ip && !ipx)
        return 1;
    CLayer2Node* connection = stagenet::PublishedConnection(GetStateInterface());
    if (!connection)
        return E_POINTER;
    return stagenet::IsProvider(stagenet::DestinationOf(connection)) ? 1 : 0;
}

HRESULT CSelectWANServicesDState::get_TaskListDlg(BSTR* text, int* isCurrent, int* completed)
{
    return stagenet::EntryUnlessSkipped(
        text, isCurrent, completed, [this] { return KeepsTaskEntry() ? 0 : SkipTest(); },
        [&] { return CTopicState::get_TaskListDlg(text, isCurrent, completed); });
}

HRESULT CSelectWANServicesDState::OnInit(DWORD)
{
    m_title = widgetry::LoadText(6513);
    if (m_title.IsEmpty())
        return E_FAIL;
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

// Answers 0 when the choice is stored, 1 when neither protocol is ticked, or a failure. The page's
// check boxes are its input, so Prepare can use it too once it has ticked IP.
HRESULT CSelectWANServicesDState::Apply()
{
    CLayer2Node* connection = stagenet::PublishedConnection(GetStateInterface());
    if (!connection || !m_pPage)
        return E_POINTER;
    const bool ip = m_pPage->GetCheck(CSelectWANServicesTopic::kIp);
    const bool ipx = m_pPage->GetCheck(CSelectWANServicesTopic::kIpx);
    if (!ip && !ipx) {
        bool ipRouting = false, ipxRouting = false;
        Routing(ipRouting, ipxRouting);
        if (ipRouting)
            m_pPage->SetErrorIndicator(CSelectWANServicesTopic::kIp, 1);
        if (ipxRouting)
            m_pPage->ClearErrorIndicator(CSelectWANServicesTopic::kIpx);
        m_pPage->DisplayHelpText(9543, 1, 1);
        return 1;
    }
    HRESULT hr = S_OK;
    // Both protocols are passed on, ticked or not, so that an unticked one is handled as well. A
    // failure on IPX does not undo the IP step.
    if (FAILED(hr = stagenet::WantLayer3(connection, LAYER_3_IP, ip)) ||
        FAILED(hr = stagenet::WantLayer3(connection, LAYER_3_IPX, ipx)))
        return hr;
    CInterface* backup = nullptr;
    hr = connection->GetBackupInterface(&backup);
    // Having no backup is a normal end, not an error: the connection itself is already done.
    if (hr == S_FALSE || (SUCCEEDED(hr) && !backup))
        return 0;
    if (FAILED(hr))
        return hr;
    CLayer2Node* backupNode = nullptr;
    // Just the first connection of the backup interface takes over the choice.
    if (FAILED(hr = backup->GetLayer2Node(0, &backupNode)))
        return hr;
    if (!backupNode)
        return 0;
    if (FAILED(hr = stagenet::WantLayer3(backupNode, LAYER_3_IP, ip)) ||
        FAILED(hr = stagenet::WantLayer3(backupNode, LAYER_3_IPX, ipx)))
        return hr;
    return 0;
}

// Answers 0 when the page should be shown, 1 when IP was applied without it, or a failure. It
// needs the page object even in the second case, because Apply reads the choice from there.
HRESULT CSelectWANServicesDState::Prepare()
{
    if (!m_pPage)
        return E_POINTER;
    // Both checks start cleared because the code below just sets them; an old IPX tick would
    // otherwise be applied along with IP.
    m_pPage->SetCheck(CSelectWANServicesTopic::kIp, false);
    m_pPage->SetCheck(CSelectWANServicesTopic::kIpx, false);
    bool ip = false, ipx = false;
    Routing(ip, ipx);
    auto ipOnly = [this]() -> HRESULT {
        m_pPage->SetCheck(CSelectWANServicesTopic::kIp, true);
        const HRESULT hr = Apply();
        // Translates Apply's answer: its 0 (stored) becomes 1 (skip the page). Its own 1 means
        // that nothing was ticked and must not pass for a skip, so it becomes E_FAIL.
        return hr == 0 ? 1 : (FAILED(hr) ? hr : E_FAIL);
    };
    if (ip && !ipx)
        return ipOnly();
    m_pPage->Enable(CSelectWANServicesTopic::kIp, ip);
    m_pPage->Enable(CSelectWANServicesTopic::kIpx, ipx);
    m_pPage->ClearIndicators();
    CLayer2Node* connection = stagenet::PublishedConnection(GetStateInterface());
    if (!connection)
        return E_POINTER;
    if (stagenet::IsProvider(stagenet::DestinationOf(connection)))
        return ipOnly();
    int count = 0;
    HRESULT hr = connection->GetNumberOfLayer3Nodes(&count);
    if (FAILED(hr))
        return hr;
    // A connection without layer 3 nodes gets an IP node right away, on entry. Setting count to 1
    // lets the loop below find it and tick IP.
    if (count == 0) {
        CLayer3Node* added = nullptr;
        if (FAILED(hr = connection->AddLayer3Node(LAYER_3_IP, &added)))
            return hr;
        count = 1;
    }
    // One node of each type ticks both boxes. A node of another type has no box here and ends the
    // entry with E_FAIL.
    for (int i = 0; i < count; ++i) {
        CLayer3Node* leaf = nullptr;
        LAYER_3_TYPE type = LAYER_3_UNKNOWN;
        if (FAILED(hr = connection->GetLayer3Node(i, &leaf)) || !leaf || FAILED(hr = leaf->GetType(&type)))
            return FAILED(hr) ? hr : E_FAIL;
        if (type == LAYER_3_IP)
            m_pPage->SetCheck(CSelectWANServicesTopic::kIp, true);
        else if (type == LAYER_3_IPX)
            m_pPage->SetCheck(CSelectWANServicesTopic::kIpx, true);
        else
            return E_FAIL;
    }
    return 0;
}

HRESULT CSelectWANServicesDState::OnEnterState(DWORD, ITLState** next)
{
    if (!next)
        return E_INVALIDARG;
    *next = nullptr;
    const HRESULT hr = Prepare();
    // Returns both a skip (1) and a failure to the caller; the page is shown for 0 alone.
    if (hr != 0)
        return hr;
    return ShowTopic(true);
}

HRESULT CSelectWANServicesDState::OnExitState(DWORD flags, ITLState** next)
{
    // A null next does not stop the work: the error is kept here and returned at the end, after
    // the choice has been applied and broadcast.
    HRESULT result = S_OK;
    if (!next)
        result = E_INVALIDARG;
    else
        *next = nullptr;
    // Stands before the direction test, so it runs for backward moves too.
    RecordSkipVisit(flags);
    if ((flags & (TRANSITION_BACKWARD | TRANSITION_NO_CHECK)) || !(flags & TRANSITION_FORWARD))
        return result;
    const HRESULT applied = Apply();
    if (applied == 0)
        put_Completed(1);
    // The broadcast follows Apply so that rebuilding states find the new protocols. It is sent
    // even when Apply answered 1 or failed.
    ITLState* root = nullptr;
    if (ITLStateMachine* machine = StateMachine(); machine && SUCCEEDED(machine->GetRootState(&root)) && root) {
        BroadcastStateMessage(root, MT_STATE_REBUILD, 0);  // the machine's root, not counted
    }
    // The argument error outranks Apply's answer; otherwise 1 keeps the page open and 0 lets the
    // move go on.
    return FAILED(result) ? result : applied;
}

HRESULT CSelectWANServicesDState::OnGetDisplayName(CString& text)
{
    text = m_title;
    return S_OK;
}

HRESULT CSelectWANServicesDState::GetName(CString& name)
{
    // Loaded on each call, unlike the title, which OnInit loads once and refuses when empty.
    name = widgetry::LoadText(6547);
    return S_OK;
}
