/*
 * Holds the firewall's name, three time values, the protocols it owns and two lists of layer-2
 * nodes it only refers to, and carries them through copying, comparison, the configuration file
 * and the archive. List work goes through shared helpers that are given m_cs, while plain values
 * are read and written under Locked. A node is saved as two numbers, its parent's ID and its own,
 * and the readers turn the pair back into a pointer through the router data root. The root must
 * therefore already know those nodes when this service is read. Saving and reading both finish
 * with the CService part.
 */
#include "Devstore/FirewallService.h"

#include "Devstore/DataMessages.h"
#include "Devstore/DerivationOps.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/NodeIdentity.h"
#include "Devstore/RootMoveOps.h"
#include "Devstore/ServiceListOps.h"
#include "Devstore/routerdata.h"

using namespace devstore;

namespace {

constexpr const char* kProtocolCountKey = "InspectedProtocolListCnt";

// Key words for one side of the firewall, so that a single loop can save or read both sides. The
// two words are stems that ItemKey completes with the item's index; the count key is used as it
// stands.
struct NodeKeys {
    const char* countKey;
    const char* interfaceWord;
    const char* nodeWord;
};
constexpr NodeKeys kInsideKeys{"InsideLayer2NodeListCnt", "InsideInterfaceMember", "InsideLayer2NodeMember"};
constexpr NodeKeys kOutsideKeys{"OutsideLayer2NodeListCnt", "OutsideInterfaceMember", "OutsideLayer2NodeMember"};

// The lowest accepted type is 2 and the highest 20, so 1 and 21 are refused. Only the calls that
// take a type use this check; adding through a protocol pointer does not.
bool ValidType(SERVER_PROTOCOL_TYPE type)
{
    return type >= SERVER_PROTOCOL_TCP && static_cast<int>(type) <= 20;
}

}  // namespace

CFirewallService::CFirewallService(CRouterData** root) : CService(root) {}

CFirewallService::CFirewallService(CFirewallService& source) : CService(source)
{
    // The cast selects the CService& assignment written below. Without it the compiler's
    // member-wise assignment would match better and copy the protocol pointers themselves, leaving
    // two services to delete the same objects.
    CFirewallService::operator=(static_cast<CService&>(source));
}

CFirewallService::~CFirewallService()
{
    // The flag follows ownership: the protocols go away with the service, while the nodes belong
    // to the rest of the model and only the references to them are dropped.
    ListClear(&m_cs, m_protocols, true);
    ListClear(&m_cs, m_insideNodes, false);
    ListClear(&m_cs, m_outsideNodes, false);
}

// ---- connections ----

HRESULT CFirewallService::AddInsideLayer2Node(CLayer2Node** node)
{
    return ListAddRef(&m_cs, m_insideNodes, node);
}

HRESULT CFirewallService::AddOutsideLayer2Node(CLayer2Node** node)
{
    return ListAddRef(&m_cs, m_outsideNodes, node);
}

HRESULT CFirewallService::GetNumberOfInsideLayer2Nodes(int* count)
{
    return ListCount(&m_cs, m_insideNodes, count);
}

HRESULT CFirewallService::GetNumberOfOutsideLayer2Nodes(int* count)
{
    return ListCount(&m_cs, m_outsideNodes, count);
}

HRESULT CFirewallService::GetInsideLayer2Node(int index, CLayer2Node** node)
{
    return ListGet(&m_cs, m_insideNodes, index, node);
}

HRESULT CFirewallService::GetOutsideLayer2Node(int index, CLayer2Node** node)
{
    return ListGet(&m_cs, m_outsideNodes, index, node);
}

HRESULT CFirewallService::RemoveInsideLayer2Node(int index)
{
    // Only the reference leaves the list; the node itself lives on.
    return ListRemoveAt(&m_cs, m_insideNodes, index, false);
}

HRESULT CFirewallService::RemoveOutsideLayer2Node(int index)
{
    return ListRemoveAt(&m_cs, m_outsideNodes, index, false);
}

// Takes out the first matching entry and stops, because the erase has changed the positions the
// loop counts by. The result is S_OK whether or not the node was in the list, so it does not tell
// if something was removed.
HRESULT CFirewallService::RemoveInsideLayer2Node(CLayer2Node* node)
{
    return Locked([&] {
        for (size_t i = 0; i < m_insideNodes.size(); ++i)
            if (m_insideNodes[i] == node) {
                m_insideNodes.erase(m_insideNodes.begin() + static_cast<long>(i));
                break;
            }
        return S_OK;
    });
}

HRESULT CFirewallService::RemoveOutsideLayer2Node(CLayer2Node* node)
{
    return ListRemovePtr(&m_cs, m_outsideNodes, node, false);
}

// ---- inspected protocols ----

HRESULT CFirewallService::AddInspectedProtocol(CFirewallProtocol** protocol)
{
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    return ListAddNew(&m_cs, m_protocols, root, protocol);
}

HRESULT CFirewallService::AddInspectedProtocol(SERVER_PROTOCOL_TYPE type, int timeOut)
{
    // Checked before the add, so that a refused type leaves no entry behind in the list.
    if (!ValidType(type))
        return E_INVALIDARG;
    CFirewallProtocol* protocol = nullptr;
    HRESULT hr = AddInspectedProtocol(&protocol);
    if (FAILED(hr))
        return E_FAIL;
    // The entry is already in the list and can be reached by other callers, so its members are
    // filled under the lock. Type 2 with a time of 30 gives an entry with TimeOut 30 and the other
    // values still -1.
    return Locked([&] {
        protocol->ProtocolType = type;
        protocol->TimeOut = timeOut;
        return S_OK;
    });
}

HRESULT CFirewallService::GetNumberOfInspectedProtocols(int* count)
{
    return ListCount(&m_cs, m_protocols, count);
}

HRESULT CFirewallService::GetInspectedProtocol(int index, CFirewallProtocol** protocol)
{
    return ListGet(&m_cs, m_protocols, index, protocol);
}

HRESULT CFirewallService::GetInspectedProtocol(SERVER_PROTOCOL_TYPE type, CFirewallProtocol** protocol)
{
    if (protocol == nullptr)
        return E_POINTER;
    if (!ValidType(type))
        return E_INVALIDARG;
    // S_OK covers both a hit and a miss, so a caller has to set its pointer to null beforehand to
    // tell them apart. The pointer handed out still belongs to the list and becomes invalid once
    // the entry is removed.
    return Locked([&] {
        for (CFirewallProtocol* item : m_protocols)
            if (item->ProtocolType == type) {
                *protocol = item;
                break;
            }
        return S_OK;
    });
}

HRESULT CFirewallService::RemoveInspectedProtocol(int index)
{
    return ListRemoveAt(&m_cs, m_protocols, index, true);
}

HRESULT CFirewallService::RemoveInspectedProtocol(CFirewallProtocol* protocol)
{
    if (protocol == nullptr)
        return E_POINTER;
    CFirewallProtocol* removed = nullptr;
    HRESULT hr = Locked([&] {
        // An entry matches by address or by equal identity and members. Since a copied protocol
        // carries its source's identity, an unchanged copy is enough to remove the original entry.
        for (size_t i = 0; i < m_protocols.size(); ++i)
            if (m_protocols[i] == protocol || m_protocols[i]->operator==(*protocol)) {
                removed = m_protocols[i];
                m_protocols.erase(m_protocols.begin() + static_cast<long>(i));
                break;
            }
        return S_OK;
    });
    // Deleted after the lock is released; with no match the pointer is still null and the delete
    // does nothing. If the caller passed the list's own entry, its pointer is dangling from here
    // on.
    delete removed;
    return hr;
}

// ---- values ----

HRESULT CFirewallService::GetFirewallName(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] { return CopyCut(m_strFirewallName, buffer, size); });
}

HRESULT CFirewallService::SetFirewallName(const char* name)
{
    if (name == nullptr)
        return E_POINTER;
    // The name becomes part of router commands, so text that could end one command and start
    // another is turned away before it is stored.
    if (*name == '\0' || HasCommandBreaker(name))
        return E_INVALIDARG;
    return SetField(m_strFirewallName, std::string(name), MT_DATA_FIREWALL_SERVICE_FIREWALL_NAME_CHANGED);
}

HRESULT CFirewallService::GetTCPIdleTime(int* value)
{
    return GetField(m_nTCPIdleTime, value);
}

HRESULT CFirewallService::GetUDPIdleTime(int* value)
{
    return GetField(m_nUDPIdleTime, value);
}

HRESULT CFirewallService::GetDNSTimeout(int* value)
{
    return GetField(m_nDNSTimeout, value);
}

// Common path of the three time setters, which differ only in the field and the change message. -1
// means not given, so -1, 0 and 30 are accepted and -2 is refused with the field unchanged.
HRESULT CFirewallService::SetTime(int& field, int value, unsigned int message)
{
    if (value < -1)
        return E_INVALIDARG;
    return SetField(field, value, message);
}

HRESULT CFirewallService::SetTCPIdleTime(int value)
{
    return SetTime(m_nTCPIdleTime, value, MT_DATA_FIREWALL_SERVICE_TCP_IDLE_TIME_CHANGED);
}

HRESULT CFirewallService::SetUDPIdleTime(int value)
{
    return SetTime(m_nUDPIdleTime, value, MT_DATA_FIREWALL_SERVICE_UDP_IDLE_TIME_CHANGED);
}

HRESULT CFirewallService::SetDNSTimeout(int value)
{
    return SetTime(m_nDNSTimeout, value, MT_DATA_FIREWALL_SERVICE_DNS_TIMEOUT_CHANGED);
}

// ---- copy and comparison ----

CService& CFirewallService::operator=(CService& source)
{
    if (&source == this)
        return *this;
    auto* other = dynamic_cast<CFirewallService*>(&source);
    // A source of another service kind has none of these members, so only the CService part at the
    // end is copied from it.
    if (other != nullptr) {
        std::string name;
        int tcp = -1, udp = -1, dns = -1;
        // The source's values go into locals under its lock and are stored here afterwards under
        // this object's own lock. The two locks are not nested, so two services assigned to each
        // other at once cannot block one another in this step.
        other->Locked([&] {
            name = other->m_strFirewallName;
            tcp = other->m_nTCPIdleTime;
            udp = other->m_nUDPIdleTime;
            dns = other->m_nDNSTimeout;
            return S_OK;
        });
        if (!name.empty())
            SetFirewallName(name.c_str());
        SetTCPIdleTime(tcp);
        SetUDPIdleTime(udp);
        SetDNSTimeout(dns);
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        // The assignment has no way to return an error, so it just stops. By then the name and
        // times are already the new ones, while the node lists and the service part are still the
        // old ones.
        if (FAILED(AssignOwnedList(&m_cs, m_protocols, root, ListSnapshot(&other->m_cs, other->m_protocols))))
            return *this;
        // Both lists are copied before either of this object's lists is cleared. The nodes
        // themselves are not duplicated: afterwards both services refer to the same node objects,
        // and MoveToRoot is the step that points them at another root.
        std::vector<CLayer2Node*> inside = ListSnapshot(&other->m_cs, other->m_insideNodes);
        std::vector<CLayer2Node*> outside = ListSnapshot(&other->m_cs, other->m_outsideNodes);
        if (FAILED(ListClear(&m_cs, m_insideNodes, false)))
            return *this;
        for (CLayer2Node* node : inside)
            AddInsideLayer2Node(&node);
        if (FAILED(ListClear(&m_cs, m_outsideNodes, false)))
            return *this;
        for (CLayer2Node* node : outside)
            AddOutsideLayer2Node(&node);
    }
    CService::operator=(source);
    return *this;
}

int CFirewallService::operator==(CService& other)
{
    if (!CService::operator==(other))
        return 0;
    auto* o = dynamic_cast<CFirewallService*>(&other);
    if (o == nullptr)
        return 0;
    if (o == this)
        return 1;
    struct Values {
        std::string name;
        int tcp, udp, dns;
        bool operator==(const Values&) const = default;
    };
    // Copies one service's values under that service's lock, so the comparison itself runs with
    // neither lock held.
    auto values = [](CFirewallService* s) {
        Values v{};
        s->Locked([&] {
            v = Values{s->m_strFirewallName, s->m_nTCPIdleTime, s->m_nUDPIdleTime, s->m_nDNSTimeout};
            return S_OK;
        });
        return v;
    };
    if (!(values(this) == values(o)))
        return 0;
    // Position does not count: a list holding A and B equals one holding B and A.
    if (!MatchAnyOrder(ListSnapshot(&m_cs, m_protocols), ListSnapshot(&o->m_cs, o->m_protocols)))
        return 0;
    // Walks the two node members through pointers to members, so inside is compared with inside
    // and outside with outside. A node that sits inside in one service and outside in the other
    // makes them unequal.
    for (auto list : {&CFirewallService::m_insideNodes, &CFirewallService::m_outsideNodes}) {
        std::vector<CLayer2Node*> mine = ListSnapshot(&m_cs, this->*list);
        std::vector<CLayer2Node*> theirs = ListSnapshot(&o->m_cs, o->*list);
        if (!SameSetByIdentity(mine, theirs))
            return 0;
    }
    return 1;
}

// ---- configuration file ----

long CFirewallService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        std::string name;
        int tcp = -1, udp = -1, dns = -1;
        // The values are copied out first so that the lock is not held during the file writes
        // below.
        Locked([&] {
            name = m_strFirewallName;
            tcp = m_nTCPIdleTime;
            udp = m_nUDPIdleTime;
            dns = m_nDNSTimeout;
            return S_OK;
        });
        // Writing stops at the first failure, and keys already written stay in the file.
        // ReadConfigFile uses the same spelling "nNDNSTimeout"; if only one side changed, the
        // reader would not find the value and would keep its present one.
        if (!WriteIniString(file, section, "sFirewallName", name.c_str()) ||
            !WriteIniInt(file, section, "nTCPIdleTime", tcp) || !WriteIniInt(file, section, "nUDPIdleTime", udp) ||
            !WriteIniInt(file, section, "nNDNSTimeout", dns))
            return E_FAIL;
        std::vector<CFirewallProtocol*> protocols = ListSnapshot(&m_cs, m_protocols);
        // The item keys share the count key's stem.
        if (FAILED(SaveOwnedList(protocols, file, section, kProtocolCountKey, kProtocolCountKey,
                                 CFirewallProtocol::kHeading)))
            return E_FAIL;
        CRouterData* root = nullptr;
        HRESULT hr = GetRouterDataPtr(&root);
        if (FAILED(hr))
            return hr;
        for (auto [list, keys] : {std::pair{&m_insideNodes, kInsideKeys}, std::pair{&m_outsideNodes, kOutsideKeys}}) {
            std::vector<CLayer2Node*> nodes = ListSnapshot(&m_cs, *list);
            if (!WriteIniInt(file, section, keys.countKey, static_cast<int>(nodes.size())))
                return E_FAIL;
            // Two inside nodes give a count of 2 and then two pairs of keys, for the indexes 0 and
            // 1. The parent's ID goes under the interface word and the node's own ID under the
            // node word.
            for (size_t i = 0; i < nodes.size(); ++i) {
                long parentID = 0, nodeID = 0;
                hr = NodeParentID(root, nodes[i], &parentID);
                if (FAILED(hr))
                    return hr;
                hr = nodes[i]->GetUniqueID(&nodeID);
                if (FAILED(hr))
                    return hr;
                int index = static_cast<int>(i);
                if (!WriteIniInt(file, section, ItemKey(keys.interfaceWord, index).c_str(),
                                 static_cast<int>(parentID)) ||
                    !WriteIniInt(file, section, ItemKey(keys.nodeWord, index).c_str(), static_cast<int>(nodeID)))
                    return E_FAIL;
            }
        }
    } catch (...) {
        // Building strings and vectors can throw; callers expect a result code, so no exception
        // leaves the method.
        return E_FAIL;
    }
    return CService::SaveConfigFile(file, section);
}

long CFirewallService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        HRESULT hr = Locked([&] {
            // Each member is passed as its own default, so a key absent from the file leaves that
            // value as it was.
            m_nTCPIdleTime = ReadIniInt(file, section, "nTCPIdleTime", m_nTCPIdleTime);
            m_nUDPIdleTime = ReadIniInt(file, section, "nUDPIdleTime", m_nUDPIdleTime);
            m_nDNSTimeout = ReadIniInt(file, section, "nNDNSTimeout", m_nDNSTimeout);
            // The name goes into router commands: a damaged one keeps the present name.
            m_strFirewallName = ReadSafeText(file, section, "sFirewallName", m_strFirewallName, CIniFile::kMaxText);
            return S_OK;
        });
        if (FAILED(hr))
            return hr;
        // The old entries go first, so that reading replaces the protocols instead of adding to
        // them.
        hr = ListClear(&m_cs, m_protocols, true);
        if (FAILED(hr))
            return hr;
        // The callback makes each entry through AddInspectedProtocol, so the list already owns it
        // while its values are being read.
        hr = ReadOwnedList<CFirewallProtocol>(file, section, kind, kProtocolCountKey, kProtocolCountKey,
                                              [&](CFirewallProtocol** item) { return AddInspectedProtocol(item); });
        if (FAILED(hr))
            return E_FAIL;
        CRouterData* root = nullptr;
        hr = GetRouterDataPtr(&root);
        if (FAILED(hr))
            return hr;
        for (auto [list, keys] : {std::pair{&m_insideNodes, kInsideKeys}, std::pair{&m_outsideNodes, kOutsideKeys}}) {
            hr = ListClear(&m_cs, *list, false);
            if (FAILED(hr))
                return hr;
            int count = 0;
            if (!ReadIniCount(file, section, keys.countKey, &count))
                return E_FAIL;
            for (int i = 0; i < count; ++i) {
                long interfaceID = ReadIniInt(file, section, ItemKey(keys.interfaceWord, i).c_str(), 0);
                long nodeID = ReadIniInt(file, section, ItemKey(keys.nodeWord, i).c_str(), 0);
                CLayer2Node* node = nullptr;
                // The pair has to name a node that exists under the root. If it does not, reading
                // ends with that error, and the nodes already added to the list stay there.
                hr = ResolveNode(root, interfaceID, nodeID, &node);
                if (FAILED(hr))
                    return hr;
                hr = ListAddRef(&m_cs, *list, &node);
                if (FAILED(hr))
                    return hr;
            }
        }
    } catch (...) {
        return E_FAIL;
    }
    return CService::ReadConfigFile(file, section, kind);
}

// ---- archive ----

long CFirewallService::OnSaveToArchive(CArchiver& ar)
{
    try {
        // The archive has no keys, so order is everything: protocols, inside nodes, outside nodes,
        // the three times, the name, then the service part. OnRestoreFromArchive has to read in
        // exactly this order. With two inside nodes and no outside ones the node part is 2, two ID
        // pairs, then 0.
        SaveListToArchive(&m_cs, m_protocols, ar);
        CRouterData* root = nullptr;
        HRESULT hr = GetRouterDataPtr(&root);
        if (FAILED(hr))
            return hr;
        for (std::vector<CLayer2Node*>* list : {&m_insideNodes, &m_outsideNodes}) {
            std::vector<CLayer2Node*> nodes = ListSnapshot(&m_cs, *list);
            ar << static_cast<int>(nodes.size());
            for (CLayer2Node* node : nodes) {
                long parentID = 0, nodeID = 0;
                hr = NodeParentID(root, node, &parentID);
                if (FAILED(hr))
                    return hr;
                hr = node->GetUniqueID(&nodeID);
                if (FAILED(hr))
                    return hr;
                ar << parentID << nodeID;
            }
        }
        std::string name;
        int tcp = -1, udp = -1, dns = -1;
        Locked([&] {
            name = m_strFirewallName;
            tcp = m_nTCPIdleTime;
            udp = m_nUDPIdleTime;
            dns = m_nDNSTimeout;
            return S_OK;
        });
        ar << tcp << udp << dns << name;
    } catch (const CArchiveException& e) {
        // Archive errors are mapped apart from the rest, so the caller gets a result derived from
        // the exception instead of the plain E_FAIL below.
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnSaveToArchive(ar);
}

long CFirewallService::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        CRouterData* root = nullptr;
        HRESULT hr = GetRouterDataPtr(&root);
        if (FAILED(hr))
            return hr;
        hr = RestoreListFromArchive(&m_cs, m_protocols, root, ar);
        if (FAILED(hr))
            return hr;
        for (std::vector<CLayer2Node*>* list : {&m_insideNodes, &m_outsideNodes}) {
            hr = ListClear(&m_cs, *list, false);
            if (FAILED(hr))
                return hr;
            int count = ReadArchiveCount(ar);
            for (int i = 0; i < count; ++i) {
                long interfaceID = 0, nodeID = 0;
                ar >> interfaceID >> nodeID;
                CLayer2Node* node = nullptr;
                hr = ResolveNode(root, interfaceID, nodeID, &node);
                if (FAILED(hr))
                    return hr;
                hr = ListAddRef(&m_cs, *list, &node);
                if (FAILED(hr))
                    return hr;
            }
        }
        // Read into locals and checked before anything is stored. A refused name therefore leaves
        // the present name and times in place, although the protocol and node lists are by then
        // the restored ones.
        int tcp = -1, udp = -1, dns = -1;
        std::string name;
        ar >> tcp >> udp >> dns >> name;
        if (HasCommandBreaker(name.c_str()))
            return E_FAIL;
        Locked([&] {
            m_nTCPIdleTime = tcp;
            m_nUDPIdleTime = udp;
            m_nDNSTimeout = dns;
            m_strFirewallName = name;
            return S_OK;
        });
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnRestoreFromArchive(ar);
}

HRESULT CFirewallService::MoveToRoot(CRouterData* root)
{
    HRESULT hr = CService::MoveToRoot(root);
    // Each step runs only if the one before it succeeded, and hr keeps the first failure. Parts
    // that were moved before a failure stay on the new root. The node references are looked up
    // again there, so the nodes must be on the new root before this call.
    if (FAILED(hr) || FAILED(hr = MoveListToRoot(&m_cs, m_protocols, root)) ||
        FAILED(hr = MoveNodeRefs(&m_cs, m_insideNodes, root)))
        return hr;
    return MoveNodeRefs(&m_cs, m_outsideNodes, root);
}
