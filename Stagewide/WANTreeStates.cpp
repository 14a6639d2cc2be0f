/*
 * Builds the wizard's tree of WAN connections and ties each part to its node in the router data.
 * The top adds a single starting state; when a router connects, the bootstrap clears the siblings
 * after it and adds a folder for each connection, each followed by a page for another one. A
 * connection folder holds its node as a pointer in its state data, where the states below find it.
 * Since folders are filled before that pointer is set, a rebuild broadcast follows each change,
 * and the settings folder then passes the connection's position to its addressing child.
 */
#include "Stagewide/WANTreeStates.h"

#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Hubcore/ModelMessages.h"
#include "Parcelo/Archiver.h"
#include "Platform/Bstr.h"
#include "Stagewide/WanConnections.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/ITLStateContext.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/StateText.h"
#include "Wizcore/StateTypes.h"

#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace {

// Leaves the caller's value untouched when the key cannot be read.
HRESULT ReadLimit(CTrellanState& state, DWORD key, int* value)
{
    DWORD_PTR v = 0;
    const HRESULT hr = state.GetData(key, &v);
    if (SUCCEEDED(hr))
        *value = static_cast<int>(v);
    return hr;
}

// A state without a value of its own gets the one set above it. The same settings folder code
// therefore finds the main connection under a connection folder and the backup under a backup
// folder.
CLayer2Node* ConnectionOf(ITLState* state)
{
    DWORD_PTR value = 0;
    return state && SUCCEEDED(state->GetData(STATE_DATA_LAYER2_NODE, &value))
               ? reinterpret_cast<CLayer2Node*>(value)
               : nullptr;
}

}  // namespace

// 21006 from the tree's root to every state below it.
static void BroadcastRebuild(CTrellanState& state, ITLStateMachine* machine)
{
    ITLState* root = nullptr;
    if (machine && SUCCEEDED(machine->GetRootState(&root)) && root)
        state.BroadcastStateMessage(root, MT_STATE_REBUILD, 0);
}

// ---- the WAN top ----

HRESULT CWANConnectionsSState::OnInit(DWORD initFlags)
{
    // Any start other than a new one adds nothing and still succeeds.
    if (initFlags != INIT_NEW)
        return 0;
    if (!StateMachine())
        return E_UNEXPECTED;
    DWORD_PTR value = 0;
    // A missing key is the ordinary case and selects the standard bootstrap; a key that is present
    // names the state to start with instead.
    if (FAILED(GetData(STATE_DATA_WAN_BOOTSTRAP_STATE, &value)))
        return AddChildState(u"SetupWAN\\BootstrapWANConnectionState", nullptr, INIT_NEW);
    // The value is the address of a text pointer, not of the text, so both levels are tested for
    // null.
    const char* const* name = reinterpret_cast<const char* const*>(value);
    if (name == nullptr || *name == nullptr)
        return E_POINTER;
    // At most 256 bytes are read, whether or not a terminator was found: a name of 300 characters
    // is cut to its first 256.
    std::string bounded(*name, strnlen(*name, 256));
    const std::u16string wide = platform::Utf8ToUtf16(bounded);
    return AddChildState(wide.c_str(), nullptr, INIT_NEW);
}

// ---- the bootstrap ----

HRESULT CBootstrapWANConnectionState::OnInit(DWORD)
{
    const struct {
        DWORD key;
        int* field;
    } limits[] = {{STATE_DATA_MAX_FR_NODES, &m_maxFR},
                  {STATE_DATA_MAX_BRI_PPP_NODES, &m_maxBRIPPP},
                  {STATE_DATA_MAX_WAN_CONNECTIONS, &m_maxWAN},
                  {STATE_DATA_MAX_ISP_CONNECTIONS, &m_maxISP},
                  {STATE_DATA_MAX_RCN_CONNECTIONS, &m_maxRCN}};
    // The first limit that cannot be read stops the start, so RebuildConnections never runs with
    // only part of them loaded.
    for (const auto& l : limits) {
        const HRESULT hr = ReadLimit(*this, l.key, l.field);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CBootstrapWANConnectionState::OnEnterState(DWORD, ITLState** next)
{
    if (next == nullptr)
        return E_INVALIDARG;
    *next = nullptr;
    // There is nothing to show: 1 passes the state over, and its work is done when the router
    // connects.
    return 1;
}

HRESULT CBootstrapWANConnectionState::OnMessage(DWORD, DWORD msg, LPARAM)
{
    if (msg != MT_MODEL_BROADCAST_ROUTER_CONNECTED)
        return 1;
    // The old folders go first; otherwise a second connection to a router would add its folders to
    // those of the first.
    const HRESULT hr = RemoveFollowingSiblings();
    return FAILED(hr) ? hr : RebuildConnections();
}

HRESULT CBootstrapWANConnectionState::RemoveFollowingSiblings()
{
    ITLState* parent = nullptr;
    int count = 0;
    if (FAILED(get_Parent(&parent)) || parent == nullptr || !StateMachine())
        return E_UNEXPECTED;
    HRESULT hr = parent->get_ChildCount(&count);
    if (FAILED(hr))
        return hr;
    // Walks from the end, so removing a child does not shift the ones still to be visited. With
    // the children bootstrap, folder, page it removes index 2, then 1, and stops at itself;
    // whatever stands before it is kept.
    for (int i = count - 1; i >= 0; --i) {
        ITLState* child = nullptr;
        if (FAILED(hr = parent->GetChildState(i, &child)))
            return hr;
        if (child == this)
            break;
        if (FAILED(hr = StateMachine()->RemoveState(child)))
            return hr;
    }
    return S_OK;
}

// Adds the pair of a connection folder and the page offering another connection. The folder
// creates its children while its node is still null, so the node is set afterwards and the rebuild
// lets the settings folder below pick it up.
HRESULT CBootstrapWANConnectionState::AddConnectionFolder(CLayer2Node* connection, int* added)
{
    ITLState* folder = nullptr;
    HRESULT hr = AddSiblingStateWithOverride(u"SetupWAN\\WANConnectionDSState", &folder, INIT_NEW);
    if (FAILED(hr))
        return hr;
    if (folder == nullptr)
        return E_FAIL;
    hr = folder->SetData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(connection));
    BroadcastRebuild(*this, StateMachine());
    if (FAILED(hr))
        return hr;
    // Counted only once the folder has its node, as the caller compares this number with the
    // connection limit.
    ++*added;
    return AddSiblingStateWithOverride(u"SetupWAN\\AnotherWANConnectionDState", nullptr, INIT_NEW);
}

HRESULT CBootstrapWANConnectionState::RebuildConnections()
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || data == nullptr)
        return E_POINTER;
    int wans = 0;
    HRESULT hr = data->get_NumberOfWANInterfaces(&wans);
    if (FAILED(hr))
        return hr;
    // The connections are listed first: adding folders must not change what is walked.
    std::vector<CLayer2Node*> connections;
    for (int i = 0; i < wans; ++i) {
        CInterface* itf = nullptr;
        int backup = 0, n = 0;
        if (FAILED(hr = data->GetWANInterface(i, &itf)) || itf == nullptr)
            return FAILED(hr) ? hr : E_FAIL;
        // An interface serving as a backup gets no folder of its own, because its connection
        // belongs under the backup folder of the one it backs up. If the question fails, the
        // interface is treated as an ordinary one.
        if (SUCCEEDED(data->IsInterfaceBackup(itf, backup)) && backup)
            continue;
        itf->GetNumberOfLayer2Nodes(&n);
        for (int j = 0; j < n; ++j) {
            CLayer2Node* node = nullptr;
            if (SUCCEEDED(itf->GetLayer2Node(j, &node)) && node)
                connections.push_back(node);
        }
    }
    int added = 0;
    for (CLayer2Node* node : connections) {
        if (FAILED(hr = AddConnectionFolder(node, &added)))
            return hr;
        // 0 means no limit. With a limit of 2 and three connections listed, the loop ends after
        // the second folder; the third gets no folder, and its node is not changed here.
        if (m_maxWAN != 0 && added >= m_maxWAN)
            return hr;
    }
    // A router without connections still needs one to set up, so a new node is made and given a
    // folder. The walk thus ends with at least one folder unless something fails.
    if (added > 0)
        return hr;
    CLayer2Node* made = nullptr;
    if (FAILED(hr = wan::CreateConnectionNode(*data, &made, m_maxFR, m_maxBRIPPP, m_maxISP, m_maxRCN)))
        return hr;
    return AddConnectionFolder(made, &added);
}

// ---- the connection folder ----

HRESULT CWANConnectionDSState::OnInit(DWORD initFlags)
{
    CString title = widgetry::LoadText(4501);
    if (title.IsEmpty())
        return E_FAIL;
    // Gives the folder a null of its own, so that lookups from below stop here until
    // AddConnectionFolder or a restore supplies the node.
    SetData(STATE_DATA_LAYER2_NODE, 0);
    BroadcastRebuild(*this, StateMachine());
    if (initFlags != INIT_NEW)
        return S_OK;
    // The order of this list is the order of the children. ISPNATServiceState is in it twice,
    // before the interface page and after the destination page, so a search by that name can meet
    // two children.
    for (const char16_t* child :
         {u"SetupWAN\\ISPNATServiceState", u"SetupWAN\\SelectWANIFDState", u"SetupWAN\\WANDestinationDState",
          u"SetupWAN\\ISPNATServiceState", u"SetupLayer3\\SelectWANServicesDState", u"SetupLayer3\\RCNTypeState",
          u"SetupLayer3\\RCNNodeNumberState", u"SetupWAN\\WANIFSState", u"SetupWAN\\WANBackupDSState"}) {
        const HRESULT hr = AddChildStateWithOverride(child, nullptr, INIT_NEW);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CWANConnectionDSState::OnExitState(DWORD flags, ITLState** next)
{
    if (next == nullptr)
        return E_INVALIDARG;
    *next = nullptr;
    // Only a forward, checked exit marks the folder completed.
    if (!(flags & (TRANSITION_BACKWARD | TRANSITION_NO_CHECK)))
        put_Completed(1);
    return 0;
}

HRESULT CWANConnectionDSState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    if (msg != MT_SETUP_STREAM_IN && msg != MT_SETUP_STREAM_OUT)
        return 1;
    if (!param)
        return E_POINTER;
    auto& ar = *reinterpret_cast<CArchiver*>(param);
    // Writes the interface's identity and then the node's, and the branch below reads them in that
    // order: node 5 on interface 2 is stored as 2, 5. There is no flag for a missing connection as
    // in the backup folder; a folder without one fails.
    if (msg == MT_SETUP_STREAM_OUT) {
        // The connection's interface and the connection, by their identities.
        CLayer2Node* connection = ConnectionOf(this);
        CInterface* itf = nullptr;
        long interfaceID = 0, nodeID = 0;
        HRESULT hr = connection ? connection->GetParent(&itf) : E_POINTER;
        if (FAILED(hr) || !itf || FAILED(hr = itf->GetUniqueID(&interfaceID)) ||
            FAILED(hr = connection->GetUniqueID(&nodeID)))
            return FAILED(hr) ? hr : E_POINTER;
        ar << interfaceID << nodeID;
        return S_OK;
    }
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || data == nullptr)
        return E_POINTER;
    try {
        long interfaceID = 0, nodeID = 0;
        ar >> interfaceID >> nodeID;
        CInterface* itf = nullptr;
        CLayer2Node* connection = nullptr;
        // Identities are resolved against the router data now loaded, so that has to be in place
        // before the restore. A connection no longer there fails the restore.
        HRESULT hr = data->GetInterfaceByID(interfaceID, &itf);
        if (FAILED(hr) || !itf || FAILED(hr = itf->GetLayer2NodeByID(nodeID, &connection)) || !connection)
            return FAILED(hr) ? hr : E_FAIL;
        hr = SetData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(connection));
        // Lets a settings folder already below this one work out its position again from the node
        // just restored.
        BroadcastRebuild(*this, StateMachine());
        return hr;
    } catch (const CArchiveException&) {
        return E_FAIL;
    }
}

HRESULT CWANConnectionDSState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(4501);
    return S_OK;
}

// Without a connection the name is left as it came in and the call still succeeds. A provider's
// connection adds ": ISP" to the text, a corporate one ": RCN", any other type nothing.
HRESULT CWANConnectionDSState::GetName(CString& name)
{
    CLayer2Node* connection = ConnectionOf(this);
    if (connection == nullptr)
        return S_OK;
    name = widgetry::LoadText(4522);
    DEST_TYPE dest = DEST_NONE;
    connection->GetDestinationType(&dest);
    if (dest == DEST_ISP)
        name += ": ISP";
    else if (dest == DEST_RCN)
        name += ": RCN";
    return S_OK;
}

// ---- the settings folder ----

HRESULT CWANIFSState::OnInit(DWORD initFlags)
{
    if (initFlags != INIT_NEW)
        return 0;
    // The first child that cannot be made is the answer: a folder without its line, link, test
    // or addressing would set up a connection half.
    for (const char16_t* child : {u"SetupLayer12\\WANLayer1DSState", u"SetupLayer12\\WANLayer2DSState",
                                  u"SetupWAN\\TestingConnPState", u"SetupLayer3\\NATPoolD"}) {
        const HRESULT hr = AddChildStateWithOverride(child, nullptr, INIT_NEW);
        if (FAILED(hr))
            return hr;
    }
    ITLState* layer3 = nullptr;
    const HRESULT hr = AddChildStateWithOverride(u"SetupLayer3\\Layer3S", &layer3, INIT_NEW);
    if (FAILED(hr))
        return hr;
    // The result is not used: at this point the connection may still be null, and the rebuild sent
    // once it is set repeats the call.
    if (layer3)
        SetLayer3Context(layer3);
    return 0;
}

HRESULT CWANIFSState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    // A restored folder's addressing child comes from the archive after every rebuild of the
    // restore: it gets its connection once the tree is whole.
    if (msg != MT_STATE_REBUILD && msg != MT_SETUP_RESTORED)
        return 1;
    // A message with a parameter is answered without any work; Rebuild and BroadcastRebuild send
    // 0.
    if (param != 0)
        return 0;
    int count = 0;
    get_ChildCount(&count);
    for (int i = 0; i < count; ++i) {
        ITLState* child = nullptr;
        // The child is found by its state name, ignoring case, rather than by position, so it need
        // not be the last one.
        if (SUCCEEDED(GetChildState(i, &child)) && child && strcasecmp(StateNameText(child).c_str(), "SetupLayer3\\Layer3S") == 0) {
            const HRESULT hr = SetLayer3Context(child);
            // After a restore a success of 1, meaning the child takes no context, is reported as
            // 0; for a rebuild it is passed on unchanged.
            return msg == MT_SETUP_RESTORED && SUCCEEDED(hr) ? 0 : hr;
        }
    }
    return 1;
}

// Translates the connection pointer into positions, which is what the addressing child takes: the
// first node of the third interface becomes 2 and 0. A child without the context interface gives
// 1, not an error.
HRESULT CWANIFSState::SetLayer3Context(ITLState* child)
{
    ITLStateContext* context = nullptr;
    if (FAILED(child->QueryInterface(IID_ITLStateContext, reinterpret_cast<void**>(&context))) || !context)
        return 1;
    int interfaceIndex = -1, connectionIndex = -1;
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (SUCCEEDED(hr) && data == nullptr)
        hr = E_POINTER;
    if (SUCCEEDED(hr)) {
        // Without a connection both positions stay -1 and are still passed on, which replaces
        // whatever the child was given before.
        if (CLayer2Node* connection = ConnectionOf(this)) {
            CInterface* itf = nullptr;
            if (FAILED(hr = connection->GetParent(&itf)) || !itf ||
                FAILED(hr = itf->GetLayer2NodesIndex(connection, &connectionIndex)) ||
                FAILED(hr = data->GetInterfacesIndex(itf, &interfaceIndex)))
                hr = FAILED(hr) ? hr : E_POINTER;
        }
        if (SUCCEEDED(hr))
            hr = context->SetContext(kLayer3Wan, interfaceIndex, connectionIndex);
    }
    // QueryInterface added a reference, so failures above are gathered in hr instead of returning
    // early; an early return would leak it.
    context->Release();
    return hr;
}

HRESULT CWANIFSState::GetName(CString& name)
{
    name = widgetry::LoadText(4541);
    return S_OK;
}
