/*
 * Holds the AppleTalk values of a node and offers two ways to change them. The setters check a
 * value, store it under the lock and announce a real change with a message, while typed
 * assignment, restoring and reading a file write the fields directly. The two cable-range setters
 * each consult the other end of the range, so the order in which they are called matters. Archive,
 * file and comparison code handles the values of this class and leaves the rest to CLayer3Node.
 */
#include "Devstore/AppleTalkNode.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelErrors.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"

CAppleTalkNode::CAppleTalkNode(CRouterData** root) : CLayer3Node(root) {}

CAppleTalkNode::CAppleTalkNode(CAppleTalkNode& source) : CLayer3Node(source)
{
    // The argument's type selects the member-wise overload, so the fields are copied without
    // running the setters.
    CAppleTalkNode::operator=(source);
}

CAppleTalkNode::~CAppleTalkNode() = default;

// Shared tail of the integer setters, which do their checks first; field is a reference to one of
// this object's members. The comparison and the store happen under one lock, and the message goes
// out after Locked has returned. Storing 100 over 100 succeeds without a message.
HRESULT CAppleTalkNode::SetInt(int& field, int value, unsigned int message)
{
    bool changed = false;
    HRESULT hr = Locked([&] {
        changed = field != value;
        field = value;
        return S_OK;
    });
    if (SUCCEEDED(hr) && changed)
        SendChangedMessage(message);
    return hr;
}

HRESULT CAppleTalkNode::GetCableRangeStart(int* value)
{
    if (value == nullptr)
        return E_POINTER;
    return Locked([&] {
        *value = m_nCableRangeStart;
        return S_OK;
    });
}

HRESULT CAppleTalkNode::SetCableRangeStart(int value)
{
    // The accepted values are 1 to 65279, as the limit itself is excluded.
    if (value < 1 || value >= kCableRangeLimit)
        return E_APPLETALK_CABLE_RANGE;
    int end = -1;
    HRESULT hr = GetCableRangeEnd(&end);
    if (FAILED(hr))
        return hr;
    // An end below 1 is not set and puts no bound on the start. With an end of 200, a start of 200
    // passes and 201 is refused. To move a range from 100-200 up to 300-400, set the end first.
    if (end >= 1 && end < value)
        return E_APPLETALK_CABLE_RANGE_ORDER;
    return SetInt(m_nCableRangeStart, value, MT_DATA_APPLETALK_NODE_CABLE_RANGE_START_CHANGED);
}

HRESULT CAppleTalkNode::GetCableRangeEnd(int* value)
{
    if (value == nullptr)
        return E_POINTER;
    return Locked([&] {
        *value = m_nCableRangeEnd;
        return S_OK;
    });
}

HRESULT CAppleTalkNode::SetCableRangeEnd(int value)
{
    if (value < 1 || value >= kCableRangeLimit)
        return E_APPLETALK_CABLE_RANGE;
    int start = -1;
    HRESULT hr = GetCableRangeStart(&start);
    if (FAILED(hr))
        return hr;
    // Mirror of the check in SetCableRangeStart: equal ends are allowed, and a start that is not
    // set is ignored. To move a range from 300-400 down to 100-200, set the start first, because
    // an end of 200 is refused while the start is 300.
    if (start >= 1 && start > value)
        return E_APPLETALK_CABLE_RANGE_ORDER;
    return SetInt(m_nCableRangeEnd, value, MT_DATA_APPLETALK_NODE_CABLE_RANGE_END_CHANGED);
}

HRESULT CAppleTalkNode::GetARAPNetworkNumber(int* value)
{
    if (value == nullptr)
        return E_POINTER;
    return Locked([&] {
        *value = m_nARAPNetworkNumber;
        return S_OK;
    });
}

HRESULT CAppleTalkNode::SetARAPNetworkNumber(int value)
{
    if (value < 1)
        return E_INVALIDARG;
    return SetInt(m_nARAPNetworkNumber, value, MT_DATA_APPLETALK_NODE_ARAP_NETWORK_NUMBER_CHANGED);
}

HRESULT CAppleTalkNode::GetZoneName(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    // The copy is made under the lock, so the text cannot change halfway through it.
    return Locked([&] { return devstore::CopyCut(m_strZoneName, buffer, size); });
}

HRESULT CAppleTalkNode::SetZoneName(const char* name)
{
    if (name == nullptr)
        return E_POINTER;
    // An empty name is refused, so this setter cannot clear a zone name once one is set.
    if (*name == '\0')
        return E_INVALIDARG;
    bool changed = false;
    HRESULT hr = Locked([&] {
        changed = m_strZoneName != name;
        m_strZoneName = name;
        return S_OK;
    });
    if (SUCCEEDED(hr) && changed)
        SendChangedMessage(MT_DATA_APPLETALK_NODE_ZONE_NAME_CHANGED);
    return hr;
}

CLayer3Node& CAppleTalkNode::operator=(CLayer3Node& source)
{
    if (&source == this)
        return *this;
    auto* other = dynamic_cast<CAppleTalkNode*>(&source);
    // A layer-3 node of another kind skips this block and passes on only its base part.
    if (other != nullptr) {
        int value = 0;
        // The setter's result is ignored on purpose of the rule that refused values are not
        // copied: a source start of -1 fails the check and this node keeps its own.
        if (SUCCEEDED(other->GetCableRangeStart(&value)))
            SetCableRangeStart(value);
        if (SUCCEEDED(other->GetCableRangeEnd(&value)))
            SetCableRangeEnd(value);
        if (SUCCEEDED(other->GetARAPNetworkNumber(&value)))
            SetARAPNetworkNumber(value);
        char zone[64] = {};
        if (SUCCEEDED(other->GetZoneName(zone, sizeof zone)))
            SetZoneName(zone);
    }
    return CLayer3Node::operator=(source);
}

CAppleTalkNode& CAppleTalkNode::operator=(CAppleTalkNode& source)
{
    if (&source == this)
        return *this;
    // The qualified call avoids virtual dispatch, which would lead to the override above and run
    // the setters.
    CLayer3Node::operator=(static_cast<CLayer3Node&>(source));
    int start = 0, end = 0, arap = 0;
    char zone[CIniFile::kMaxText + 1] = {};
    // The source is read through its getters, which take its lock, and only then is this object
    // locked. The two locks are not held together here, so two nodes assigned to each other on two
    // threads do not block each other at this step.
    source.GetCableRangeStart(&start);
    source.GetCableRangeEnd(&end);
    source.GetARAPNetworkNumber(&arap);
    source.GetZoneName(zone, sizeof zone);
    Locked([&] {
        m_nCableRangeStart = start;
        m_nCableRangeEnd = end;
        m_nARAPNetworkNumber = arap;
        m_strZoneName = zone;
        return S_OK;
    });
    return *this;
}

int CAppleTalkNode::operator==(CLayer3Node& other)
{
    if (!CLayer3Node::operator==(other))
        return 0;
    auto* o = dynamic_cast<CAppleTalkNode*>(&other);
    if (o == nullptr)
        return 0;
    char a[64] = {}, b[64] = {};
    int s1 = 0, s2 = 0, e1 = 0, e2 = 0, n1 = 0, n2 = 0;
    // A getter that fails makes the nodes unequal, so default values are not compared by mistake.
    if (FAILED(GetZoneName(a, sizeof a)) || FAILED(o->GetZoneName(b, sizeof b)) ||
        FAILED(GetCableRangeStart(&s1)) || FAILED(o->GetCableRangeStart(&s2)) ||
        FAILED(GetCableRangeEnd(&e1)) || FAILED(o->GetCableRangeEnd(&e2)) ||
        FAILED(GetARAPNetworkNumber(&n1)) || FAILED(o->GetARAPNetworkNumber(&n2)))
        return 0;
    // Wrapping one buffer in std::string makes this a comparison of text; two bare arrays would be
    // compared by address.
    return std::string(a) == b && s1 == s2 && e1 == e2 && n1 == n2 ? 1 : 0;
}

long CAppleTalkNode::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // This order is the archive format: start, end, ARAP number, zone name, then the base
        // part. OnRestoreFromArchive must read the same sequence.
        ar << m_nCableRangeStart << m_nCableRangeEnd << m_nARAPNetworkNumber << m_strZoneName;
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLayer3Node::OnSaveToArchive(ar);
}

long CAppleTalkNode::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // Writing the fields directly sends no change messages and lets the value -1, not set,
        // come back as it was saved.
        ar >> m_nCableRangeStart >> m_nCableRangeEnd >> m_nARAPNetworkNumber >> m_strZoneName;
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLayer3Node::OnRestoreFromArchive(ar);
}

long CAppleTalkNode::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // The chain stops at the first write that fails, and the base part is then not written.
        bool ok = devstore::WriteIniString(file, section, "ZoneName", m_strZoneName.c_str()) &&
                  devstore::WriteIniInt(file, section, "CableRangeStart", m_nCableRangeStart) &&
                  devstore::WriteIniInt(file, section, "CableRangeEnd", m_nCableRangeEnd) &&
                  devstore::WriteIniInt(file, section, "ARAPNetworkNumber", m_nARAPNetworkNumber);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLayer3Node::SaveConfigFile(file, section);
}

long CAppleTalkNode::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // The present value is handed in as the default, so a key missing from the section leaves
        // its field as it is.
        m_nCableRangeStart = devstore::ReadIniInt(file, section, "CableRangeStart", m_nCableRangeStart);
        m_nCableRangeEnd = devstore::ReadIniInt(file, section, "CableRangeEnd", m_nCableRangeEnd);
        m_nARAPNetworkNumber =
            devstore::ReadIniInt(file, section, "ARAPNetworkNumber", m_nARAPNetworkNumber);
        m_strZoneName = devstore::ReadIniString(file, section, "ZoneName", m_strZoneName, 128);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLayer3Node::ReadConfigFile(file, section, type);
}
