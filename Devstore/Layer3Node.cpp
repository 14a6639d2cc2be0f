/*
 * Holds the type and parent of a protocol node and creates the class that fits a type.
 * InstantiateLayer3Node picks the class and sets the type; after that, the restore and read
 * methods accept only a record of that same type. Fields are read and written inside Locked, and
 * change messages go out after it returns. Copying, comparing, saving and loading handle the type
 * here first and then hand over to CUniqueListMember for the identity.
 */
#include "Devstore/Layer3Node.h"

#include "Devstore/AppleTalkNode.h"
#include "Devstore/DataMessages.h"
#include "Devstore/IPNode.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"

#include <cstring>
#include <new>

namespace {

// Pairs a type with the text that opens its section name; the table is searched in both
// directions, by HeadingOf and by the static GetType.
struct HeadingEntry {
    LAYER_3_TYPE type;
    const char* heading;
};

constexpr HeadingEntry kHeadings[] = {
    {LAYER_3_IP, "IP Node"},
    {LAYER_3_IPX, "LAYER_3_IPX"},
    {LAYER_3_APPLETALK, "LAYER_3_APPLETALK"},
    {LAYER_3_NETBIOS, "LAYER_3_NETBIOS"},
};

// The IPX node belongs to the services; until it is linked in, its type makes a plain node.
CLayer3Node* (*g_ipxFactory)(CRouterData**) = nullptr;

}  // namespace

// Registering null brings back the plain node for the IPX type.
void SetIPXNodeFactory(CLayer3Node* (*factory)(CRouterData**)) { g_ipxFactory = factory; }

CLayer3Node::CLayer3Node(CRouterData** root) : CUniqueListMember(root) {}

CLayer3Node::CLayer3Node(CLayer3Node& source) : CUniqueListMember(source)
{
    // Named with its class so that exactly this assignment runs: the derived part of the object
    // does not exist yet.
    CLayer3Node::operator=(source);
}

CLayer3Node::~CLayer3Node() = default;

const char* CLayer3Node::HeadingOf(LAYER_3_TYPE type)
{
    for (const auto& e : kHeadings)
        if (e.type == type)
            return e.heading;
    return nullptr;
}

// Exceptions from allocation or a constructor do not leave this method; they become E_FAIL with
// *out still null.
HRESULT CLayer3Node::InstantiateLayer3Node(CRouterData** root, LAYER_3_TYPE type, CLayer3Node** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    CLayer3Node* node = nullptr;
    try {
        switch (type) {
        case LAYER_3_IP:
            node = new CIPNode(root);
            break;
        case LAYER_3_IPX:
            node = g_ipxFactory ? g_ipxFactory(root) : new CLayer3Node(root);
            break;
        case LAYER_3_APPLETALK:
            node = new CAppleTalkNode(root);
            break;
        case LAYER_3_NETBIOS:
            node = new CLayer3Node(root);
            break;
        default:
            return E_FAIL;
        }
    } catch (...) {
        return E_FAIL;
    }
    if (node == nullptr)
        return E_FAIL;
    *out = node;
    // A plain CLayer3Node can stand for NetBIOS or for IPX without a factory, so only the type set
    // here tells the two apart.
    return node->SetType(type);
}

HRESULT CLayer3Node::GetType(const char* heading, LAYER_3_TYPE* type)
{
    if (heading == nullptr || type == nullptr)
        return E_POINTER;
    // Only the length of the heading is compared, so a section name may go on after it: "IP Node
    // 3" matches "IP Node" by its first 7 characters.
    for (const auto& e : kHeadings)
        if (std::strncmp(heading, e.heading, std::strlen(e.heading)) == 0)
            *type = e.type;
    return S_OK;
}

HRESULT CLayer3Node::GetType(LAYER_3_TYPE* type)
{
    if (type == nullptr)
        return E_POINTER;
    return Locked([&] {
        *type = m_type;
        return S_OK;
    });
}

HRESULT CLayer3Node::SetType(LAYER_3_TYPE type)
{
    // Noted inside the lock and used after it, so the message is sent without holding the lock,
    // and setting the same type again sends none.
    bool changed = false;
    HRESULT hr = Locked([&] {
        changed = m_type != type;
        m_type = type;
        return S_OK;
    });
    if (SUCCEEDED(hr) && changed)
        SendChangedMessage(MT_DATA_LAYER3_NODE_TYPE_CHANGED);
    return hr;
}

HRESULT CLayer3Node::GetParent(CLayer2Node** parent)
{
    if (parent == nullptr)
        return E_POINTER;
    return Locked([&] {
        *parent = m_pParent;
        return S_OK;
    });
}

HRESULT CLayer3Node::SetParent(CLayer2Node** parent)
{
    if (parent == nullptr || *parent == nullptr)
        return E_POINTER;
    // The parents are compared after leaving this node's lock: a parent's lock comes first.
    CLayer2Node* current = nullptr;
    HRESULT hr = GetParent(&current);
    if (FAILED(hr))
        return hr;
    // The same object, or one that compares equal, counts as no change: nothing is stored and no
    // message is sent.
    if (current != nullptr && (*parent == current || **parent == *current))
        return S_OK;
    hr = Locked([&] {
        m_pParent = *parent;
        return S_OK;
    });
    if (SUCCEEDED(hr))
        SendChangedMessage(MT_DATA_LAYER3_NODE_PARENT_CHANGED);
    return hr;
}

HRESULT CLayer3Node::GetConfigHeading(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    LAYER_3_TYPE type = LAYER_3_UNKNOWN;
    HRESULT hr = GetType(&type);
    if (FAILED(hr))
        return hr;
    const char* heading = HeadingOf(type);
    if (heading == nullptr)
        return E_INVALIDARG;
    return devstore::CopyWhole(heading, buffer, size);
}

// The type is read under the source's lock and then written under this node's, one after the
// other, so this step cannot deadlock with an assignment the other way round.
CLayer3Node& CLayer3Node::operator=(CLayer3Node& source)
{
    if (&source == this)
        return *this;
    LAYER_3_TYPE type = LAYER_3_UNKNOWN;
    if (SUCCEEDED(source.GetType(&type)))
        SetType(type);
    CUniqueListMember::operator=(source);
    return *this;
}

// A type that cannot be read on either side makes the nodes unequal.
int CLayer3Node::operator==(CLayer3Node& other)
{
    if (!CUniqueListMember::operator==(other))
        return 0;
    LAYER_3_TYPE a = LAYER_3_UNKNOWN, b = LAYER_3_UNKNOWN;
    if (FAILED(GetType(&a)) || FAILED(other.GetType(&b)))
        return 0;
    return a == b ? 1 : 0;
}

long CLayer3Node::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // The type goes ahead of the identity record; OnRestoreFromArchive reads in the same
        // order, so the two must change together.
        ar << static_cast<int>(m_type);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CLayer3Node::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        int type = 0;
        ar >> type;
        // The class was chosen by the type written ahead of the record; another type here
        // would make callers treat this node as a class it is not.
        if (type != m_type)
            return E_FAIL;
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CLayer3Node::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        return devstore::WriteIniInt(file, section, "Type", m_type) ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CLayer3Node::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // The class was chosen by the section's heading; the type must agree with it.
        if (devstore::ReadIniInt(file, section, "Type", m_type) != m_type)
            return E_FAIL;
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::ReadConfigFile(file, section, type);
}
