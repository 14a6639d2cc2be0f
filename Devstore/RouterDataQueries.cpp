// Read-only questions about the WAN side, and the judgement of a connection test.
#include "Devstore/routerdata.h"

#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/Channel.h"
#include "Devstore/FrameRelayNode.h"
#include "Devstore/IPNode.h"
#include "Devstore/ModelWalk.h"
#include "Devstore/Switch.h"
#include "Devstore/TestResults.h"

#include <memory>

namespace {

using devstore::kTestConnectionFail;
using devstore::kTestConnectionSuccess;

// Visits the layer-2 nodes of the WAN interfaces (configured ones only when asked).
template <class F>
HRESULT ForEachWanNode(CRouterData& root, bool configuredOnly, F&& visit)
{
    // The visitor steers the walk through its return value: S_OK goes on to the next node, S_FALSE
    // ends the walk early as a success, and a failure ends it and reaches the caller. Callers that
    // stop early must therefore record their finding in a captured variable.
    int count = 0;
    HRESULT hr = configuredOnly ? root.GetNumberOfWANsBeingConfigured(&count) : root.get_NumberOfWANInterfaces(&count);
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < count; ++i) {
        CInterface* itf = nullptr;
        hr = configuredOnly ? root.GetWANBeingConfigured(i, &itf) : root.GetWANInterface(i, &itf);
        if (FAILED(hr))
            return hr;
        // A getter that succeeds but yields no interface for an index below the count is treated
        // as a broken model, so visitors can rely on a non-null interface.
        if (itf == nullptr)
            return E_FAIL;
        hr = devstore::ForEachNodeOf(itf, visit);
        // S_FALSE has to end the outer loop too, or the nodes of the next interface would still be
        // visited. It is turned into S_OK, so callers cannot tell a stopped walk from a complete
        // one.
        if (hr != S_OK)
            return hr == S_FALSE ? S_OK : hr;
    }
    return S_OK;
}

// A node whose destination or RCN type cannot be read counts as not matching, so a read error here
// never aborts the walk that asks.
bool IsNewRcn(CLayer2Node* node)
{
    DEST_TYPE dest = DEST_NONE;
    RCN_TYPE kind = RCN_UNKNOWN;
    return SUCCEEDED(node->GetDestinationType(&dest)) && SUCCEEDED(node->GetRCNType(&kind)) && dest == DEST_RCN &&
           kind == RCN_NEW_NETWORK;
}

// The backup interfaces named by WAN layer-2 nodes.
HRESULT BackupInterfaces(CRouterData& root, std::vector<CInterface*>& out)
{
    // All WAN interfaces are walked, not just the configured ones. A node whose backup cannot be
    // read is passed over, and an interface named by two nodes appears twice, which is harmless
    // for the membership tests made on the list.
    return ForEachWanNode(root, false, [&](CInterface*, CLayer2Node* node) -> HRESULT {
        CInterface* backup = nullptr;
        if (SUCCEEDED(node->GetBackupInterface(&backup)) && backup != nullptr)
            out.push_back(backup);
        return S_OK;
    });
}

// Visits the layer-2 nodes of WAN interfaces that back up no other connection.
template <class F>
HRESULT ForEachPrimaryWanNode(CRouterData& root, F&& visit)
{
    // The backups are gathered in a complete first pass because a backup interface may come
    // earlier in the walk than the node that names it. A single pass would already have visited it
    // as a primary.
    std::vector<CInterface*> backups;
    HRESULT hr = BackupInterfaces(root, backups);
    if (FAILED(hr))
        return hr;
    return ForEachWanNode(root, false, [&](CInterface* itf, CLayer2Node* node) -> HRESULT {
        for (CInterface* b : backups)
            if (b == itf)
                return S_OK;
        return visit(itf, node);
    });
}

// A required SPID must be confirmed valid, so an unknown status fails it. An optional SPID fails
// only when it is reported invalid, so unknown passes. With any other flag the status is ignored.
bool ChannelFails(SPID_FLAG flag, SPID_STATUS status)
{
    if (flag == SPID_FLAG_REQUIRED)
        return status != SPID_STATUS_VALID;
    if (flag == SPID_FLAG_OPTIONAL)
        return status == SPID_STATUS_INVALID;
    return false;
}

// The ISDN line's judgement for a PPP node on a BRI interface.
unsigned long JudgeBRILine(CBRIInterface* bri)
{
    // The checks run from the line outwards: attachment, switch type, SPIDs, then the state of the
    // calls. The first one that fails decides the code, so a detached line is reported as such
    // even if its channels also show errors. A value that cannot be read gives the general failure
    // code.
    CBRILine* line = nullptr;
    CSwitch* sw = nullptr;
    CChannel* one = nullptr;
    CChannel* two = nullptr;
    int attached = 0, valid = 0;
    SPID_FLAG flag = SPID_FLAG_NOT_REQUIRED;
    if (FAILED(bri->GetBRILine(&line)) || line == nullptr || FAILED(line->GetLineAttached(&attached)))
        return kTestConnectionFail;
    if (!attached)
        return MT_TEST_BRI_LINE_NOT_ATTACHED;
    if (FAILED(line->GetSwitch(&sw)) || sw == nullptr || FAILED(sw->GetSwitchValid(&valid)))
        return kTestConnectionFail;
    if (!valid)
        return MT_TEST_SWITCH_TYPE_INVALID;
    // Both channels are needed even when the switch wants no SPIDs, because their call status is
    // examined further down.
    if (FAILED(sw->GetSPIDRequired(&flag)) || FAILED(line->GetChannel1(&one)) || one == nullptr ||
        FAILED(line->GetChannel2(&two)) || two == nullptr)
        return kTestConnectionFail;
    if (flag != SPID_FLAG_NOT_REQUIRED) {
        SPID_STATUS s1 = SPID_STATUS_UNKNOWN, s2 = SPID_STATUS_UNKNOWN;
        if (FAILED(one->GetSPIDStatus(&s1)) || FAILED(two->GetSPIDStatus(&s2)))
            return kTestConnectionFail;
        if (ChannelFails(flag, s1))
            return MT_TEST_SPID1_FAILED;
        if (ChannelFails(flag, s2))
            return MT_TEST_SPID2_FAILED;
    }
    CHANNEL_STATUS c1 = CHANNEL_STATUS_UNKNOWN, c2 = CHANNEL_STATUS_UNKNOWN;
    if (FAILED(one->GetChannelStatus(&c1)) || FAILED(two->GetChannelStatus(&c2)))
        return kTestConnectionFail;
    // The table is a ranking. Each status is looked for on both channels before the next row is
    // tried, so a busy channel 1 with a failed call on channel 2 gives MT_TEST_CALL_FAILED.
    // Reordering the rows changes which fault is reported.
    static const struct {
        CHANNEL_STATUS status;
        unsigned long code;
    } order[] = {
        {CHANNEL_STATUS_CALL_FAILED, MT_TEST_CALL_FAILED},
        {CHANNEL_STATUS_PPP_FAILED, MT_TEST_PPP_FAILED},
        {CHANNEL_STATUS_OUT_OF_ORDER, MT_TEST_DESTINATION_OUT_OF_ORDER},
        {CHANNEL_STATUS_CALL_REJECTED, MT_TEST_CALL_REJECTED},
        {CHANNEL_STATUS_BUSY, MT_TEST_LINE_BUSY},
        {CHANNEL_STATUS_LCP_TIMEOUT, MT_TEST_LCP_TIMEOUT},
    };
    for (const auto& o : order)
        if (c1 == o.status || c2 == o.status)
            return o.code;
    // A channel status outside the table, CHANNEL_STATUS_UNKNOWN included, does not count against
    // the line.
    return kTestConnectionSuccess;
}

}  // namespace

// The first WAN node whose destination is the ISP settles the answer, even if its address cannot
// be read; later ISP nodes are not tried. Having no ISP node at all gives E_FAIL.
HRESULT CRouterData::GetWANISPAddress(char* address, unsigned long size)
{
    if (address == nullptr)
        return E_POINTER;
    bool found = false;
    // The address result is kept apart from the walk's result, because stopping with S_FALSE comes
    // back as S_OK and would hide a failed address lookup.
    HRESULT answer = E_FAIL;
    HRESULT hr = ForEachWanNode(*this, false, [&](CInterface*, CLayer2Node* node) -> HRESULT {
        DEST_TYPE dest = DEST_NONE;
        HRESULT r = node->GetDestinationType(&dest);
        if (FAILED(r))
            return r;
        if (dest != DEST_ISP)
            return S_OK;
        found = true;
        CLayer3Node* leaf = nullptr;
        auto* ip = SUCCEEDED(node->GetLayer3Node(&leaf, LAYER_3_IP)) ? dynamic_cast<CIPNode*>(leaf) : nullptr;
        answer = ip ? ip->GetIPAddress(address, size) : E_FAIL;
        return S_FALSE;
    });
    if (FAILED(hr))
        return hr;
    return found ? answer : E_FAIL;
}

// Success does not mean a node was found: without an ISP node the call returns S_OK and leaves
// *node null. The walk is not stopped at a match, so with several ISP nodes the last one is handed
// out.
HRESULT CRouterData::GetWANISPLayer2Node(CLayer2Node** node)
{
    if (node == nullptr)
        return E_POINTER;
    *node = nullptr;
    return ForEachWanNode(*this, false, [&](CInterface*, CLayer2Node* n) -> HRESULT {
        DEST_TYPE dest = DEST_NONE;
        HRESULT r = n->GetDestinationType(&dest);
        if (FAILED(r))
            return r;
        if (dest == DEST_ISP)
            *node = n;
        return S_OK;
    });
}

// The index counts only configured nodes that have a destination. For nodes with DEST_NONE,
// DEST_ISP and DEST_RCN, index 0 gives DEST_ISP and index 1 gives DEST_RCN. An index past the end,
// or a negative one, returns S_OK with DEST_NONE.
HRESULT CRouterData::GetDestination(int index, DEST_TYPE& destination)
{
    destination = DEST_NONE;
    int seen = 0;
    return ForEachWanNode(*this, true, [&](CInterface*, CLayer2Node* node) -> HRESULT {
        DEST_TYPE dest = DEST_NONE;
        HRESULT r = node->GetDestinationType(&dest);
        if (FAILED(r))
            return r;
        if (dest == DEST_NONE)
            return S_OK;
        if (seen++ == index) {
            destination = dest;
            return S_FALSE;
        }
        return S_OK;
    });
}

// One matching node among the configured WAN nodes is enough, so the walk stops there. No match is
// a success with 0.
HRESULT CRouterData::IsTrellanNetwork(int* result)
{
    if (result == nullptr)
        return E_POINTER;
    *result = 0;
    return ForEachWanNode(*this, true, [&](CInterface*, CLayer2Node* node) -> HRESULT {
        if (!IsNewRcn(node))
            return S_OK;
        *result = 1;
        return S_FALSE;
    });
}

// The hub is recognised by node number 0 on a node that leads to a new RCN network. A node whose
// number cannot be read is passed over.
HRESULT CRouterData::IsTrellanHub(int* result)
{
    if (result == nullptr)
        return E_POINTER;
    *result = 0;
    return ForEachWanNode(*this, true, [&](CInterface*, CLayer2Node* node) -> HRESULT {
        int number = -1;
        if (!IsNewRcn(node) || FAILED(node->GetNodeNumber(&number)) || number != 0)
            return S_OK;
        *result = 1;
        return S_FALSE;
    });
}

namespace {

// Whether node is the configured WAN node of lowest identity among those that pass.
template <class P>
HRESULT IsFirstAmong(CRouterData& root, CLayer2Node* node, int* result, P&& passes)
{
    if (result == nullptr)
        return E_POINTER;
    *result = 0;
    // Identities are compared rather than walk positions, so the answer does not depend on the
    // order of the interfaces. With identities 7, 3 and 5 the node with 3 is first. The null test
    // on first lets the initial candidate in whatever its identity, and a tie keeps the earlier
    // node.
    CLayer2Node* first = nullptr;
    long lowest = 0;
    HRESULT hr = ForEachWanNode(root, true, [&](CInterface*, CLayer2Node* n) -> HRESULT {
        long id = -1;
        if (!passes(n) || FAILED(n->GetUniqueID(&id)))
            return S_OK;
        if (first == nullptr || id < lowest) {
            first = n;
            lowest = id;
        }
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    *result = (node != nullptr && first == node) ? 1 : 0;
    return S_OK;
}

}  // namespace

HRESULT CRouterData::IsFirstWanLayer2(CLayer2Node* node, int* result)
{
    return IsFirstAmong(*this, node, result, [](CLayer2Node*) { return true; });
}

HRESULT CRouterData::IsFirstRcnWanLayer2(CLayer2Node* node, int* result)
{
    return IsFirstAmong(*this, node, result, [](CLayer2Node* n) { return IsNewRcn(n); });
}

// Interfaces are matched by pointer, so item must be the model's own object and not a copy of it.
HRESULT CRouterData::IsInterfaceBackup(CInterface* item, int& result)
{
    result = 0;
    if (item == nullptr)
        return E_INVALIDARG;
    std::vector<CInterface*> backups;
    HRESULT hr = BackupInterfaces(*this, backups);
    if (FAILED(hr))
        return hr;
    for (CInterface* b : backups)
        if (b == item)
            result = 1;
    return S_OK;
}

// Backup interfaces are left out, so a connection and its backup count once. kind takes the RCN
// type of the last counted node that reports one; it keeps the caller's value if there is none, so
// it should be initialised before the call.
HRESULT CRouterData::CountConnections(DEST_TYPE destination, RCN_TYPE& kind, int& count)
{
    count = 0;
    return ForEachPrimaryWanNode(*this, [&](CInterface*, CLayer2Node* node) -> HRESULT {
        DEST_TYPE dest = DEST_NONE;
        HRESULT r = node->GetDestinationType(&dest);
        if (FAILED(r))
            return r;
        if (dest != destination)
            return S_OK;
        ++count;
        RCN_TYPE k = RCN_UNKNOWN;
        if (SUCCEEDED(node->GetRCNType(&k)))
            kind = k;
        return S_OK;
    });
}

HRESULT CRouterData::CountLayer2Nodes(LAYER_2_TYPE type, int* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return ForEachPrimaryWanNode(*this, [&](CInterface*, CLayer2Node* node) -> HRESULT {
        LAYER_2_TYPE t = LAYER_2_UNKNOWN;
        HRESULT r = node->GetType(&t);
        if (FAILED(r))
            return r;
        if (t == type)
            ++*count;
        return S_OK;
    });
}

// The verdict travels in *result, while the return value is S_OK for anything but a null result
// pointer. The failure code is stored first, so each early return after a failed read already
// carries it.
HRESULT CRouterData::CheckTestResults(CLayer2Node* node, unsigned long* result)
{
    if (result == nullptr)
        return E_POINTER;
    *result = kTestConnectionFail;
    if (node == nullptr)
        return S_OK;
    CInterface* itf = nullptr;
    INTERFACE_STATUS status = static_cast<INTERFACE_STATUS>(0);
    INTERFACE_TYPE itfType = INTERFACE_NONE;
    LAYER_2_TYPE type = LAYER_2_UNKNOWN;
    if (FAILED(node->GetParent(&itf)) || itf == nullptr || FAILED(itf->GetInterfaceStatus(&status)))
        return S_OK;
    // The interface state comes before the encapsulation checks, so a down interface is reported
    // as down whatever its node says.
    if (status != INTERFACE_STATUS_UP) {
        *result = MT_TEST_INTERFACE_DOWN;
        return S_OK;
    }
    if (FAILED(node->GetType(&type)) || FAILED(itf->GetType(&itfType)))
        return S_OK;
    int valid = 0;
    switch (type) {
    case LAYER_2_HDLC:
        if (SUCCEEDED(node->GetLayer2Valid(&valid)))
            *result = valid ? kTestConnectionSuccess : MT_TEST_ENCAPSULATION_FAILED;
        break;
    case LAYER_2_FRAME_RELAY: {
        auto* fr = dynamic_cast<CFrameRelayNode*>(node);
        if (fr != nullptr && SUCCEEDED(fr->GetDLCIValid(&valid)))
            *result = valid ? kTestConnectionSuccess : MT_TEST_DLCI_INACTIVE;
        break;
    }
    // PPP gets a closer look only on a BRI interface, where the ISDN line is judged. On other
    // interface types an interface that is up is sufficient.
    case LAYER_2_PPP:
        if (itfType == INTERFACE_BRI) {
            auto* bri = dynamic_cast<CBRIInterface*>(itf);
            *result = bri ? JudgeBRILine(bri) : kTestConnectionFail;
        } else {
            *result = kTestConnectionSuccess;
        }
        break;
    default:
        *result = kTestConnectionSuccess;
        break;
    }
    return S_OK;
}

// An interface with layer-2 nodes is judged by them, one without by its own status. If the node
// count cannot be read, the error is returned and *result is not written.
HRESULT CRouterData::CheckTestResults(CInterface* item, unsigned long* result)
{
    if (result == nullptr)
        return E_POINTER;
    if (item == nullptr)
        return E_INVALIDARG;
    int count = 0;
    HRESULT hr = item->GetNumberOfLayer2Nodes(&count);
    if (FAILED(hr))
        return hr;
    if (count == 0) {
        INTERFACE_STATUS status = static_cast<INTERFACE_STATUS>(0);
        INTERFACE_TYPE type = INTERFACE_NONE;
        if (FAILED(item->GetInterfaceStatus(&status))) {
            *result = kTestConnectionFail;
            return S_OK;
        }
        if (status != INTERFACE_STATUS_UP) {
            *result = MT_TEST_INTERFACE_DOWN;
            return S_OK;
        }
        *result = kTestConnectionSuccess;
        if (FAILED(item->GetType(&type))) {
            *result = kTestConnectionFail;
            return S_OK;
        }
        if (type == INTERFACE_BRI) {
            // A scratch PPP node judges the ISDN line; the interface's testing node stays.
            CRouterData* self = this;
            CLayer2Node* probe = nullptr;
            if (FAILED(CLayer2Node::InstantiateLayer2Node(&self, LAYER_2_PPP, &probe)) || probe == nullptr) {
                *result = kTestConnectionFail;
                return S_OK;
            }
            // The probe belongs to this block and is deleted at its end. It needs the interface as
            // its parent, since the node check reads the status and the type through the parent.
            std::unique_ptr<CLayer2Node> owned(probe);
            CInterface* parent = item;
            probe->SetParent(&parent);
            CheckTestResults(probe, result);
        }
        return S_OK;
    }
    for (int i = 0; i < count; ++i) {
        CLayer2Node* node = nullptr;
        if (FAILED(hr = item->GetLayer2Node(i, &node)))
            return hr;
        if (node == nullptr)
            return E_FAIL;
        // The node is recorded on the interface before it is judged. The loop stops at the first
        // verdict other than success, so the recorded node is then the one the verdict is about.
        item->SetTestingLayer2Node(node);
        CheckTestResults(node, result);
        if (*result != kTestConnectionSuccess)
            break;
    }
    return S_OK;
}
