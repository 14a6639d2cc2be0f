/*
 * Keeps a list of NetBIOS filter entries on top of the access-list base and derives its content
 * from the router's settings. Both derivations run in the same order: ReadFilterSettings decides
 * whether there is anything to do, WalkFilteredNodes offers the connections, and AddFilterEntries
 * appends the denies and the closing permit. The time-range variant also gives the unfiltered
 * connections an IP access list of their own. Copying, comparison and persistence treat the
 * entries here and leave the rest to the base class.
 */
#include "Devstore/NetBiosAccessListService.h"

#include "Devstore/DerivationOps.h"
#include "Devstore/IPAccessListService.h"
#include "Devstore/IPEntryOps.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/RootMoveOps.h"

using namespace devstore;

namespace {

// Indexes into the settings[4] arrays that ReadFilterSettings fills and WalkFilteredNodes reads; a
// new value needs a larger array in both derivations.
enum FilterSetting { kISP = 0, kRCN = 1, kE0 = 2, kE1 = 3 };

}  // namespace

CNetBiosAccessListService::CNetBiosAccessListService(CRouterData** root) : CAccessListService(root) {}

CNetBiosAccessListService::CNetBiosAccessListService(CNetBiosAccessListService& source) : CAccessListService(source)
{
    // The cast selects the CAccessListService& overload defined below, which copies the entries as
    // well as the base part.
    CNetBiosAccessListService::operator=(static_cast<CAccessListService&>(source));
}

CNetBiosAccessListService::~CNetBiosAccessListService()
{
    ListClear(&m_cs, m_protocols, true);
}

HRESULT CNetBiosAccessListService::AddProtocol(CNetBiosAccessListProtocol** entry)
{
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    return ListAddNew(&m_cs, m_protocols, root, entry);
}

HRESULT CNetBiosAccessListService::AddProtocol(PERMIT_OR_DENY_TYPE action, SERVER_PROTOCOL_TYPE protocol,
                                               const char* source, const char* sourceMask, const char* destination,
                                               const char* destinationMask, unsigned long portOrMessage,
                                               unsigned long destinationPort, const char* timeRange,
                                               const char* timeRangeName)
{
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    return AddIPEntry(&m_cs, m_protocols, root, action, protocol, source, sourceMask, destination, destinationMask,
                      portOrMessage, destinationPort, timeRange, timeRangeName);
}

HRESULT CNetBiosAccessListService::GetProtocol(int index, CNetBiosAccessListProtocol** entry)
{
    return ListGet(&m_cs, m_protocols, index, entry);
}

HRESULT CNetBiosAccessListService::GetNumberOfProtocols(int* count)
{
    return ListCount(&m_cs, m_protocols, count);
}

HRESULT CNetBiosAccessListService::RemoveProtocol(CNetBiosAccessListProtocol* entry)
{
    return ListRemovePtr(&m_cs, m_protocols, entry, true);
}

HRESULT CNetBiosAccessListService::RemoveProtocol(int index)
{
    return ListRemoveAt(&m_cs, m_protocols, index, true);
}

// ---- derivations ----

HRESULT CNetBiosAccessListService::ReadFilterSettings(CRouterData** rootOut, int settings[4])
{
    CRouterData* root = nullptr;
    HRESULT hr = GetRouterDataPtr(&root);
    if (FAILED(hr))
        return hr;
    if (root == nullptr)
        return E_UNEXPECTED;
    *rootOut = root;
    int supported = 0;
    if (FAILED(hr = root->GetServiceSupported(SERVICE_NETBIOSACCESSLIST, &supported)))
        return hr;
    if (!supported)
        return S_FALSE;
    CKVTSettings* kvt = nullptr;
    if (FAILED(hr = root->GetKVTSettings(&kvt)))
        return hr;
    if (kvt == nullptr)
        return E_UNEXPECTED;
    if (FAILED(hr = kvt->GetNetbiosFilterOnISPEnabled(&settings[kISP])) ||
        FAILED(hr = kvt->GetNetbiosFilterOnRCNEnabled(&settings[kRCN])) ||
        FAILED(hr = kvt->GetNetbiosFilterOnE0Enabled(&settings[kE0])) ||
        FAILED(hr = kvt->GetNetbiosFilterOnE1Enabled(&settings[kE1])))
        return hr;
    // One setting is enough: 0, 0, 1, 0 gives S_OK, while four zeros give S_FALSE.
    bool any = settings[kISP] || settings[kRCN] || settings[kE0] || settings[kE1];
    return any ? S_OK : S_FALSE;
}

// Calls visit with a node and the on/off state of the setting that covers it, for nodes on BRI and
// Ethernet interfaces. The four tests are independent, so a node can be visited twice: an ISP
// connection on Ethernet 0 comes once with the kISP state and once with the kE0 state. A failure
// code from visit ends the walk and is returned.
HRESULT CNetBiosAccessListService::WalkFilteredNodes(CRouterData* root, const int settings[4],
                                                     const std::function<HRESULT(CLayer2Node*, bool)>& visit)
{
    int interfaces = 0;
    HRESULT hr = root->GetNumberOfInterfaces(&interfaces);
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < interfaces; ++i) {
        CInterface* itf = nullptr;
        INTERFACE_TYPE type = INTERFACE_NONE;
        if (FAILED(hr = root->GetInterface(i, &itf)))
            return hr;
        // An interface without a readable type is passed over, whereas a failed GetInterface ends
        // the walk.
        if (itf == nullptr || FAILED(itf->GetType(&type)))
            continue;
        if (type != INTERFACE_BRI && type != INTERFACE_ETHERNET)
            continue;
        // Both stay false for BRI, so its nodes are matched by destination alone and a BRI
        // numbered 0 is not taken for E0.
        bool onE0 = false, onE1 = false;
        if (type == INTERFACE_ETHERNET) {
            int number = -1;
            if (FAILED(hr = itf->GetInterfaceNumber(&number)))
                return hr;
            onE0 = number == 0;
            onE1 = number == 1;
        }
        int nodes = 0;
        if (FAILED(hr = itf->GetNumberOfLayer2Nodes(&nodes)))
            return hr;
        for (int n = 0; n < nodes; ++n) {
            CLayer2Node* node = nullptr;
            DEST_TYPE dest = DEST_NONE;
            // A node that cannot be read or has no destination type is skipped, even on E0 or E1,
            // and the walk goes on.
            if (FAILED(itf->GetLayer2Node(n, &node)) || node == nullptr || FAILED(node->GetDestinationType(&dest)))
                continue;
            // A backup connection follows the setting of its primary kind; it has no switch of its
            // own.
            if ((dest == DEST_ISP || dest == DEST_BACKUP_ISP) && FAILED(hr = visit(node, settings[kISP] != 0)))
                return hr;
            if ((dest == DEST_RCN || dest == DEST_BACKUP_RCN) && FAILED(hr = visit(node, settings[kRCN] != 0)))
                return hr;
            if (onE0 && FAILED(hr = visit(node, settings[kE0] != 0)))
                return hr;
            if (onE1 && FAILED(hr = visit(node, settings[kE1] != 0)))
                return hr;
        }
    }
    return S_OK;
}

// Appends the denies before the permit. An access list is applied from the top and the first match
// decides, so a permit for any address placed first would make the denies ineffective.
HRESULT CNetBiosAccessListService::AddFilterEntries(bool timeBound)
{
    HRESULT hr = ForEachNetbiosDeny([&](SERVER_PROTOCOL_TYPE protocol, unsigned long sourcePort,
                                        unsigned long destinationPort) {
        // Every deny runs from any address to any address with an empty time range, so it is not
        // time-bound even when timeBound is true.
        return AddProtocol(PERMIT_OR_DENY_DENY, protocol, kAnyAddress, kAnyMask, kAnyAddress, kAnyMask, sourcePort,
                           destinationPort, "", "");
    });
    if (FAILED(hr))
        return hr;
    // Lets the remaining IP traffic through; with timeBound set, this line alone carries the time
    // range.
    return AddProtocol(PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, kAnyAddress, kAnyMask, kAnyAddress, kAnyMask,
                       kNoPort, kNoPort, timeBound ? kTimeRangeKeyword : "", timeBound ? kTimeRangeName : "");
}

// Attaches the service to each connection whose setting is on, then adds the entries. Nothing is
// rolled back, so connections attached before a failure remain.
HRESULT CNetBiosAccessListService::AddNetBiosFilter()
{
    CRouterData* root = nullptr;
    int settings[4] = {0, 0, 0, 0};
    HRESULT hr = ReadFilterSettings(&root, settings);
    if (hr != S_OK)
        return FAILED(hr) ? hr : S_OK;
    hr = WalkFilteredNodes(root, settings, [&](CLayer2Node* node, bool on) {
        return on ? AddInsideLayer2Node(&node) : S_OK;
    });
    if (FAILED(hr))
        return hr;
    hr = AddFilterEntries(false);
    return FAILED(hr) ? hr : S_OK;
}

// Works like AddNetBiosFilter but binds the permit to the time range, then covers the connections
// whose setting is off through a separate IP access list.
HRESULT CNetBiosAccessListService::AddNetBiosFilterForTimeRange()
{
    CRouterData* root = nullptr;
    int settings[4] = {0, 0, 0, 0};
    HRESULT hr = ReadFilterSettings(&root, settings);
    if (hr != S_OK)
        return FAILED(hr) ? hr : S_OK;
    // Remembers whether the walk met a connection with its setting off. With only kISP on, a node
    // on Ethernet 0 that is no ISP connection sets it.
    bool marked = false;
    hr = WalkFilteredNodes(root, settings, [&](CLayer2Node* node, bool on) {
        if (on)
            return AddInsideLayer2Node(&node);
        marked = true;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = AddFilterEntries(true)))
        return hr;
    // Without such a connection the extra list would have nothing to attach to, so no service is
    // added to the router.
    if (!marked)
        return S_OK;

    // The unfiltered connections of the same kinds get the time-bound permit alone.
    CService* service = nullptr;
    if (FAILED(hr = root->AddService(SERVICE_IPACCESSLIST, &service)))
        return hr;
    // AddService hands back the general service type, while the calls below need the access-list
    // interface.
    auto* list = dynamic_cast<CIPAccessListService*>(service);
    if (list == nullptr)
        return E_UNEXPECTED;
    // Repeats the walk with the choice reversed. The settings array has not changed since the
    // first walk, so the visits skipped there are the ones taken here.
    hr = WalkFilteredNodes(root, settings, [&](CLayer2Node* node, bool on) {
        return on ? S_OK : list->AddInsideLayer2Node(&node);
    });
    if (FAILED(hr))
        return hr;
    hr = list->AddProtocol(PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, kAnyAddress, kAnyMask, kAnyAddress, kAnyMask,
                           kNoPort, kNoPort, kTimeRangeKeyword, kTimeRangeName);
    return FAILED(hr) ? hr : S_OK;
}

// ---- copy, comparison, persistence ----

CAccessListService& CNetBiosAccessListService::operator=(CAccessListService& source)
{
    if (&source == this)
        return *this;
    if (auto* list = dynamic_cast<CNetBiosAccessListService*>(&source)) {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        // Copies from a snapshot of the source's entries. If that fails, the base part is not
        // assigned either, and the caller gets no error because the operator returns only the
        // object.
        if (FAILED(AssignOwnedList(&m_cs, m_protocols, root, ListSnapshot(&list->m_cs, list->m_protocols))))
            return *this;
    }
    // Also runs for a source of another access-list class; such a source leaves the entries here
    // untouched.
    CAccessListService::operator=(static_cast<CService&>(source));
    return *this;
}

int CNetBiosAccessListService::operator==(CAccessListService& other)
{
    // A service of another class is unequal, whatever its base part holds.
    auto* list = dynamic_cast<CNetBiosAccessListService*>(&other);
    if (list == nullptr || !CAccessListService::operator==(static_cast<CService&>(other)))
        return 0;
    if (list == this)
        return 1;
    // The order of entries does not count: a list holding deny A, deny B equals one holding deny
    // B, deny A.
    return MatchAnyOrder(ListSnapshot(&m_cs, m_protocols), ListSnapshot(&list->m_cs, list->m_protocols)) ? 1 : 0;
}

long CNetBiosAccessListService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    // The lock is held for the whole list, so the saved count and members describe the same state.
    HRESULT hr = Locked([&] {
        return SaveOwnedList(m_protocols, file, section, "ProtocolListCnt", "ProtocolMember",
                             CNetBiosAccessListProtocol::kHeading);
    });
    if (FAILED(hr))
        return hr;
    return CAccessListService::SaveConfigFile(file, section);
}

long CNetBiosAccessListService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    // Emptied first so that the entries in the file replace the present ones instead of being
    // appended to them.
    HRESULT hr = ListClear(&m_cs, m_protocols, true);
    if (FAILED(hr))
        return hr;
    // Each entry is created through AddProtocol, so it is already in the list and tied to this
    // service's root when it is filled.
    hr = ReadOwnedList<CNetBiosAccessListProtocol>(file, section, kind, "ProtocolListCnt", "ProtocolMember",
                                                   [&](CNetBiosAccessListProtocol** e) { return AddProtocol(e); });
    if (FAILED(hr))
        return hr;
    return CAccessListService::ReadConfigFile(file, section, kind);
}

long CNetBiosAccessListService::OnSaveToArchive(CArchiver& ar)
{
    try {
        // The entries come before the base part in the archive, and OnRestoreFromArchive depends
        // on that order.
        SaveListToArchive(&m_cs, m_protocols, ar);
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CAccessListService::OnSaveToArchive(ar);
}

long CNetBiosAccessListService::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        // The root is fetched beforehand because the restored entries are new objects that need
        // one.
        HRESULT hr = RestoreListFromArchive(&m_cs, m_protocols, root, ar);
        if (FAILED(hr))
            return hr;
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CAccessListService::OnRestoreFromArchive(ar);
}

HRESULT CNetBiosAccessListService::MoveToRoot(CRouterData* root)
{
    // The base moves first; if it fails, the entries are left on their present root.
    HRESULT hr = CAccessListService::MoveToRoot(root);
    if (FAILED(hr))
        return hr;
    return MoveListToRoot(&m_cs, m_protocols, root);
}
