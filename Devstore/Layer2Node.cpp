/*
 * Implements a layer-2 connection node that holds its settings and owns the list of layer-3 nodes
 * running over it. InstantiateLayer2Node picks the class for a type, and AddLayer3Node then fills
 * the list. Fields are read and written through Locked; setters compare under the lock and send
 * their change message after it. Parent and backup interfaces are kept as numeric identities, with
 * 0 for none, and looked up through the root on request. Assignment and comparison go through the
 * getters and setters, while the archive and configuration readers check their input and store
 * straight into the fields.
 */
#include "Devstore/Layer2Node.h"

#include "Devstore/DataMessages.h"
#include "Devstore/EthernetNode.h"
#include "Devstore/FrameRelayNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer3Node.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/PPPNode.h"
#include "Devstore/RootMoveOps.h"
#include "Devstore/routerdata.h"
#include "Localsys/IniFile.h"

#include <cstring>

namespace {

// Ties a type to the text that begins its configuration section name, so both directions of the
// mapping use one table.
struct HeadingEntry {
    LAYER_2_TYPE type;
    const char* heading;
};

// GetType compares by prefix, so no heading may be the beginning of another. LAYER_2_UNKNOWN has
// no entry, which makes HeadingOf answer null for it.
constexpr HeadingEntry kHeadings[] = {
    {LAYER_2_PPP, "LAYER_2_PPP"},
    {LAYER_2_HDLC, "LAYER_2_HDLC"},
    {LAYER_2_FRAME_RELAY, "LAYER_2_FRAME_RELAY"},
    {LAYER_2_ETHERNET, "LAYER_2_ETHERNET"},
};

// Longest destination name a configuration file reads back.
constexpr size_t kMaxName = 127;

}  // namespace

// The type stays LAYER_2_UNKNOWN here; InstantiateLayer2Node sets it once the object exists.
CLayer2Node::CLayer2Node(CRouterData** root) : CUniqueListMember(root) {}

CLayer2Node::CLayer2Node(CLayer2Node& source) : CUniqueListMember(source)
{
    // The list is still empty at this point, so the release step inside the assignment finds
    // nothing to delete. The source is non-const because its getters are non-const.
    CLayer2Node::operator=(source);
}

CLayer2Node::~CLayer2Node()
{
    // The list holds raw pointers, so destroying the vector alone would leave the nodes allocated.
    ReleaseAllLayer3Nodes();
}

const char* CLayer2Node::HeadingOf(LAYER_2_TYPE type)
{
    for (const auto& e : kHeadings)
        if (e.type == type)
            return e.heading;
    return nullptr;
}

// Creates the object whose class belongs to the type and hands it to the caller, who owns it.
// *node is nulled first, so an unknown type or a throwing constructor leaves null behind.
HRESULT CLayer2Node::InstantiateLayer2Node(CRouterData** root, LAYER_2_TYPE type, CLayer2Node** node)
{
    if (node == nullptr)
        return E_POINTER;
    *node = nullptr;
    CLayer2Node* made = nullptr;
    // A failed allocation or a throwing constructor becomes E_FAIL, so no exception leaves through
    // this HRESULT interface.
    try {
        switch (type) {
        case LAYER_2_PPP:
            made = new CPPPNode(root);
            break;
        // HDLC has no class of its own; the base class stands for it, and TypeFitsClass relies on
        // the same pairing.
        case LAYER_2_HDLC:
            made = new CLayer2Node(root);
            break;
        case LAYER_2_FRAME_RELAY:
            made = new CFrameRelayNode(root);
            break;
        case LAYER_2_ETHERNET:
            made = new CEthernetNode(root);
            break;
        default:
            return E_FAIL;
        }
    } catch (...) {
        return E_FAIL;
    }
    *node = made;
    // The constructors receive only the root, so the type is stored here. *node is already set by
    // then, so the caller holds the object whatever this returns.
    return made->SetType(type);
}

// Compares only as many characters as the heading has, so a section name may carry more text after
// it: "LAYER_2_PPP(0)X" matches on its first 11 characters. The result is S_OK even without a
// match, so a caller that must notice one presets *type to LAYER_2_UNKNOWN.
HRESULT CLayer2Node::GetType(const char* heading, LAYER_2_TYPE* type)
{
    if (heading == nullptr || type == nullptr)
        return E_POINTER;
    for (const auto& e : kHeadings)
        if (std::strncmp(heading, e.heading, std::strlen(e.heading)) == 0)
            *type = e.type;
    return S_OK;
}

HRESULT CLayer2Node::GetConfigHeading(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    LAYER_2_TYPE type = LAYER_2_UNKNOWN;
    HRESULT hr = GetType(&type);
    if (FAILED(hr))
        return hr;
    const char* heading = HeadingOf(type);
    // A node whose type was never set ends here, since LAYER_2_UNKNOWN has no heading.
    if (heading == nullptr)
        return E_INVALIDARG;
    return devstore::CopyWhole(heading, buffer, size);
}

// Derives the one type that the object's real class may carry and compares it with the candidate.
// A CPPPNode accepts only LAYER_2_PPP, and an object of none of the three derived classes accepts
// only LAYER_2_HDLC. LAYER_2_UNKNOWN fits no class. A new derived class needs a branch here as
// well as a case in InstantiateLayer2Node.
bool CLayer2Node::TypeFitsClass(int type)
{
    LAYER_2_TYPE cls = LAYER_2_HDLC;
    if (dynamic_cast<CPPPNode*>(this) != nullptr)
        cls = LAYER_2_PPP;
    else if (dynamic_cast<CFrameRelayNode*>(this) != nullptr)
        cls = LAYER_2_FRAME_RELAY;
    else if (dynamic_cast<CEthernetNode*>(this) != nullptr)
        cls = LAYER_2_ETHERNET;
    return type == cls;
}

// Takes the field by reference so that its value is read inside the lock; passed by value, it
// would be read by the caller before the lock is taken.
HRESULT CLayer2Node::GetIntField(const int& field, int* value)
{
    if (value == nullptr)
        return E_POINTER;
    return Locked([&] {
        *value = field;
        return S_OK;
    });
}

HRESULT CLayer2Node::GetType(LAYER_2_TYPE* type)
{
    if (type == nullptr)
        return E_POINTER;
    return Locked([&] {
        *type = m_type;
        return S_OK;
    });
}

// The caller passes a type that fits the object's class; TypeFitsClass is applied only to types
// read from a file or an archive.
HRESULT CLayer2Node::SetType(LAYER_2_TYPE type)
{
    return SetField(m_type, type, MT_DATA_LAYER2_NODE_TYPE_CHANGED);
}

HRESULT CLayer2Node::GetDestinationName(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] { return devstore::CopyCut(m_strDestinationName, buffer, size); });
}

HRESULT CLayer2Node::SetDestinationName(const char* name)
{
    if (name == nullptr)
        return E_POINTER;
    // The length limit matches what ReadConfigFile reads back: 127 characters pass, 128 are
    // refused. An empty name is refused here although a new node starts with one, so this setter
    // cannot clear a name.
    if (*name == '\0' || devstore::HasCommandBreaker(name) || std::strlen(name) > kMaxName)
        return E_INVALIDARG;
    bool changed = false;
    // Does by hand what SetField does, because the field is a std::string and the new value a C
    // string, while SetField wants one type for both.
    HRESULT hr = Locked([&] {
        changed = m_strDestinationName != name;
        m_strDestinationName = name;
        return S_OK;
    });
    // Sent after the lock is released, so whoever handles the message does not run while this node
    // is locked. Storing an equal name sends nothing.
    if (SUCCEEDED(hr) && changed)
        SendChangedMessage(MT_DATA_LAYER2_NODE_DESTINATION_NAME_CHANGED);
    return hr;
}

HRESULT CLayer2Node::GetBackupInterfaceID(long* id)
{
    if (id == nullptr)
        return E_POINTER;
    return Locked([&] {
        *id = m_lBackupInterfaceID;
        return S_OK;
    });
}

// Reads the identity under the lock, then asks the root for the interface with the lock released.
// A missing root or an unknown identity counts as "no backup" and not as an error, so callers test
// the pointer or S_FALSE.
HRESULT CLayer2Node::GetBackupInterface(CInterface** itf)
{
    if (itf == nullptr)
        return E_POINTER;
    *itf = nullptr;
    long id = 0;
    HRESULT hr = GetBackupInterfaceID(&id);
    if (FAILED(hr))
        return hr;
    // 0 is the stored value for no backup interface, so no lookup is needed.
    if (id == 0)
        return S_FALSE;
    CRouterData* root = nullptr;
    if (FAILED(GetRouterDataPtr(&root)) || root == nullptr)
        return S_FALSE;
    CInterface* found = nullptr;
    hr = root->GetInterfaceByID(id, &found);
    if (FAILED(hr) || found == nullptr)
        return S_FALSE;
    *itf = found;
    return hr;
}

// Keeps the interface's identity and not its pointer, so the link is resolved again at each
// GetBackupInterface and no ownership is taken.
HRESULT CLayer2Node::SetBackupInterface(CInterface* itf)
{
    long id = 0;
    if (itf != nullptr) {
        // Asked before SetIDField takes this node's lock. If it fails, the stored backup stays as
        // it was.
        HRESULT hr = itf->GetUniqueID(&id);
        if (FAILED(hr))
            return hr;
    }
    return SetIDField(m_lBackupInterfaceID, id, MT_DATA_LAYER2_NODE_BACKUP_INTERFACE_CHANGED);
}

HRESULT CLayer2Node::GetDelayBackupUp(int* value) { return GetIntField(m_nDelayBackupUp, value); }
HRESULT CLayer2Node::SetDelayBackupUp(int value)
{
    return SetIntField(m_nDelayBackupUp, value, MT_DATA_LAYER2_NODE_DELAY_BACKUP_UP_CHANGED);
}
HRESULT CLayer2Node::GetDelayBackupDown(int* value) { return GetIntField(m_nDelayBackupDown, value); }
HRESULT CLayer2Node::SetDelayBackupDown(int value)
{
    return SetIntField(m_nDelayBackupDown, value, MT_DATA_LAYER2_NODE_DELAY_BACKUP_DOWN_CHANGED);
}
HRESULT CLayer2Node::GetSubinterfaceNumber(int* value) { return GetIntField(m_nSubinterfaceNumber, value); }
HRESULT CLayer2Node::SetSubinterfaceNumber(int value)
{
    return SetIntField(m_nSubinterfaceNumber, value, MT_DATA_LAYER2_NODE_SUBINTERFACE_NUMBER_CHANGED);
}

HRESULT CLayer2Node::GetDestinationType(DEST_TYPE* type)
{
    if (type == nullptr)
        return E_POINTER;
    return Locked([&] {
        *type = m_destType;
        return S_OK;
    });
}

HRESULT CLayer2Node::SetDestinationType(DEST_TYPE type)
{
    return SetField(m_destType, type, MT_DATA_LAYER2_NODE_DESTINATION_TYPE_CHANGED);
}

HRESULT CLayer2Node::GetRCNType(RCN_TYPE* type)
{
    if (type == nullptr)
        return E_POINTER;
    return Locked([&] {
        *type = m_rcnType;
        return S_OK;
    });
}

HRESULT CLayer2Node::SetRCNType(RCN_TYPE type)
{
    return SetField(m_rcnType, type, MT_DATA_LAYER2_NODE_RCN_TYPE_CHANGED);
}

HRESULT CLayer2Node::GetNodeNumber(int* value) { return GetIntField(m_nNodeNumber, value); }
HRESULT CLayer2Node::SetNodeNumber(int value)
{
    return SetIntField(m_nNodeNumber, value, MT_DATA_LAYER2_NODE_NODE_NUMBER_CHANGED);
}

HRESULT CLayer2Node::GetParentID(long* id)
{
    if (id == nullptr)
        return E_POINTER;
    return Locked([&] {
        *id = m_lParentID;
        return S_OK;
    });
}

// Resolves like GetBackupInterface but answers S_OK with null where that method answers S_FALSE,
// so a caller must test *itf and not the result code.
HRESULT CLayer2Node::GetParent(CInterface** itf)
{
    if (itf == nullptr)
        return E_POINTER;
    *itf = nullptr;
    long id = 0;
    HRESULT hr = GetParentID(&id);
    if (FAILED(hr))
        return hr;
    CRouterData* root = nullptr;
    if (id == 0 || FAILED(GetRouterDataPtr(&root)) || root == nullptr)
        return S_OK;
    CInterface* found = nullptr;
    if (SUCCEEDED(root->GetInterfaceByID(id, &found)))
        *itf = found;
    return S_OK;
}

// A null interface is refused here; clearing the link is left to DetachParent.
HRESULT CLayer2Node::SetParent(CInterface** itf)
{
    if (itf == nullptr || *itf == nullptr)
        return E_POINTER;
    long id = 0;
    HRESULT hr = (*itf)->GetUniqueID(&id);
    if (FAILED(hr))
        return hr;
    return SetIDField(m_lParentID, id, MT_DATA_LAYER2_NODE_PARENT_CHANGED);
}

HRESULT CLayer2Node::DetachParent()
{
    // 0 is the value that GetParent treats as no parent. A node that is already detached sends no
    // message, because SetField sees no change.
    return SetIDField(m_lParentID, 0, MT_DATA_LAYER2_NODE_PARENT_CHANGED);
}

HRESULT CLayer2Node::GetLayer2Valid(int* value) { return GetIntField(m_bLayer2Valid, value); }
HRESULT CLayer2Node::SetLayer2Valid(int value)
{
    return SetIntField(m_bLayer2Valid, value, MT_DATA_LAYER2_NODE_LAYER2_VALID_CHANGED);
}
HRESULT CLayer2Node::GetSkipTest(int* value) { return GetIntField(m_bSkipTest, value); }
HRESULT CLayer2Node::SetSkipTest(int value)
{
    return SetIntField(m_bSkipTest, value, MT_DATA_LAYER2_NODE_SKIP_TEST_CHANGED);
}
HRESULT CLayer2Node::GetDunnoEncaps(int* value) { return GetIntField(m_bDunnoEncaps, value); }
// Message 0 stands for no notification, so listeners do not learn of this change.
HRESULT CLayer2Node::SetDunnoEncaps(int value) { return SetIntField(m_bDunnoEncaps, value, 0); }

// ---- layer-3 list ----

HRESULT CLayer2Node::GetNumberOfLayer3Nodes(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    return Locked([&] {
        *count = static_cast<int>(m_layer3Nodes.size());
        return S_OK;
    });
}

// Creates a layer-3 node under the same root, links it to this node and appends it. The list owns
// the result; *node is a borrowed pointer that lasts until the node is released. *node is written
// only on success.
HRESULT CLayer2Node::AddLayer3Node(LAYER_3_TYPE type, CLayer3Node** node)
{
    if (node == nullptr)
        return E_POINTER;
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    CLayer3Node* made = nullptr;
    if (FAILED(CLayer3Node::InstantiateLayer3Node(&root, type, &made)) || made == nullptr)
        return E_FAIL;
    // SetParent takes the address of a pointer, and this cannot have its address taken, hence the
    // local. The parent is set before the node enters the list, so nobody finds it there unlinked.
    CLayer2Node* self = this;
    made->SetParent(&self);
    HRESULT hr = Locked([&] {
        m_layer3Nodes.push_back(made);
        return S_OK;
    });
    // The node did not reach the list, so nothing else owns it and it must be deleted here.
    if (FAILED(hr)) {
        delete made;
        return hr;
    }
    *node = made;
    return S_OK;
}

// Because a bad index still answers S_OK, the callers in this class set their pointer to null
// first and test it afterwards.
HRESULT CLayer2Node::GetLayer3Node(int index, CLayer3Node** node)
{
    if (node == nullptr)
        return E_POINTER;
    return Locked([&] {
        if (index >= 0 && index < static_cast<int>(m_layer3Nodes.size()))
            *node = m_layer3Nodes[static_cast<size_t>(index)];
        return S_OK;
    });
}

// Copies the list under the lock and queries the copy, so each node's GetType runs without this
// node's lock. With several nodes of one type, the earliest in the list wins.
HRESULT CLayer2Node::GetLayer3Node(CLayer3Node** node, LAYER_3_TYPE type)
{
    if (node == nullptr)
        return E_POINTER;
    std::vector<CLayer3Node*> nodes;
    GetField(m_layer3Nodes, &nodes);
    for (CLayer3Node* n : nodes) {
        LAYER_3_TYPE t = LAYER_3_UNKNOWN;
        if (SUCCEEDED(n->GetType(&t)) && t == type) {
            *node = n;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT CLayer2Node::GetLayer3NodeByID(long id, CLayer3Node** node)
{
    // The nodes' own locks are taken outside this object's.
    std::vector<CLayer3Node*> nodes;
    GetField(m_layer3Nodes, &nodes);
    return devstore::ItemByID(nodes, id, node);
}

// Removes and deletes the node at the index. Later nodes move down by one: after releasing index 1
// of three, the former index 2 is found at 1, so a loop that releases by rising index would skip
// nodes.
HRESULT CLayer2Node::ReleaseLayer3Node(int index)
{
    CLayer3Node* gone = nullptr;
    HRESULT hr = Locked([&] {
        if (index < 0 || index >= static_cast<int>(m_layer3Nodes.size()))
            return E_FAIL;
        gone = m_layer3Nodes[static_cast<size_t>(index)];
        m_layer3Nodes.erase(m_layer3Nodes.begin() + index);
        return S_OK;
    });
    // The destructor runs outside the lock. For an index out of range gone is still null, and
    // deleting null does nothing.
    delete gone;
    return hr;
}

// Matches with the node comparison and not by address, so *node may be a separate object equal to
// a listed one; the listed one is deleted. The caller's pointer is not changed.
HRESULT CLayer2Node::ReleaseLayer3Node(CLayer3Node** node)
{
    if (node == nullptr || *node == nullptr)
        return E_POINTER;
    CLayer3Node* target = *node;
    CLayer3Node* gone = nullptr;
    HRESULT hr = Locked([&] {
        for (size_t i = 0; i < m_layer3Nodes.size(); ++i) {
            if (*m_layer3Nodes[i] == *target) {
                gone = m_layer3Nodes[i];
                m_layer3Nodes.erase(m_layer3Nodes.begin() + static_cast<long>(i));
                // The erase shifts the list, so the search stops at once and at most one node is
                // removed.
                break;
            }
        }
        return S_OK;
    });
    delete gone;
    return hr;
}

HRESULT CLayer2Node::ReleaseAllLayer3Nodes()
{
    std::vector<CLayer3Node*> nodes;
    HRESULT hr = Locked([&] {
        // Swapping empties the list in one step under the lock; the nodes are then deleted without
        // it, when nobody can reach them through the list any more.
        nodes.swap(m_layer3Nodes);
        return S_OK;
    });
    for (CLayer3Node* n : nodes)
        delete n;
    return hr;
}

// ---- copy and comparison ----

CLayer2Node& CLayer2Node::operator=(CLayer2Node& source)
{
    // Without this test, assigning a node to itself would delete its own layer-3 nodes before they
    // could be copied.
    if (&source == this)
        return *this;
    LAYER_2_TYPE type = LAYER_2_UNKNOWN;
    if (SUCCEEDED(source.GetType(&type)))
        SetType(type);
    // The old nodes go first, so the list afterwards holds only copies, in the source's order.
    ReleaseAllLayer3Nodes();
    int count = 0;
    source.GetNumberOfLayer3Nodes(&count);
    for (int i = 0; i < count; ++i) {
        CLayer3Node* from = nullptr;
        source.GetLayer3Node(i, &from);
        LAYER_3_TYPE t3 = LAYER_3_UNKNOWN;
        // A node that cannot be fetched or give its type is left out and the copying goes on; an
        // assignment has no result code to report it.
        if (from == nullptr || FAILED(from->GetType(&t3)))
            continue;
        CLayer3Node* to = nullptr;
        // AddLayer3Node makes a new object of the same type with this node as its parent; the
        // assignment then fills in the values. The two lists never share a node.
        if (SUCCEEDED(AddLayer3Node(t3, &to)) && to != nullptr)
            *to = *from;
    }
    char name[64] = {};
    if (SUCCEEDED(source.GetDestinationName(name, sizeof name)))
        SetDestinationName(name);
    DEST_TYPE dest = DEST_NONE;
    if (SUCCEEDED(source.GetDestinationType(&dest)))
        SetDestinationType(dest);
    RCN_TYPE rcn = RCN_UNKNOWN;
    if (SUCCEEDED(source.GetRCNType(&rcn)))
        SetRCNType(rcn);
    long backup = 0;
    // The identity is copied as a number, without looking up the interface, so the copy does not
    // depend on the backup being present under the root.
    if (SUCCEEDED(source.GetBackupInterfaceID(&backup)))
        SetIDField(m_lBackupInterfaceID, backup, MT_DATA_LAYER2_NODE_BACKUP_INTERFACE_CHANGED);
    // Reused for the five integer values; each is stored only if its own getter succeeded, so a
    // failed read never carries over the previous value.
    int v = 0;
    if (SUCCEEDED(source.GetDelayBackupUp(&v)))
        SetDelayBackupUp(v);
    if (SUCCEEDED(source.GetDelayBackupDown(&v)))
        SetDelayBackupDown(v);
    if (SUCCEEDED(source.GetSubinterfaceNumber(&v)))
        SetSubinterfaceNumber(v);
    if (SUCCEEDED(source.GetNodeNumber(&v)))
        SetNodeNumber(v);
    if (SUCCEEDED(source.GetDunnoEncaps(&v)))
        SetDunnoEncaps(v);
    CUniqueListMember::operator=(source);
    return *this;
}

// Stops at the first difference, and a getter that fails also counts as a difference. The values
// compared follow those that the assignment copies, so a field added to one belongs in the other
// too.
int CLayer2Node::operator==(CLayer2Node& other)
{
    if (&other == this)
        return 1;
    if (!CUniqueListMember::operator==(other))
        return 0;
    LAYER_2_TYPE t1 = LAYER_2_UNKNOWN, t2 = LAYER_2_UNKNOWN;
    if (FAILED(GetType(&t1)) || FAILED(other.GetType(&t2)) || t1 != t2)
        return 0;
    int c1 = 0, c2 = 0;
    if (FAILED(GetNumberOfLayer3Nodes(&c1)) || FAILED(other.GetNumberOfLayer3Nodes(&c2)) || c1 != c2)
        return 0;
    // Looks for an equal node of this object for each of the other's, so order does not matter:
    // lists A, B and B, A compare as equal. The counts were already found equal above.
    for (int i = 0; i < c2; ++i) {
        CLayer3Node* theirs = nullptr;
        other.GetLayer3Node(i, &theirs);
        if (theirs == nullptr)
            return 0;
        bool found = false;
        for (int j = 0; j < c1 && !found; ++j) {
            CLayer3Node* mine = nullptr;
            GetLayer3Node(j, &mine);
            found = mine != nullptr && *theirs == *mine;
        }
        if (!found)
            return 0;
    }
    char n1[64] = {}, n2[64] = {};
    if (FAILED(GetDestinationName(n1, sizeof n1)) || FAILED(other.GetDestinationName(n2, sizeof n2)) ||
        std::strcmp(n1, n2) != 0)
        return 0;
    DEST_TYPE d1 = DEST_NONE, d2 = DEST_NONE;
    RCN_TYPE r1 = RCN_UNKNOWN, r2 = RCN_UNKNOWN;
    long b1 = 0, b2 = 0;
    if (FAILED(GetDestinationType(&d1)) || FAILED(other.GetDestinationType(&d2)) || d1 != d2 ||
        FAILED(GetRCNType(&r1)) || FAILED(other.GetRCNType(&r2)) || r1 != r2 ||
        FAILED(GetBackupInterfaceID(&b1)) || FAILED(other.GetBackupInterfaceID(&b2)) || b1 != b2)
        return 0;
    using Getter = HRESULT (CLayer2Node::*)(int*);
    // These getters share one signature, so a single loop compares them on both objects. Skip test
    // and layer-2 valid are absent because the assignment does not copy them.
    for (Getter g : {&CLayer2Node::GetDelayBackupUp, &CLayer2Node::GetDelayBackupDown,
                     &CLayer2Node::GetSubinterfaceNumber, &CLayer2Node::GetNodeNumber,
                     &CLayer2Node::GetDunnoEncaps}) {
        int x = 0, y = 0;
        if (FAILED((this->*g)(&x)) || FAILED((other.*g)(&y)) || x != y)
            return 0;
    }
    return 1;
}

// ---- archive ----

long CLayer2Node::OnSaveToArchive(CArchiver& ar)
{
    // Stream operations may throw; that becomes E_FAIL, and what was already written stays in the
    // archive.
    try {
        std::vector<CLayer3Node*> nodes;
        // The nodes are written from a copy of the list, so their own code runs outside this
        // node's lock.
        GetField(m_layer3Nodes, &nodes);
        // The count and, before each node, its type go first, because the reader must create an
        // object of the right class before it can restore the contents.
        ar << static_cast<int>(nodes.size());
        for (CLayer3Node* n : nodes) {
            LAYER_3_TYPE t = LAYER_3_UNKNOWN;
            n->GetType(&t);
            ar << static_cast<int>(t);
            ar << static_cast<CArchiveObject&>(*n);
        }
        HRESULT hr = Locked([&] {
            // OnRestoreFromArchive extracts these thirteen values in exactly this order. The
            // archive carries no field names here, so a change in order, number or type must be
            // made in both methods.
            ar << static_cast<int>(m_type) << m_strDestinationName << m_nDelayBackupUp
               << m_nDelayBackupDown << m_nSubinterfaceNumber << static_cast<int>(m_destType)
               << static_cast<int>(m_rcnType) << m_nNodeNumber << m_bSkipTest << m_bLayer2Valid
               << m_lBackupInterfaceID << m_lParentID << m_bDunnoEncaps;
            return S_OK;
        });
        if (FAILED(hr))
            return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
    // The base part comes last here and in the reader.
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CLayer2Node::OnRestoreFromArchive(CArchiver& ar)
{
    // Mirrors OnSaveToArchive: layer-3 nodes, own fields, then the base part. Nodes are appended
    // to those already in the list, and the ones added before a failure remain there.
    try {
        int count = 0;
        ar >> count;
        // A negative count cannot come from the writer and is refused; 0 simply skips the loop.
        if (count < 0)
            return E_FAIL;
        for (int i = 0; i < count; ++i) {
            int t = 0;
            ar >> t;
            CLayer3Node* node = nullptr;
            if (FAILED(AddLayer3Node(static_cast<LAYER_3_TYPE>(t), &node)) || node == nullptr)
                return E_FAIL;
            ar >> static_cast<CArchiveObject&>(*node);
        }
        HRESULT hr = Locked([&] {
            // The values are read into locals and checked before any field is touched, so refused
            // input leaves this node's own fields as they were. An empty name passes, since a node
            // without a destination is saved that way.
            int type = 0, dest = 0, rcn = 0;
            std::string name;
            int up = 0, down = 0, sub = 0, number = 0, skip = 0, valid = 0, dunno = 0;
            long backup = 0, parent = 0;
            ar >> type >> name >> up >> down >> sub >> dest >> rcn >> number >> skip >> valid >>
                backup >> parent >> dunno;
            // A destination outside the known ones is refused, as the nodes' file readers refuse it.
            if (!TypeFitsClass(type) || devstore::HasCommandBreaker(name.c_str()) || name.size() > kMaxName ||
                dest < DEST_NONE || dest > DEST_BACKUP_RCN)
                return E_FAIL;
            // Stored directly and not through the setters, so restoring sends no change messages
            // from these fields.
            m_type = static_cast<LAYER_2_TYPE>(type);
            m_strDestinationName = name;
            m_nDelayBackupUp = up;
            m_nDelayBackupDown = down;
            m_nSubinterfaceNumber = sub;
            m_destType = static_cast<DEST_TYPE>(dest);
            m_rcnType = static_cast<RCN_TYPE>(rcn);
            m_nNodeNumber = number;
            m_bSkipTest = skip;
            m_bLayer2Valid = valid;
            m_lBackupInterfaceID = backup;
            m_lParentID = parent;
            m_bDunnoEncaps = dunno;
            return S_OK;
        });
        if (FAILED(hr))
            return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

// ---- configuration file ----

long CLayer2Node::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        // The chain stops at the first write that fails, and keys written before it remain in the
        // file.
        HRESULT hr = Locked([&] {
            using namespace devstore;
            bool ok = WriteIniInt(file, section, "BackupID", static_cast<int>(m_lBackupInterfaceID)) &&
                      WriteIniInt(file, section, "ParentID", static_cast<int>(m_lParentID)) &&
                      WriteIniInt(file, section, "Type", m_type) &&
                      WriteIniString(file, section, "Destination Name", m_strDestinationName.c_str()) &&
                      WriteIniInt(file, section, "Delay Backup Down", m_nDelayBackupDown) &&
                      WriteIniInt(file, section, "Delay Backup Up", m_nDelayBackupUp) &&
                      WriteIniInt(file, section, "Sub Interface Number", m_nSubinterfaceNumber) &&
                      WriteIniInt(file, section, "Destination Type", m_destType) &&
                      WriteIniInt(file, section, "RCN Type", m_rcnType) &&
                      WriteIniInt(file, section, "Node Number", m_nNodeNumber) &&
                      WriteIniInt(file, section, "SkipTest", m_bSkipTest) &&
                      WriteIniInt(file, section, "Layer2Valid", m_bLayer2Valid) &&
                      WriteIniInt(file, section, "Dunno Encaps", m_bDunnoEncaps) &&
                      WriteIniInt(file, section, "Layer 3 Node List Count",
                                  static_cast<int>(m_layer3Nodes.size()));
            return ok ? S_OK : E_FAIL;
        });
        if (FAILED(hr))
            return E_FAIL;
        // The layer-3 nodes are saved after the lock is released, because each writes its own
        // section with its own code.
        int count = 0;
        GetNumberOfLayer3Nodes(&count);
        for (int i = 0; i < count; ++i) {
            CLayer3Node* node = nullptr;
            GetLayer3Node(i, &node);
            char heading[64] = {};
            if (node == nullptr || FAILED(node->GetConfigHeading(heading, sizeof heading)))
                return E_FAIL;
            // Builds a section name for the child that begins with its heading, so the reader can
            // tell the type from the name. For heading H, index 0 and section S the child section
            // is "H(0)S", listed in this section under the key "Layer 3 Node List Item(0)".
            std::string suffix = "(" + std::to_string(i) + ")";
            std::string child = std::string(heading) + suffix + section;
            std::string key = "Layer 3 Node List Item" + suffix;
            if (!devstore::WriteIniString(file, section, key.c_str(), child.c_str()) ||
                FAILED(node->SaveConfigFile(file, child.c_str())))
                return E_FAIL;
        }
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CLayer2Node::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        int count = 0;
        HRESULT hr = Locked([&] {
            using namespace devstore;
            // Here and below the current field value is the default, so a key missing from the
            // section leaves the field as it is. ParentID is the exception, as its key must exist.
            int nodeType = ReadIniInt(file, section, "Type", m_type);
            std::string name =
                ReadIniString(file, section, "Destination Name", m_strDestinationName, kMaxName);
            const int dest = ReadIniInt(file, section, "Destination Type", m_destType);
            // A type of another class or a name that would break a router command is refused, and
            // so is a node without its parent, which could not be written again, and a destination
            // outside the known ones, which the archive would refuse.
            if (!TypeFitsClass(nodeType) || HasCommandBreaker(name.c_str()) || !IniHasKey(file, section, "ParentID") ||
                dest < DEST_NONE || dest > DEST_BACKUP_RCN)
                return E_FAIL;
            // From here on the fields are written, the checks above having passed. A count that
            // cannot be read still fails the call, with these fields already stored.
            m_lBackupInterfaceID = ReadIniInt(file, section, "BackupID", static_cast<int>(m_lBackupInterfaceID));
            m_lParentID = ReadIniInt(file, section, "ParentID", static_cast<int>(m_lParentID));
            m_type = static_cast<LAYER_2_TYPE>(nodeType);
            m_strDestinationName = name;
            m_nDelayBackupDown = ReadIniInt(file, section, "Delay Backup Down", m_nDelayBackupDown);
            m_nDelayBackupUp = ReadIniInt(file, section, "Delay Backup Up", m_nDelayBackupUp);
            m_nSubinterfaceNumber = ReadIniInt(file, section, "Sub Interface Number", m_nSubinterfaceNumber);
            m_destType = static_cast<DEST_TYPE>(dest);
            m_rcnType = static_cast<RCN_TYPE>(ReadIniInt(file, section, "RCN Type", m_rcnType));
            m_nNodeNumber = ReadIniInt(file, section, "Node Number", m_nNodeNumber);
            m_bSkipTest = ReadIniInt(file, section, "SkipTest", m_bSkipTest);
            m_bLayer2Valid = ReadIniInt(file, section, "Layer2Valid", m_bLayer2Valid);
            m_bDunnoEncaps = ReadIniInt(file, section, "Dunno Encaps", m_bDunnoEncaps);
            // The count is carried out of the lambda, because the layer-3 nodes are added below
            // through AddLayer3Node, which takes the lock itself.
            return ReadIniCount(file, section, "Layer 3 Node List Count", &count) ? S_OK : E_FAIL;
        });
        if (FAILED(hr))
            return E_FAIL;
        // As the interface's nodes: each its own section, naming the interface's place.
        devstore::ListedSections listed;
        for (int i = 0; i < count; ++i) {
            // Must be spelled exactly as SaveConfigFile spells it, with indexes running from 0
            // without gaps.
            std::string key = "Layer 3 Node List Item(" + std::to_string(i) + ")";
            std::string child = devstore::ReadIniString(file, section, key.c_str(), "", 127);
            // Preset to unknown, since a name without a known heading is recognized by this value
            // staying unchanged. A missing list item gives an empty name.
            LAYER_3_TYPE t3 = LAYER_3_UNKNOWN;
            CLayer3Node::GetType(child.c_str(), &t3);
            CLayer3Node* node = nullptr;
            // The order matters: the section name is checked first, and only then is a node
            // created and its section read. A node whose own reading fails is already in the list
            // and stays there, owned by it.
            if (!listed.Add(child) || !devstore::SamePlace(child.c_str(), section) || t3 == LAYER_3_UNKNOWN ||
                FAILED(AddLayer3Node(t3, &node)) || node == nullptr ||
                FAILED(node->ReadConfigFile(file, child.c_str(), type)))
                return E_FAIL;
        }
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::ReadConfigFile(file, section, type);
}

// Moves this node first; if that fails, the layer-3 nodes are not touched. They are then moved
// from a copy of the list, outside this node's lock.
HRESULT CLayer2Node::MoveToRoot(CRouterData* root)
{
    HRESULT hr = CUniqueListMember::MoveToRoot(root);
    if (FAILED(hr))
        return hr;
    std::vector<CLayer3Node*> nodes;
    GetField(m_layer3Nodes, &nodes);
    return devstore::MoveEachToRoot(nodes, root);
}
