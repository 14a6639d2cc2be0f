/*
 * Decides where WAN connections may go on the router's interfaces, and creates, moves, backs up
 * and removes them there. Creation rests on the capacity and link type rules: an interface is
 * first asked for room, then its present connections settle the new one's type, and a move uses
 * the same type rule. The backup functions are tied together by the backup interface stored in the
 * main connection: creating a backup sets it, finding one follows it, removing one clears it. No
 * state is kept here between calls; what lasts is in the router data's objects.
 */
#include "Stagewide/WanConnections.h"

#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Layer2Replace.h"
#include "Devstore/NATService.h"
#include "Devstore/routerdata.h"

#include <algorithm>

namespace wan {

namespace {

// Takes in leased BRI, for choosing PPP as link type. The PPP limit and the search for a backup
// interface compare with INTERFACE_BRI alone, so a leased one does not count there.
bool IsBRI(INTERFACE_TYPE type) { return type == INTERFACE_BRI || type == INTERFACE_BRI_LEASED; }

// A failed count reads as 0, so the callers treat such an interface as empty.
int ConnectionsOf(CInterface* itf)
{
    int n = 0;
    return SUCCEEDED(itf->GetNumberOfLayer2Nodes(&n)) ? n : 0;
}

bool IsBackupInterface(CRouterData& data, CInterface* itf)
{
    int backup = 0;
    return SUCCEEDED(data.IsInterfaceBackup(itf, backup)) && backup != 0;
}

// The first WAN interface other than skip with no connection and of type BRI.
CInterface* FreeBRI(CRouterData& data, CInterface* skip)
{
    int wans = 0;
    data.get_NumberOfWANInterfaces(&wans);
    for (int i = 0; i < wans; ++i) {
        CInterface* itf = nullptr;
        INTERFACE_TYPE type = INTERFACE_UNKNOWN;
        // Compared by pointer, so a null skip leaves no interface out.
        if (FAILED(data.GetWANInterface(i, &itf)) || itf == nullptr || itf == skip)
            continue;
        if (SUCCEEDED(itf->GetType(&type)) && type == INTERFACE_BRI && ConnectionsOf(itf) == 0)
            return itf;
    }
    return nullptr;
}

// The service of that type whose outside connection is node, or null.
CNATService* NATOutside(CRouterData& data, SERVICE_TYPE type, CLayer2Node* node)
{
    // No count is asked for: the first index that fails or yields null ends the search.
    for (int i = 0;; ++i) {
        CService* s = nullptr;
        if (FAILED(data.GetService(&s, type, i)) || s == nullptr)
            return nullptr;
        auto* nat = dynamic_cast<CNATService*>(s);
        CLayer2Node* outside = nullptr;
        if (nat && SUCCEEDED(nat->GetOutsideLayer2Node(&outside)) && outside == node)
            return nat;
    }
}

}  // namespace

HRESULT IsInterfaceFull(CInterface* itf, BOOL* full, int maxFR, int maxBRIPPP)
{
    if (full == nullptr)
        return E_POINTER;
    *full = 0;
    if (itf == nullptr)
        return E_INVALIDARG;
    const int n = ConnectionsOf(itf);
    // The larger limit caps an interface whatever its link type, before any connection is looked
    // at. With maxFR 2 and maxBRIPPP 4, four connections are full here; two Frame Relay ones pass
    // and are found full by their own limit below.
    const int most = std::max(maxFR, maxBRIPPP);
    if (most != 0 && n >= most) {
        *full = 1;
        return S_OK;
    }
    if (n == 0)
        return S_OK;
    CLayer2Node* first = nullptr;
    LAYER_2_TYPE type = LAYER_2_UNKNOWN;
    HRESULT hr = itf->GetLayer2Node(0, &first);
    if (FAILED(hr) || first == nullptr || FAILED(hr = first->GetType(&type)))
        return FAILED(hr) ? hr : E_FAIL;
    // If the type cannot be read it stays INTERFACE_UNKNOWN, and a PPP connection then makes the
    // interface full.
    INTERFACE_TYPE itype = INTERFACE_UNKNOWN;
    itf->GetType(&itype);
    switch (type) {
    // With maxBRIPPP 2, one PPP connection leaves room on a BRI interface (1 < 2) but fills a
    // serial one.
    case LAYER_2_PPP:
        *full = itype == INTERFACE_BRI ? (maxBRIPPP != 0 && n >= maxBRIPPP) : 1;
        break;
    case LAYER_2_FRAME_RELAY:
        *full = maxFR != 0 && n >= maxFR;
        break;
    default:
        *full = 1;
        break;
    }
    return S_OK;
}

// The type is read as well as written: for an empty interface that is not BRI the call succeeds
// without touching it, so callers must set a default first.
HRESULT GetLayer2TypeFor(CInterface* itf, LAYER_2_TYPE* type)
{
    if (itf == nullptr || type == nullptr)
        return E_INVALIDARG;
    if (ConnectionsOf(itf) > 0) {
        CLayer2Node* first = nullptr;
        HRESULT hr = itf->GetLayer2Node(0, &first);
        if (FAILED(hr) || first == nullptr)
            return FAILED(hr) ? hr : E_FAIL;
        return first->GetType(type);
    }
    INTERFACE_TYPE itype = INTERFACE_UNKNOWN;
    if (SUCCEEDED(itf->GetType(&itype)) && IsBRI(itype))
        *type = LAYER_2_PPP;
    return S_OK;
}

HRESULT CountConnectionCapacity(CRouterData& data, int* connections, BOOL* room, int maxFR, int maxBRIPPP)
{
    if (connections == nullptr || room == nullptr)
        return E_POINTER;
    *connections = 0;
    *room = 0;
    int wans = 0;
    HRESULT hr = data.get_NumberOfWANInterfaces(&wans);
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < wans; ++i) {
        CInterface* itf = nullptr;
        // One unreadable interface fails the whole count, whereas CreateConnectionNode passes over
        // such an interface.
        if (FAILED(hr = data.GetWANInterface(i, &itf)) || itf == nullptr)
            return FAILED(hr) ? hr : E_FAIL;
        if (IsBackupInterface(data, itf))
            continue;
        *connections += ConnectionsOf(itf);
        BOOL full = 1;
        if (FAILED(hr = IsInterfaceFull(itf, &full, maxFR, maxBRIPPP)))
            return hr;
        // The loop goes on once room is found, because the remaining connections must still be
        // counted.
        if (!full)
            *room = 1;
    }
    return S_OK;
}

HRESULT CreateConnectionNode(CRouterData& data, CLayer2Node** node, int maxFR, int maxBRIPPP, int maxISP, int maxRCN)
{
    if (node == nullptr)
        return E_INVALIDARG;
    int wans = 0;
    HRESULT hr = data.get_NumberOfWANInterfaces(&wans);
    if (FAILED(hr))
        return hr;
    if (wans == 0)
        return E_FAIL;
    RCN_TYPE kind = RCN_UNKNOWN;
    int isp = 0, backupIsp = 0, rcn = 0, backupRcn = 0;
    data.CountConnections(DEST_ISP, kind, isp);
    data.CountConnections(DEST_BACKUP_ISP, kind, backupIsp);
    data.CountConnections(DEST_RCN, kind, rcn);
    data.CountConnections(DEST_BACKUP_RCN, kind, backupRcn);
    DEST_TYPE destination = DEST_ISP;
    // Backups use up the limit too. With maxISP 1 and maxRCN 1, the first connection goes to a
    // provider, the second to DEST_RCN, and a third is refused before any interface is touched.
    if (maxISP != 0 && isp + backupIsp >= maxISP) {
        if (maxRCN != 0 && rcn + backupRcn >= maxRCN)
            return E_FAIL;
        destination = DEST_RCN;
    }
    for (int i = 0; i < wans; ++i) {
        CInterface* itf = nullptr;
        if (FAILED(data.GetWANInterface(i, &itf)) || itf == nullptr || IsBackupInterface(data, itf))
            continue;
        BOOL full = 1;
        if (FAILED(IsInterfaceFull(itf, &full, maxFR, maxBRIPPP)) || full)
            continue;
        INTERFACE_TYPE itype = INTERFACE_UNKNOWN;
        // A default for an empty interface; the next call replaces it with the type of the
        // connections already there, such as Frame Relay.
        LAYER_2_TYPE type = FAILED(itf->GetType(&itype)) || IsBRI(itype) ? LAYER_2_PPP : LAYER_2_HDLC;
        GetLayer2TypeFor(itf, &type);
        CLayer2Node* made = nullptr;
        if (FAILED(hr = itf->AddLayer2Node(type, &made)) || made == nullptr)
            return FAILED(hr) ? hr : E_FAIL;
        CLayer3Node* ip = nullptr;
        // A connection that cannot get its destination or IP node is taken off again, so a failure
        // leaves no half-made one and the caller's pointer unchanged.
        if (FAILED(hr = made->SetDestinationType(destination)) || FAILED(hr = made->AddLayer3Node(LAYER_3_IP, &ip))) {
            itf->ReleaseLayer2Node(&made);
            return hr;
        }
        *node = made;
        return S_OK;
    }
    return E_FAIL;
}

HRESULT MoveLayer2Node(CLayer2Node** node, CInterface* target)
{
    if (node == nullptr || *node == nullptr || target == nullptr)
        return E_POINTER;
    // The present type is the default handed to GetLayer2TypeFor: HDLC stays HDLC on an empty
    // serial interface, but becomes PPP on an empty BRI one.
    LAYER_2_TYPE type = LAYER_2_UNKNOWN;
    HRESULT hr = (*node)->GetType(&type);
    if (FAILED(hr) || FAILED(hr = GetLayer2TypeFor(target, &type)))
        return hr;
    return CLayer2Replace::Replace(node, target, type);
}

HRESULT RemoveConnection(CLayer2Node* node) { return CLayer2Replace::Remove(node); }

HRESULT SetUpNAT(CRouterData& data, CLayer2Node* connection)
{
    int nat = 0, pat = 0;
    data.GetServiceSupported(SERVICE_NAT, &nat);
    data.GetServiceSupported(SERVICE_PAT, &pat);
    // 1 is a success code, so SUCCEEDED does not tell this case from S_OK.
    if (!nat && !pat)
        return 1;
    const SERVICE_TYPE type = nat ? SERVICE_NAT : SERVICE_PAT;
    if (connection == nullptr)
        return E_POINTER;
    DEST_TYPE dest = DEST_NONE;
    HRESULT hr = connection->GetDestinationType(&dest);
    if (FAILED(hr))
        return hr;
    const bool provider = dest == DEST_ISP || dest == DEST_BACKUP_ISP;
    // Reusing the service already tied to this connection keeps repeated calls from adding a
    // second one.
    if (CNATService* found = NATOutside(data, type, connection)) {
        if (provider)
            return found->SetServiceEnabled(1);
        CService* gone = found;
        return data.ReleaseService(&gone);
    }
    if (!provider)
        return S_OK;
    CService* added = nullptr;
    if (FAILED(hr = data.AddService(type, &added)) || added == nullptr)
        return FAILED(hr) ? hr : E_FAIL;
    auto* service = dynamic_cast<CNATService*>(added);
    if (service == nullptr)
        return E_FAIL;
    if (FAILED(hr = service->SetServiceEnabled(1)))
        return hr;
    // This link is what NATOutside matches by, so a later call finds the service through it.
    return service->SetOutsideLayer2Node(connection);
}

HRESULT CreateBackupConnection(CRouterData& data, CLayer2Node* connection, CLayer2Node** backup)
{
    if (connection == nullptr || backup == nullptr)
        return E_INVALIDARG;
    CInterface* parent = nullptr;
    HRESULT hr = connection->GetParent(&parent);
    if (FAILED(hr))
        return hr;
    CInterface* bri = FreeBRI(data, parent);
    if (bri == nullptr)
        return E_FAIL;
    CLayer2Node* made = nullptr;
    if (FAILED(hr = bri->AddLayer2Node(LAYER_2_PPP, &made)) || made == nullptr)
        return FAILED(hr) ? hr : E_FAIL;
    // Kept aside because the assignment copies the main connection over the new one; identity and
    // PPP type are put back afterwards.
    long own = -1;
    made->GetUniqueID(&own);
    *made = *connection;
    made->SetUniqueID(own);
    made->SetType(LAYER_2_PPP);
    DEST_TYPE dest = DEST_NONE;
    connection->GetDestinationType(&dest);
    made->SetDestinationType(dest == DEST_ISP ? DEST_BACKUP_ISP : DEST_BACKUP_RCN);
    // The copy names the main connection's backup interface: a backup has none of its own.
    made->SetBackupInterface(nullptr);
    // Nor does it share the main connection's address: the same network on two connections is
    // refused, and the backup's page is to ask for the backup's own.
    CLayer3Node* ip = nullptr;
    if (SUCCEEDED(made->GetLayer3Node(&ip, LAYER_3_IP)) && ip)
        if (auto* node = dynamic_cast<CIPNode*>(ip))
            node->BlankIPAddress();
    // Linked last, so that on failure releasing the new connection is enough to undo the work.
    if (FAILED(hr = connection->SetBackupInterface(bri))) {
        bri->ReleaseLayer2Node(&made);
        return hr;
    }
    *backup = made;
    return S_OK;
}

HRESULT RemoveBackupConnection(CLayer2Node* connection, CLayer2Node* backup)
{
    if (connection == nullptr || backup == nullptr)
        return E_INVALIDARG;
    // Removed before the link is cleared: if removal fails, the main connection still names its
    // backup interface.
    HRESULT hr = CLayer2Replace::Remove(backup);
    if (FAILED(hr))
        return hr;
    return connection->SetBackupInterface(nullptr);
}

HRESULT FindBackupConnection(CRouterData& data, CLayer2Node* connection, CLayer2Node** backup)
{
    (void)data;
    if (connection == nullptr || backup == nullptr)
        return E_INVALIDARG;
    CInterface* itf = nullptr;
    // Success codes other than S_OK also mean that no backup is set.
    if (connection->GetBackupInterface(&itf) != S_OK || itf == nullptr)
        return E_FAIL;
    *backup = nullptr;
    // CreateBackupConnection picks an empty interface, so the backup it makes is at index 0.
    HRESULT hr = itf->GetLayer2Node(0, backup);
    return FAILED(hr) || *backup == nullptr ? E_FAIL : S_OK;
}

HRESULT IsBackupPossible(CRouterData& data, CLayer2Node* connection, int* possible)
{
    if (possible == nullptr)
        return E_POINTER;
    *possible = 0;
    if (connection == nullptr)
        return E_POINTER;
    CInterface* parent = nullptr;
    INTERFACE_TYPE type = INTERFACE_UNKNOWN;
    HRESULT hr = connection->GetParent(&parent);
    if (FAILED(hr) || parent == nullptr || FAILED(hr = parent->GetType(&type)))
        return FAILED(hr) ? hr : E_POINTER;
    if (type == INTERFACE_BRI)
        return S_OK;
    // A backup already set has to count by itself: its interface is no longer empty, so with a
    // single BRI interface FreeBRI would find nothing.
    CInterface* current = nullptr;
    *possible = (connection->GetBackupInterface(&current) == S_OK && current) || FreeBRI(data, parent) ? 1 : 0;
    return S_OK;
}

}  // namespace wan
