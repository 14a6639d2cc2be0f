/*
 * Models one router interface: its type, number, slot, flags, traffic counters and status, and the
 * layer-2 nodes it owns. A table indexed by type supplies headings, keywords and resource ids, and
 * a second mapping picks the class to instantiate. Nodes come in through AddLayer2Node or
 * PlugInLayer2Node, which set their parent, and leave through DetachAt or ReleaseAllLayer2Nodes.
 * Copying, archiving and the configuration file rebuild the node list from each node's type and
 * then fill the nodes in. Methods that question several nodes first copy the pointer list, so
 * those calls run outside this object's lock.
 */
#include "Devstore/Interface.h"

#include "Devstore/AsyncInterface.h"
#include "Devstore/BRIInterface.h"
#include "Devstore/CSUDSUInterface.h"
#include "Devstore/CableInterface.h"
#include "Devstore/DataMessages.h"
#include "Devstore/E1Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Layer3Node.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/RootMoveOps.h"
#include "Devstore/T1Interface.h"
#include "Devstore/routerdata.h"
#include "Localsys/IniFile.h"
#include "Platform/Clock.h"
#include "Platform/Resource.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// One row per interface type. Fields that a type lacks hold null, an empty string or 0, and the
// readers below turn a null heading or a zero id into an error code.
struct TypeEntry {
    INTERFACE_TYPE type;
    const char* heading;  // null: none
    const char* keyword;
    UINT nameId;          // display name; 0: none
    UINT formatId;        // name format; 0: none
};

// The rows must stay in the order of the INTERFACE_TYPE values, without gaps, because EntryOf uses
// the type as an index. A row out of place would silently give one type the heading and texts of
// another.
constexpr TypeEntry kTypes[] = {
    {INTERFACE_NONE, nullptr, "", 0, 0},
    {INTERFACE_UNKNOWN, nullptr, "", 2807, 2808},
    {INTERFACE_CSUDSU, "CSU DSU interface", "serial ", 2800, 2809},
    {INTERFACE_ETHERNET, "Ethernet interface", "ethernet ", 2801, 2801},
    {INTERFACE_GROUP_ASYNC, "Group interface", "group-async ", 2802, 2810},
    {INTERFACE_CABLE, "Cable interface", "cable ", 2803, 2811},
    {INTERFACE_SERIAL, "Serial interface", "serial ", 2804, 2812},
    {INTERFACE_BRI, "BRI interface", "bri ", 2805, 2813},
    {INTERFACE_BRI_LEASED, "BRI Leased interface", "bri ", 2826, 2814},
    {INTERFACE_LOOPBACK, "LoopBack interface", "loopback ", 2806, 2806},
    {INTERFACE_E1, "E1 interface", "serial ", 2824, 2815},
    {INTERFACE_T1, "T1 interface", "serial ", 2825, 2816},
};

// Takes an int so that a raw number can be tested too. It is the bounds check for kTypes, so a new
// last type has to be entered here as well as in the table.
bool ValidType(int type) { return type >= INTERFACE_NONE && type <= INTERFACE_T1; }

// Does no checking of its own: the type must have passed ValidType, otherwise the index runs
// outside the table.
const TypeEntry& EntryOf(INTERFACE_TYPE type) { return kTypes[type - INTERFACE_NONE]; }

// The division drops the milliseconds, so readings at 5100 ms and 5900 ms both fall in second 5
// and have an elapsed time of 0 between them.
int64_t NowSeconds() { return platform::CurrentClock()->WallMs() / 1000; }

// Puts the number in for every "%d"; nothing else of the text is interpreted.
std::string PutNumber(const std::string& format, int number)
{
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        // The length test comes before the look at the next character, so a "%" at the end of the
        // text is copied as it is. With the number 3, "Port %d" becomes "Port 3" and "50%" stays
        // "50%".
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd') {
            out += std::to_string(number);
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// The room counts the terminator, so at most room - 1 characters come back. LoadString returns 0
// when the string is not found, which makes the result an empty string rather than an error.
std::string LoadText(HINSTANCE module, UINT id, int room)
{
    std::string buf(static_cast<size_t>(room), '\0');
    int n = LoadString(module, id, buf.data(), room);
    buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buf;
}

// Which class a type makes.
enum class Kind { None, Plain, CSUDSU, Async, Cable, BRI, E1, T1 };

// Several types share a class: Ethernet, serial and loopback are plain CInterface objects, and
// both BRI types use CBRIInterface. InstantiateInterface and TypeFitsClass both rely on this
// mapping, so a new type needs its case here to be creatable and readable from a file.
Kind KindOf(int type)
{
    switch (type) {
    case INTERFACE_CSUDSU:
        return Kind::CSUDSU;
    case INTERFACE_ETHERNET:
    case INTERFACE_SERIAL:
    case INTERFACE_LOOPBACK:
        return Kind::Plain;
    case INTERFACE_GROUP_ASYNC:
        return Kind::Async;
    case INTERFACE_CABLE:
        return Kind::Cable;
    case INTERFACE_BRI:
    case INTERFACE_BRI_LEASED:
        return Kind::BRI;
    case INTERFACE_E1:
        return Kind::E1;
    case INTERFACE_T1:
        return Kind::T1;
    default:
        return Kind::None;
    }
}

}  // namespace

CInterface::CInterface(CRouterData** root) : CUniqueListMember(root)
{
    // Equal marks mean an elapsed time of 0, which is the state SetInterfaceStatus expects when no
    // recovery is being timed.
    m_lastReading = m_windowStart = NowSeconds();
}

// Copies the counters, rates and bandwidth here because operator= leaves them out. The status and
// the reported status are not taken over, and the time marks start afresh, so the copy times its
// own recovery.
CInterface::CInterface(CInterface& source) : CUniqueListMember(source)
{
    // The assignment below replaces this 0 if the source's number can be read and is not negative,
    // since SetInterfaceNumber refuses negative values.
    m_nInterfaceNumber = 0;
    m_lastReading = m_windowStart = NowSeconds();
    // One lock on the source covers the whole group, so the counters and rates belong to the same
    // moment.
    source.Locked([&] {
        m_nPacketsIn = source.m_nPacketsIn;
        m_nPacketsOut = source.m_nPacketsOut;
        m_nBytesIn = source.m_nBytesIn;
        m_nBytesOut = source.m_nBytesOut;
        m_nPacketsPerSecIn = source.m_nPacketsPerSecIn;
        m_nPacketsPerSecOut = source.m_nPacketsPerSecOut;
        m_uBandWidth = source.m_uBandWidth;
        m_uBytesPerSecIn = source.m_uBytesPerSecIn;
        m_uBytesPerSecOut = source.m_uBytesPerSecOut;
        return S_OK;
    });
    CInterface::operator=(source);
}

// The interface owns the nodes in its list, so pointers handed out by the getters end with it. A
// node that has to survive must be pulled out first.
CInterface::~CInterface()
{
    ReleaseAllLayer2Nodes();
}

// ---- static ----

const char* CInterface::HeadingOf(INTERFACE_TYPE type)
{
    return ValidType(type) ? EntryOf(type).heading : nullptr;
}

// On success the caller owns the new object. An invalid type is refused before *out is touched,
// while INTERFACE_NONE and INTERFACE_UNKNOWN pass the range check and end in E_FAIL with *out
// null.
HRESULT CInterface::InstantiateInterface(CRouterData** root, INTERFACE_TYPE type, CInterface** out)
{
    if (!ValidType(type))
        return E_INVALIDARG;
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    CInterface* made = nullptr;
    try {
        switch (KindOf(type)) {
        case Kind::Plain:
            made = new CInterface(root);
            break;
        case Kind::CSUDSU:
            made = new CCSUDSUInterface(root);
            break;
        case Kind::Async:
            made = new CAsyncInterface(root);
            break;
        case Kind::Cable:
            made = new CCableInterface(root);
            break;
        case Kind::BRI:
            made = new CBRIInterface(root);
            break;
        case Kind::E1:
            made = new CE1Interface(root);
            break;
        case Kind::T1:
            made = new CT1Interface(root);
            break;
        case Kind::None:
            return E_FAIL;
        }
    } catch (...) {
        return E_FAIL;
    }
    *out = made;
    // The constructor gets no type, and one class can serve several, so the type is set
    // afterwards. *out is already filled by then: if SetType fails, the caller still holds an
    // object to delete.
    return made->SetType(type);
}

// Compares only the heading's own length, so text may follow it: "Serial interface(2)" gives
// INTERFACE_SERIAL. No heading in the table begins another, so at most one row matches. Without a
// match the result is still S_OK and *type keeps its value, so the caller should preset it.
HRESULT CInterface::GetType(const char* heading, INTERFACE_TYPE* type)
{
    if (heading == nullptr || type == nullptr)
        return E_POINTER;
    for (const auto& e : kTypes)
        if (e.heading != nullptr && std::strncmp(heading, e.heading, std::strlen(e.heading)) == 0)
            *type = e.type;
    return S_OK;
}

HRESULT CInterface::get_NameFormat(INTERFACE_TYPE type, char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    if (!ValidType(type))
        return E_INVALIDARG;
    // Emptied before the id is looked up, so a caller with room for at least one character finds
    // an empty string when the type has no format.
    if (size > 0)
        buffer[0] = '\0';
    UINT id = EntryOf(type).formatId;
    if (id == 0)
        return E_UNEXPECTED;
    std::string text = LoadText(AfxGetResourceHandle(), id, 1024);
    return devstore::CopyCut(text, buffer, size);
}

// The keyword ends in a space so that a number can follow directly. INTERFACE_NONE and
// INTERFACE_UNKNOWN give an empty string with no error of their own.
HRESULT CInterface::GetQorvInterfaceTypeString(INTERFACE_TYPE type, char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    if (!ValidType(type))
        return E_INVALIDARG;
    return devstore::CopyCut(EntryOf(type).keyword, buffer, size);
}

// Builds the keyword, the number and, for a slot of 0 or more, a slash and the slot. A serial
// interface with number 0 and slot 1 gives "serial 0/1"; an Ethernet with number 0 and slot -1
// gives "ethernet 0".
HRESULT CInterface::GetQorvInterfaceString(CInterface* itf, char* buffer, unsigned long size)
{
    if (itf == nullptr || buffer == nullptr)
        return E_POINTER;
    INTERFACE_TYPE type = INTERFACE_UNKNOWN;
    HRESULT hr = itf->GetType(&type);
    if (FAILED(hr))
        return hr;
    char keyword[32] = {};
    hr = GetQorvInterfaceTypeString(type, keyword, sizeof keyword);
    if (FAILED(hr))
        return hr;
    int number = 0, slot = -1;
    if (FAILED(hr = itf->GetInterfaceNumber(&number)) || FAILED(hr = itf->GetSlotNumber(&slot)))
        return hr;
    std::string text = std::string(keyword) + std::to_string(number);
    if (slot >= 0)
        text += "/" + std::to_string(slot);
    return devstore::CopyWhole(text.c_str(), buffer, size);
}

// ---- values ----

HRESULT CInterface::GetType(INTERFACE_TYPE* type) { return GetField(m_type, type); }

// Checks the range only, not whether the object's class suits the type. TypeFitsClass makes that
// comparison when a type comes from a configuration file.
HRESULT CInterface::SetType(INTERFACE_TYPE type)
{
    if (!ValidType(type))
        return E_INVALIDARG;
    return SetField(m_type, type, MT_DATA_INTERFACE_TYPE_CHANGED);
}

// Generates a getter and a setter for a value that may not be negative. A refused value leaves the
// field alone and sends no message.
#define TRELLAN_SIGNED_VALUE(Name, field, message)                                                 \
    HRESULT CInterface::Get##Name(int* value) { return GetField(field, value); }                   \
    HRESULT CInterface::Set##Name(int value)                                                       \
    {                                                                                              \
        if (value < 0)                                                                             \
            return E_INVALIDARG;                                                                   \
        return SetField(field, value, message);                                                    \
    }
// The same pair for values without a lower bound: the flags, and the unsigned values for which a
// negative test would have no meaning.
#define TRELLAN_ANY_VALUE(Name, type, field, message)                                              \
    HRESULT CInterface::Get##Name(type* value) { return GetField(field, value); }                  \
    HRESULT CInterface::Set##Name(type value) { return SetField(field, value, message); }

// The per-second rates share their message with the matching totals, so a receiver cannot tell
// from the message alone which of the two changed.
TRELLAN_SIGNED_VALUE(InterfaceNumber, m_nInterfaceNumber, MT_DATA_INTERFACE_INTERFACE_NUMBER_CHANGED)
TRELLAN_SIGNED_VALUE(SlotNumber, m_nSlotNumber, MT_DATA_INTERFACE_SLOT_NUMBER_CHANGED)
TRELLAN_SIGNED_VALUE(PacketsIn, m_nPacketsIn, MT_DATA_INTERFACE_PACKETS_IN_CHANGED)
TRELLAN_SIGNED_VALUE(PacketsOut, m_nPacketsOut, MT_DATA_INTERFACE_PACKETS_OUT_CHANGED)
TRELLAN_SIGNED_VALUE(BytesIn, m_nBytesIn, MT_DATA_INTERFACE_BYTES_IN_CHANGED)
TRELLAN_SIGNED_VALUE(BytesOut, m_nBytesOut, MT_DATA_INTERFACE_BYTES_OUT_CHANGED)
TRELLAN_SIGNED_VALUE(PacketsPerSecIn, m_nPacketsPerSecIn, MT_DATA_INTERFACE_PACKETS_IN_CHANGED)
TRELLAN_SIGNED_VALUE(PacketsPerSecOut, m_nPacketsPerSecOut, MT_DATA_INTERFACE_PACKETS_OUT_CHANGED)
TRELLAN_ANY_VALUE(BandWidth, unsigned int, m_uBandWidth, MT_DATA_INTERFACE_BANDWIDTH_CHANGED)
TRELLAN_ANY_VALUE(BytesPerSecIn, unsigned int, m_uBytesPerSecIn, MT_DATA_INTERFACE_BYTES_IN_CHANGED)
TRELLAN_ANY_VALUE(BytesPerSecOut, unsigned int, m_uBytesPerSecOut, MT_DATA_INTERFACE_BYTES_OUT_CHANGED)
TRELLAN_ANY_VALUE(Shutdown, int, m_bShutdown, MT_DATA_INTERFACE_SHUTDOWN_CHANGED)
TRELLAN_ANY_VALUE(SkipTest, int, m_bSkipTest, MT_DATA_INTERFACE_SKIP_TEST_CHANGED)
TRELLAN_ANY_VALUE(KeepAlive, int, m_bKeepAlive, MT_DATA_INTERFACE_KEEP_ALIVE_CHANGED)
TRELLAN_ANY_VALUE(Protected, int, m_bProtected, MT_DATA_INTERFACE_PROTECTED_CHANGED)

#undef TRELLAN_SIGNED_VALUE
#undef TRELLAN_ANY_VALUE

// ---- status ----

HRESULT CInterface::GetInterfaceStatus(INTERFACE_STATUS* status) { return GetField(m_status, status); }
HRESULT CInterface::GetReportedStatus(INTERFACE_STATUS* status) { return GetField(m_reportedStatus, status); }

// A reported status of 0 stands for nothing reported yet. SetInterfaceStatus passes a reading on
// to the reported status at the next one, so this can still give 1 after the first reading.
HRESULT CInterface::GetFirstPoll(int* first)
{
    if (first == nullptr)
        return E_POINTER;
    return Locked([&] {
        *first = m_reportedStatus == 0 ? 1 : 0;
        return S_OK;
    });
}

// Keeps two values: m_status is the latest reading, and m_reportedStatus is a steadier one that
// returns from down to up only after up readings have spanned kRecoverySeconds. The window is the
// time from m_windowStart to m_lastReading.
HRESULT CInterface::SetInterfaceStatus(INTERFACE_STATUS status)
{
    bool reportedChanged = false;
    bool statusChanged = false;
    Locked([&] {
        const int64_t now = NowSeconds();
        // Measured between earlier readings, so the present one does not count yet. If the limit
        // were 30 seconds, a down reading at 0 and up readings at 10, 20, 30 and 40 would give 0,
        // 10, 20 and 30, and the reading at 40 would be the one that reports up.
        const int64_t elapsed = m_lastReading - m_windowStart;
        const bool down = status == INTERFACE_STATUS_DOWN || status == INTERFACE_STATUS_ADMIN_DOWN;
        if (status == INTERFACE_STATUS_UP && (m_reportedStatus == INTERFACE_STATUS_DOWN ||
                                              m_reportedStatus == INTERFACE_STATUS_ADMIN_DOWN)) {
            if (elapsed < kRecoverySeconds) {
                // Only the end of the window moves, so it grows with each further up reading.
                // Moving m_windowStart as well would hold the elapsed time at 0 and the interface
                // would never be reported up again.
                m_lastReading = now;
            } else {
                m_reportedStatus = INTERFACE_STATUS_UP;
                reportedChanged = true;
                m_lastReading = m_windowStart = now;
            }
        } else {
            // m_status still holds the previous reading here, so the reported status follows one
            // reading behind. A value of 0 means there is no earlier reading to carry over.
            if (m_status != 0)
                m_reportedStatus = m_status;
            // A drop from steady up does not wait for the next reading. The step above has just
            // carried the earlier up over, and the elapsed time is 0 because readings outside a
            // recovery set both marks together.
            if (elapsed == 0 && m_reportedStatus == INTERFACE_STATUS_UP && down) {
                m_reportedStatus = status;
                reportedChanged = true;
            }
            m_lastReading = m_windowStart = now;
        }
        // Has to come after the steps above, which need the old m_status.
        if (status != m_status) {
            m_status = status;
            statusChanged = true;
        }
        return S_OK;
    });
    // Both messages go out after the lock is released, and by then both fields have their final
    // values.
    if (reportedChanged)
        SendChangedMessage(MT_DATA_INTERFACE_REPORTED_STATUS_CHANGED);
    if (statusChanged)
        SendChangedMessage(MT_DATA_INTERFACE_STATUS_CHANGED);
    return S_OK;
}

// ---- layer-2 nodes ----

HRESULT CInterface::GetTestingLayer2Node(CLayer2Node** node) { return GetField(m_pTestingLayer2Node, node); }

// The node is borrowed, not owned, and should be one of this interface's nodes: the pointer is
// cleared when that node leaves the list. Null is refused, so this method cannot be used to clear
// it.
HRESULT CInterface::SetTestingLayer2Node(CLayer2Node* node)
{
    if (node == nullptr)
        return E_POINTER;
    return Locked([&] {
        m_pTestingLayer2Node = node;
        return S_OK;
    });
}

HRESULT CInterface::GetNumberOfLayer2Nodes(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    return Locked([&] {
        *count = static_cast<int>(m_layer2Nodes.size());
        return S_OK;
    });
}

// The node stays owned by the interface. An index outside the list gives E_FAIL and leaves *node
// as it was.
HRESULT CInterface::GetLayer2Node(int index, CLayer2Node** node)
{
    if (node == nullptr)
        return E_POINTER;
    return Locked([&] {
        if (index < 0 || index >= static_cast<int>(m_layer2Nodes.size()))
            return E_FAIL;
        *node = m_layer2Nodes[static_cast<size_t>(index)];
        return S_OK;
    });
}

// Finds the first node of the type, and with a destination the first whose name matches it
// exactly, case included. A null destination accepts any. A node whose type or name cannot be read
// ends the search with its error, even if a later node would match.
HRESULT CInterface::GetLayer2Node(CLayer2Node** node, LAYER_2_TYPE type, const char* destination)
{
    if (node == nullptr)
        return E_POINTER;
    std::vector<CLayer2Node*> nodes;
    GetField(m_layer2Nodes, &nodes);
    for (CLayer2Node* n : nodes) {
        LAYER_2_TYPE t = LAYER_2_UNKNOWN;
        HRESULT hr = n->GetType(&t);
        if (FAILED(hr))
            return hr;
        if (t != type)
            continue;
        if (destination != nullptr) {
            char name[64] = {};
            hr = n->GetDestinationName(name, sizeof name);
            if (FAILED(hr))
                return hr;
            if (std::strcmp(name, destination) != 0)
                continue;
        }
        *node = n;
        return S_OK;
    }
    return E_FAIL;
}

// Here n counts from 0 among the nodes of the given type, not in the whole list: with types A, B,
// A, asking for A with n = 1 gives the third node. Nodes whose type cannot be read are passed
// over.
HRESULT CInterface::GetLayer2Node(CLayer2Node** node, LAYER_2_TYPE type, int n)
{
    if (node == nullptr)
        return E_POINTER;
    std::vector<CLayer2Node*> nodes;
    GetField(m_layer2Nodes, &nodes);
    int seen = 0;
    for (CLayer2Node* item : nodes) {
        LAYER_2_TYPE t = LAYER_2_UNKNOWN;
        // The order of the conditions matters: seen is raised only for a node of the right type.
        if (SUCCEEDED(item->GetType(&t)) && t == type && seen++ == n) {
            *node = item;
            return S_OK;
        }
    }
    return E_FAIL;
}

// Looks for this very object by address, unlike FindEqualNode, which uses the nodes' own
// comparison.
HRESULT CInterface::GetLayer2NodesIndex(CLayer2Node* node, int* index)
{
    if (index == nullptr)
        return E_POINTER;
    return Locked([&] {
        for (size_t i = 0; i < m_layer2Nodes.size(); ++i) {
            if (m_layer2Nodes[i] == node) {
                *index = static_cast<int>(i);
                return S_OK;
            }
        }
        return E_INVALIDARG;
    });
}

HRESULT CInterface::GetLayer2NodeByID(long id, CLayer2Node** node)
{
    // The nodes' own locks are taken outside this object's.
    std::vector<CLayer2Node*> nodes;
    GetField(m_layer2Nodes, &nodes);
    return devstore::ItemByID(nodes, id, node);
}

// Asks each layer-2 node in turn and stops at the first that knows the id. E_UNEXPECTED means that
// none of them did.
HRESULT CInterface::GetLayer3NodeByID(long id, CLayer3Node** node)
{
    if (node == nullptr)
        return E_POINTER;
    *node = nullptr;
    std::vector<CLayer2Node*> nodes;
    GetField(m_layer2Nodes, &nodes);
    for (CLayer2Node* n : nodes)
        if (SUCCEEDED(n->GetLayer3NodeByID(id, node)))
            return S_OK;
    return E_UNEXPECTED;
}

// Makes a node of the class that fits the type and keeps ownership; *node is for the caller's use,
// not for deleting. *node is written only on success.
HRESULT CInterface::AddLayer2Node(LAYER_2_TYPE type, CLayer2Node** node)
{
    if (node == nullptr)
        return E_POINTER;
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    CLayer2Node* made = nullptr;
    if (FAILED(CLayer2Node::InstantiateLayer2Node(&root, type, &made)) || made == nullptr)
        return E_FAIL;
    CInterface* self = this;
    // Set before the node enters the list, so whoever finds it there can already ask it for its
    // interface.
    made->SetParent(&self);
    HRESULT hr = Locked([&] {
        m_layer2Nodes.push_back(made);
        return S_OK;
    });
    if (FAILED(hr)) {
        delete made;
        return hr;
    }
    *node = made;
    return S_OK;
}

// Takes over a node made elsewhere: from here on the interface deletes it, so the caller must give
// up ownership and must not plug it into a second interface without pulling it out first.
HRESULT CInterface::PlugInLayer2Node(CLayer2Node** node)
{
    if (node == nullptr || *node == nullptr)
        return E_POINTER;
    CLayer2Node* n = *node;
    CInterface* self = this;
    n->SetParent(&self);
    return Locked([&] {
        m_layer2Nodes.push_back(n);
        return S_OK;
    });
}

HRESULT CInterface::PlugInLayer2Node(CLayer2Node** node, int index)
{
    if (node == nullptr || *node == nullptr)
        return E_POINTER;
    if (index < 0)
        return E_INVALIDARG;
    CLayer2Node* n = *node;
    CInterface* self = this;
    n->SetParent(&self);
    return Locked([&] {
        // An index beyond the end appends: in a list of two nodes, 5 becomes 2. Index 0 puts the
        // node in front.
        size_t at = std::min(static_cast<size_t>(index), m_layer2Nodes.size());
        m_layer2Nodes.insert(m_layer2Nodes.begin() + static_cast<long>(at), n);
        return S_OK;
    });
}

// Uses the comparison of CLayer2Node, not the address, and returns the first equal node, or -1.
// PullOutLayer2Node and ReleaseLayer2Node by pointer act on the position found here.
int CInterface::FindEqualNode(CLayer2Node* node)
{
    std::vector<CLayer2Node*> nodes;
    GetField(m_layer2Nodes, &nodes);
    for (size_t i = 0; i < nodes.size(); ++i)
        if (*nodes[i] == *node)
            return static_cast<int>(i);
    return -1;
}

// The shared end of the pull-out and release methods. With destroy the node is deleted; without it
// the node loses its parent and ownership passes to the caller.
HRESULT CInterface::DetachAt(int index, bool destroy)
{
    CLayer2Node* gone = nullptr;
    HRESULT hr = Locked([&] {
        if (index < 0 || index >= static_cast<int>(m_layer2Nodes.size()))
            return E_FAIL;
        gone = m_layer2Nodes[static_cast<size_t>(index)];
        m_layer2Nodes.erase(m_layer2Nodes.begin() + index);
        // The testing node must not outlive its place in the list.
        if (m_pTestingLayer2Node == gone)
            m_pTestingLayer2Node = nullptr;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    // Runs after the lock is released. The node is already out of the list, so later lookups
    // cannot return it.
    if (destroy)
        delete gone;
    else
        gone->DetachParent();
    return S_OK;
}

HRESULT CInterface::PullOutLayer2Node(CLayer2Node** node)
{
    if (node == nullptr || *node == nullptr)
        return E_POINTER;
    try {
        int index = FindEqualNode(*node);
        return index < 0 ? E_FAIL : DetachAt(index, false);
    } catch (...) {
        return E_FAIL;
    }
}

// Gives no pointer back, so the caller must fetch the node with GetLayer2Node before the call, or
// nobody is left to delete it.
HRESULT CInterface::PullOutLayer2Node(int index) { return DetachAt(index, false); }

HRESULT CInterface::ReleaseLayer2Node(CLayer2Node** node)
{
    if (node == nullptr || *node == nullptr)
        return E_POINTER;
    try {
        int index = FindEqualNode(*node);
        return index < 0 ? E_FAIL : DetachAt(index, true);
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CInterface::ReleaseLayer2Node(int index) { return DetachAt(index, true); }

// Swaps the list out under the lock and deletes the nodes afterwards, so others see an empty list
// and no testing node while the deletions run. Calling it on an empty list does nothing.
HRESULT CInterface::ReleaseAllLayer2Nodes()
{
    std::vector<CLayer2Node*> nodes;
    HRESULT hr = Locked([&] {
        nodes.swap(m_layer2Nodes);
        m_pTestingLayer2Node = nullptr;
        return S_OK;
    });
    for (CLayer2Node* n : nodes)
        delete n;
    return hr;
}

// ---- names ----

HRESULT CInterface::GetConfigHeading(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    INTERFACE_TYPE type = INTERFACE_UNKNOWN;
    HRESULT hr = GetType(&type);
    if (FAILED(hr))
        return hr;
    const char* heading = HeadingOf(type);
    if (heading == nullptr)
        return E_INVALIDARG;
    return devstore::CopyWhole(heading, buffer, size);
}

// Reads the format text for the type and puts the interface number in. The status returned is that
// of loading the format.
HRESULT CInterface::GetInterfaceString(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    INTERFACE_TYPE type = INTERFACE_UNKNOWN;
    int number = 0;
    HRESULT hr = GetType(&type);
    if (SUCCEEDED(hr))
        hr = GetInterfaceNumber(&number);
    if (FAILED(hr))
        return hr;
    char format[128] = {};
    hr = get_NameFormat(type, format, sizeof format);
    if (FAILED(hr))
        return hr;
    try {
        devstore::CopyCut(PutNumber(format, number), buffer, size);
    } catch (...) {
        return E_FAIL;
    }
    return hr;
}

// Uses the display name rather than the name format that GetInterfaceString uses. The caller owns
// the returned BSTR and must free it; on failure *name is null.
HRESULT CInterface::get_Name(BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    *name = nullptr;
    INTERFACE_TYPE type = INTERFACE_UNKNOWN;
    int number = 0;
    HRESULT hr = GetType(&type);
    if (SUCCEEDED(hr))
        hr = GetInterfaceNumber(&number);
    if (FAILED(hr))
        return hr;
    if (!ValidType(type) || EntryOf(type).nameId == 0)
        return E_UNEXPECTED;
    try {
        std::string text = PutNumber(LoadText(GetResourceHandle(), EntryOf(type).nameId, 256), number);
        BSTR made = platform::AllocBstrFromUtf8(text);
        if (made == nullptr)
            return E_OUTOFMEMORY;
        *name = made;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// ---- copy and comparison ----

CInterface& CInterface::operator=(CInterface& source)
{
    // More than a shortcut: without it, ReleaseAllLayer2Nodes below would delete the very nodes
    // that are to be copied.
    if (&source == this)
        return *this;
    INTERFACE_TYPE type = INTERFACE_UNKNOWN;
    if (SUCCEEDED(source.GetType(&type)))
        SetType(type);
    using Getter = HRESULT (CInterface::*)(int*);
    using Setter = HRESULT (CInterface::*)(int);
    // Copied through the setters, so their range checks and change messages apply. A value that
    // cannot be read or is refused leaves the old one in place and does not stop the copy.
    const std::pair<Getter, Setter> values[] = {
        {&CInterface::GetInterfaceNumber, &CInterface::SetInterfaceNumber},
        {&CInterface::GetSlotNumber, &CInterface::SetSlotNumber},
        {&CInterface::GetSkipTest, &CInterface::SetSkipTest},
        {&CInterface::GetShutdown, &CInterface::SetShutdown},
        {&CInterface::GetKeepAlive, &CInterface::SetKeepAlive},
        {&CInterface::GetProtected, &CInterface::SetProtected},
    };
    for (const auto& [get, set] : values) {
        int v = 0;
        if (SUCCEEDED((source.*get)(&v)))
            (this->*set)(v);
    }
    // The old nodes are deleted, so pointers to them obtained earlier become invalid with the
    // assignment.
    ReleaseAllLayer2Nodes();
    int count = 0;
    source.GetNumberOfLayer2Nodes(&count);
    // The type is read first because AddLayer2Node needs it to choose the class; the assignment
    // then fills the new node in. A node that cannot be read or made is skipped.
    for (int i = 0; i < count; ++i) {
        CLayer2Node* from = nullptr;
        LAYER_2_TYPE t = LAYER_2_UNKNOWN;
        if (FAILED(source.GetLayer2Node(i, &from)) || from == nullptr || FAILED(from->GetType(&t)))
            continue;
        CLayer2Node* to = nullptr;
        if (SUCCEEDED(AddLayer2Node(t, &to)) && to != nullptr)
            *to = *from;
    }
    CUniqueListMember::operator=(source);
    return *this;
}

// Compares configuration only: counters, rates, bandwidth and status play no part. A value that
// cannot be read on either side counts as a difference.
int CInterface::operator==(CInterface& other)
{
    if (&other == this)
        return 1;
    if (!CUniqueListMember::operator==(other))
        return 0;
    INTERFACE_TYPE t1 = INTERFACE_UNKNOWN, t2 = INTERFACE_UNKNOWN;
    if (FAILED(GetType(&t1)) || FAILED(other.GetType(&t2)) || t1 != t2)
        return 0;
    using Getter = HRESULT (CInterface::*)(int*);
    for (Getter g : {&CInterface::GetInterfaceNumber, &CInterface::GetSlotNumber, &CInterface::GetSkipTest,
                     &CInterface::GetKeepAlive, &CInterface::GetProtected, &CInterface::GetShutdown}) {
        int x = 0, y = 0;
        if (FAILED((this->*g)(&x)) || FAILED((other.*g)(&y)) || x != y)
            return 0;
    }
    int c1 = 0, c2 = 0;
    if (FAILED(GetNumberOfLayer2Nodes(&c1)) || FAILED(other.GetNumberOfLayer2Nodes(&c2)) || c1 != c2)
        return 0;
    // The position of a node does not matter: B, A equals A, B. The equal counts checked above
    // keep a surplus node here from going unnoticed.
    for (int i = 0; i < c2; ++i) {
        CLayer2Node* theirs = nullptr;
        if (FAILED(other.GetLayer2Node(i, &theirs)) || theirs == nullptr)
            return 0;
        bool found = false;
        for (int j = 0; j < c1 && !found; ++j) {
            CLayer2Node* mine = nullptr;
            found = SUCCEEDED(GetLayer2Node(j, &mine)) && mine != nullptr && *theirs == *mine;
        }
        if (!found)
            return 0;
    }
    return 1;
}

// Derives the object's kind from its dynamic class and compares it with the kind the type would
// create. A plain interface may therefore change from serial to loopback, but not to T1. Types
// without a class never fit.
bool CInterface::TypeFitsClass(int type)
{
    Kind mine = Kind::Plain;
    if (dynamic_cast<CCSUDSUInterface*>(this) != nullptr)
        mine = Kind::CSUDSU;
    else if (dynamic_cast<CAsyncInterface*>(this) != nullptr)
        mine = Kind::Async;
    else if (dynamic_cast<CCableInterface*>(this) != nullptr)
        mine = Kind::Cable;
    else if (dynamic_cast<CBRIInterface*>(this) != nullptr)
        mine = Kind::BRI;
    else if (dynamic_cast<CE1Interface*>(this) != nullptr)
        mine = Kind::E1;
    else if (dynamic_cast<CT1Interface*>(this) != nullptr)
        mine = Kind::T1;
    return KindOf(type) == mine;
}

// ---- archive ----

long CInterface::OnSaveToArchive(CArchiver& ar)
{
    try {
        std::vector<CLayer2Node*> nodes;
        GetField(m_layer2Nodes, &nodes);
        // The count and each node's type go ahead of the contents, because the reader must create
        // the right class before it can read a node. Order and number of the values must match
        // OnRestoreFromArchive exactly; the archive carries no names to resynchronise by.
        ar << static_cast<int>(nodes.size());
        for (CLayer2Node* n : nodes) {
            LAYER_2_TYPE t = LAYER_2_UNKNOWN;
            n->GetType(&t);
            ar << static_cast<int>(t);
            ar << static_cast<CArchiveObject&>(*n);
        }
        HRESULT hr = Locked([&] {
            // m_type is not among these values, so the object being restored keeps the type it
            // already has.
            ar << m_nInterfaceNumber << m_nSlotNumber << m_bShutdown << m_bSkipTest << m_bKeepAlive
               << m_bProtected;
            return S_OK;
        });
        if (FAILED(hr))
            return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CInterface::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        // The old nodes go first, so a failure further on leaves the interface without them and
        // with only the nodes read so far.
        ReleaseAllLayer2Nodes();
        int count = 0;
        ar >> count;
        if (count < 0)
            return E_FAIL;
        for (int i = 0; i < count; ++i) {
            int t = 0;
            ar >> t;
            CLayer2Node* node = nullptr;
            if (FAILED(AddLayer2Node(static_cast<LAYER_2_TYPE>(t), &node)) || node == nullptr)
                return E_FAIL;
            ar >> static_cast<CArchiveObject&>(*node);
        }
        HRESULT hr = Locked([&] {
            ar >> m_nInterfaceNumber >> m_nSlotNumber >> m_bShutdown >> m_bSkipTest >> m_bKeepAlive >>
                m_bProtected;
            return S_OK;
        });
        if (FAILED(hr))
            return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
    HRESULT hr = CUniqueListMember::OnRestoreFromArchive(ar);
    if (FAILED(hr))
        return hr;
    // Comes last because the base part has to be read before this object's ID can be compared with
    // the parents its nodes name.
    return NodesNameThisParent() ? hr : E_FAIL;
}

// ---- configuration file ----

long CInterface::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        // The && chain stops at the first failed write, so earlier keys may already be in the file
        // when this fails.
        HRESULT hr = Locked([&] {
            using namespace devstore;
            bool ok = WriteIniInt(file, section, "Type", m_type) &&
                      WriteIniInt(file, section, "InterfaceNumber", m_nInterfaceNumber) &&
                      WriteIniInt(file, section, "SlotNumber", m_nSlotNumber) &&
                      WriteIniInt(file, section, "ShutdownFlag", m_bShutdown) &&
                      WriteIniInt(file, section, "SkipTestFlag", m_bSkipTest) &&
                      WriteIniInt(file, section, "KeepAliveFlag", m_bKeepAlive) &&
                      WriteIniInt(file, section, "ProtectedFlag", m_bProtected) &&
                      WriteIniInt(file, section, "Layer2NodeListCount", static_cast<int>(m_layer2Nodes.size()));
            return ok ? S_OK : E_FAIL;
        });
        if (FAILED(hr))
            return E_FAIL;
        int count = 0;
        GetNumberOfLayer2Nodes(&count);
        for (int i = 0; i < count; ++i) {
            CLayer2Node* node = nullptr;
            char heading[65] = {};
            if (FAILED(GetLayer2Node(i, &node)) || node == nullptr ||
                FAILED(node->GetConfigHeading(heading, sizeof heading)))
                return E_FAIL;
            // A node with heading H at index 1 of section S gets the section "H(1)S", listed in S
            // under "Layer2NodeListItem(1)". The leading heading lets the reader find the type,
            // and the trailing section name ties the node to its interface.
            std::string suffix = "(" + std::to_string(i) + ")";
            std::string child = std::string(heading) + suffix + section;
            std::string key = "Layer2NodeListItem" + suffix;
            if (!devstore::WriteIniString(file, section, key.c_str(), child.c_str()) ||
                FAILED(node->SaveConfigFile(file, child.c_str())))
                return E_FAIL;
        }
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::SaveConfigFile(file, section);
}

// Replaces the nodes and reads the values with the present ones as defaults, so an absent optional
// key changes nothing. The fields are set directly, without the setters' change messages. A
// failure part-way is not rolled back.
long CInterface::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        ReleaseAllLayer2Nodes();
        int count = 0;
        HRESULT hr = Locked([&] {
            using namespace devstore;
            int itfType = ReadIniInt(file, section, "Type", m_type);
            // A type of another class would let callers treat this object as a kind it is not;
            // without its number the interface could not be written again.
            if ((itfType != m_type && !TypeFitsClass(itfType)) || !IniHasKey(file, section, "InterfaceNumber"))
                return E_FAIL;
            m_type = static_cast<INTERFACE_TYPE>(itfType);
            m_nInterfaceNumber = ReadIniInt(file, section, "InterfaceNumber", m_nInterfaceNumber);
            m_nSlotNumber = ReadIniInt(file, section, "SlotNumber", m_nSlotNumber);
            m_bShutdown = ReadIniInt(file, section, "ShutdownFlag", m_bShutdown);
            m_bSkipTest = ReadIniInt(file, section, "SkipTestFlag", m_bSkipTest);
            m_bKeepAlive = ReadIniInt(file, section, "KeepAliveFlag", m_bKeepAlive);
            m_bProtected = ReadIniInt(file, section, "ProtectedFlag", m_bProtected);
            return ReadIniCount(file, section, "Layer2NodeListCount", &count) ? S_OK : E_FAIL;
        });
        if (FAILED(hr))
            return E_FAIL;
        // Each node has a section of its own: one named twice would make two nodes of one identity.
        // A node's section names its interface's place, as its save names it.
        devstore::ListedSections listed;
        for (int i = 0; i < count; ++i) {
            std::string key = "Layer2NodeListItem(" + std::to_string(i) + ")";
            std::string child = devstore::ReadIniString(file, section, key.c_str(), "", 128);
            LAYER_2_TYPE t = LAYER_2_UNKNOWN;
            CLayer2Node::GetType(child.c_str(), &t);
            CLayer2Node* node = nullptr;
            // The checks on the name come before AddLayer2Node, so a refused section creates no
            // node. A node whose own reading fails is already in the list and is deleted with the
            // others.
            if (!listed.Add(child) || !devstore::SamePlace(child.c_str(), section) || t == LAYER_2_UNKNOWN ||
                FAILED(AddLayer2Node(t, &node)) || node == nullptr ||
                FAILED(node->ReadConfigFile(file, child.c_str(), type)))
                return E_FAIL;
        }
        // Needs the nodes to be loaded, since it looks for an IP node among them.
        if (!FitsPlace(devstore::EthernetPlaceIn(section)))
            return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
    HRESULT hr = CUniqueListMember::ReadConfigFile(file, section, type);
    if (FAILED(hr))
        return hr;
    return NodesNameThisParent() ? hr : E_FAIL;
}

// AddLayer2Node gave each node this parent before it was read, so the check covers IDs that
// reading has changed since. An interface without nodes passes as long as its own ID can be read.
bool CInterface::NodesNameThisParent()
{
    // A node that names another parent could not be saved.
    long id = 0;
    if (FAILED(GetUniqueID(&id)))
        return false;
    std::vector<CLayer2Node*> nodes;
    GetField(m_layer2Nodes, &nodes);
    for (CLayer2Node* node : nodes) {
        long parent = 0;
        if (FAILED(node->GetParentID(&parent)) || parent != id)
            return false;
    }
    return true;
}

bool CInterface::FitsPlace(int place)
{
    // An Ethernet's IP values are written to the file's LAN section of its number and read from
    // that of its place in the list; the file has those of Ethernet 0 and 1 only. Another, or a
    // number that is not its place, could not be read back as saved.
    INTERFACE_TYPE type = INTERFACE_UNKNOWN;
    int number = -1;
    if (FAILED(GetField(m_type, &type)) || FAILED(GetField(m_nInterfaceNumber, &number)))
        return false;
    if (type != INTERFACE_ETHERNET)
        return true;
    std::vector<CLayer2Node*> nodes;
    GetField(m_layer2Nodes, &nodes);
    for (CLayer2Node* node : nodes) {
        CLayer3Node* ip = nullptr;
        // Number 1 in place 1 passes, number 1 in place 0 fails, and number 2 fails in every
        // place. An Ethernet without an IP node passes whatever its number.
        if (SUCCEEDED(node->GetLayer3Node(&ip, LAYER_3_IP)) && ip != nullptr &&
            ((number != 0 && number != 1) || place != number))
            return false;
    }
    return true;
}

// Moves the interface itself first; if that fails, the nodes are left where they were.
HRESULT CInterface::MoveToRoot(CRouterData* root)
{
    HRESULT hr = CUniqueListMember::MoveToRoot(root);
    if (FAILED(hr))
        return hr;
    std::vector<CLayer2Node*> nodes;
    GetField(m_layer2Nodes, &nodes);
    return devstore::MoveEachToRoot(nodes, root);
}
