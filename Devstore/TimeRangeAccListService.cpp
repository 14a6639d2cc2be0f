/*
 * Manages an access list that applies within a daily time window: its entries, its start and end
 * time, and a default setup built from the router's interfaces. The service owns its entries,
 * while the layer 2 nodes it refers to come from the interfaces. The list helpers take the lock
 * they are given, whereas the times and the contents of a new entry are handled inside Locked.
 * Copying and persistence deal with the entries first, then the times, then the CAccessListService
 * part.
 */
#include "Devstore/TimeRangeAccListService.h"

#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/RootMoveOps.h"
#include "Devstore/ServiceListOps.h"

using namespace devstore;

CTimeRangeAccListService::CTimeRangeAccListService(CRouterData** root) : CAccessListService(root) {}

// The cast selects the overload that copies the entries and times; the base constructor has
// handled just its own part.
CTimeRangeAccListService::CTimeRangeAccListService(CTimeRangeAccListService& source) : CAccessListService(source)
{
    CTimeRangeAccListService::operator=(static_cast<CAccessListService&>(source));
}

CTimeRangeAccListService::~CTimeRangeAccListService()
{
    ListClear(&m_cs, m_protocols, true);
}

// The new entry is created on this service's root and stays in the list, which owns it. The caller
// gets a pointer to work with and must not delete it.
HRESULT CTimeRangeAccListService::AddProtocol(CTimeRangeAccListProtocol** entry)
{
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    return ListAddNew(&m_cs, m_protocols, root, entry);
}

HRESULT CTimeRangeAccListService::AddProtocol(PERMIT_OR_DENY_TYPE action, SERVER_PROTOCOL_TYPE protocol,
                                              const char* source, const char* sourceMask, const char* destination,
                                              const char* destinationMask, unsigned long portOrMessage,
                                              unsigned long destinationPort)
{
    // The values are checked before an entry is added, so refused ones leave no blank entry in the
    // list.
    HRESULT hr = CheckEntryValues(action, protocol, source, sourceMask, destination, destinationMask, portOrMessage);
    if (FAILED(hr))
        return hr;
    CTimeRangeAccListProtocol* entry = nullptr;
    hr = AddProtocol(&entry);
    if (FAILED(hr))
        return hr;
    return Locked([&] {
        FillEntry(*entry, action, protocol, source, sourceMask, destination, destinationMask, portOrMessage,
                  destinationPort);
        return S_OK;
    });
}

HRESULT CTimeRangeAccListService::GetProtocol(int index, CTimeRangeAccListProtocol** entry)
{
    return ListGet(&m_cs, m_protocols, index, entry);
}

HRESULT CTimeRangeAccListService::GetNumberOfProtocols(int* count)
{
    return ListCount(&m_cs, m_protocols, count);
}

HRESULT CTimeRangeAccListService::RemoveProtocol(CTimeRangeAccListProtocol* entry)
{
    return ListRemovePtr(&m_cs, m_protocols, entry, true);
}

HRESULT CTimeRangeAccListService::RemoveProtocol(int index)
{
    return ListRemoveAt(&m_cs, m_protocols, index, true);
}

HRESULT CTimeRangeAccListService::GetStartTime(CString& time)
{
    return Locked([&] {
        time = m_strStartTime;
        return S_OK;
    });
}

HRESULT CTimeRangeAccListService::GetEndTime(CString& time)
{
    return Locked([&] {
        time = m_strEndTime;
        return S_OK;
    });
}

// A refused time leaves the old one in place. OnRestoreFromArchive comes through here too and
// fails on such a time, while ReadConfigFile passes its text through CommandSafe instead.
HRESULT CTimeRangeAccListService::SetStartTime(const CString& time)
{
    if (BreaksCommand({time.GetString()}))
        return E_INVALIDARG;
    return Locked([&] {
        m_strStartTime = time;
        return S_OK;
    });
}

HRESULT CTimeRangeAccListService::SetEndTime(const CString& time)
{
    if (BreaksCommand({time.GetString()}))
        return E_INVALIDARG;
    return Locked([&] {
        m_strEndTime = time;
        return S_OK;
    });
}

// The same heading that SaveConfigFile hands to SaveOwnedList for the entries.
HRESULT CTimeRangeAccListService::GetConfigHeading(char* buffer, unsigned long size)
{
    return CopyWhole(kEntryHeading, buffer, size);
}

// Rebuilds the list from scratch: one entry permitting all IP traffic, with the nodes of the BRI
// and Ethernet interfaces on the inside. The root must exist and support the service. An error
// during the build returns at once, and what was cleared or added up to then stays that way.
HRESULT CTimeRangeAccListService::GenerateTimeRangeAccessList()
{
    CRouterData* root = nullptr;
    HRESULT hr = GetRouterDataPtr(&root);
    if (FAILED(hr))
        return hr;
    if (root == nullptr)
        return E_UNEXPECTED;
    int supported = 0;
    hr = root->GetServiceSupported(SERVICE_TIMERANGEACCLIST, &supported);
    if (FAILED(hr))
        return hr;
    // Nothing has been changed at this point. S_FALSE is a success code, so a caller testing with
    // FAILED alone does not notice that no list was generated.
    if (!supported)
        return S_FALSE;

    // Clearing first keeps a second run from doubling entries and nodes. The flag is true for the
    // entries, which belong to this service, and false for the nodes, which belong to their
    // interfaces.
    if (FAILED(hr = ListClear(&m_cs, m_protocols, true)) || FAILED(hr = ListClear(&m_cs, m_outsideNodes, false)) ||
        FAILED(hr = ListClear(&m_cs, m_insideNodes, false)))
        return hr;
    if (FAILED(hr = SetServiceEnabled(1)))
        return hr;

    int interfaces = 0;
    if (FAILED(hr = root->GetNumberOfInterfaces(&interfaces)))
        return hr;
    for (int i = 0; i < interfaces; ++i) {
        CInterface* itf = nullptr;
        INTERFACE_TYPE type = INTERFACE_NONE;
        if (FAILED(hr = root->GetInterface(i, &itf)))
            return hr;
        // An interface that is null or does not tell its type is passed over, whereas a failure of
        // the root to deliver one ends the build.
        if (itf == nullptr || FAILED(itf->GetType(&type)))
            continue;
        // With one Ethernet interface of one node, one BRI interface of two nodes and an interface
        // of another type, three nodes end up inside.
        if (type != INTERFACE_BRI && type != INTERFACE_ETHERNET)
            continue;
        int nodes = 0;
        if (FAILED(hr = itf->GetNumberOfLayer2Nodes(&nodes)))
            return hr;
        for (int n = 0; n < nodes; ++n) {
            CLayer2Node* node = nullptr;
            if (FAILED(hr = itf->GetLayer2Node(n, &node)))
                return hr;
            if (FAILED(hr = AddInsideLayer2Node(&node)))
                return hr;
        }
    }
    return AddProtocol(PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, "0.0.0.0", "255.255.255.255", "0.0.0.0",
                       "255.255.255.255", 0, 0);
}

CAccessListService& CTimeRangeAccListService::operator=(CAccessListService& source)
{
    if (&source == this)
        return *this;
    // A different kind of access list has no such entries or times, so just the base part is
    // copied from it.
    if (auto* list = dynamic_cast<CTimeRangeAccListService*>(&source)) {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        // The entries are copied from a snapshot of the source's list, with this service's root
        // for the copies. If that fails, the times and the base part are left alone; the operator
        // has no way to report it.
        if (FAILED(AssignOwnedList(&m_cs, m_protocols, root, ListSnapshot(&list->m_cs, list->m_protocols))))
            return *this;
        CString start, end;
        list->GetStartTime(start);
        list->GetEndTime(end);
        SetStartTime(start);
        SetEndTime(end);
    }
    CAccessListService::operator=(static_cast<CService&>(source));
    return *this;
}

int CTimeRangeAccListService::operator==(CAccessListService& other)
{
    auto* list = dynamic_cast<CTimeRangeAccListService*>(&other);
    if (list == nullptr || !CAccessListService::operator==(static_cast<CService&>(other)))
        return 0;
    if (list == this)
        return 1;
    // Both lists are compared as snapshots, so neither list's lock has to be held while the
    // entries are matched.
    if (!MatchAnyOrder(ListSnapshot(&m_cs, m_protocols), ListSnapshot(&list->m_cs, list->m_protocols)))
        return 0;
    CString start, end, otherStart, otherEnd;
    if (FAILED(GetStartTime(start)) || FAILED(GetEndTime(end)) || FAILED(list->GetStartTime(otherStart)) ||
        FAILED(list->GetEndTime(otherEnd)))
        return 0;
    return start == otherStart && end == otherEnd ? 1 : 0;
}

long CTimeRangeAccListService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    // SaveOwnedList is given no lock of its own, so the surrounding Locked is what keeps the list
    // steady while it is written.
    HRESULT hr = Locked([&] {
        HRESULT r = SaveOwnedList(m_protocols, file, section, "ProtocolListCnt", "ProtocolMember", kEntryHeading);
        if (FAILED(r))
            return r;
        // The times go to the fixed cost control section and not to the section passed in;
        // ReadConfigFile looks for them there as well.
        bool ok = WriteIniString(file, kCostControlSection, "SetStartTime", m_strStartTime) &&
                  WriteIniString(file, kCostControlSection, "SetEndTime", m_strEndTime);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return hr;
    return CAccessListService::SaveConfigFile(file, section);
}

long CTimeRangeAccListService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    // The file's entries replace the present ones; without this step they would be appended to
    // them.
    HRESULT hr = ListClear(&m_cs, m_protocols, true);
    if (FAILED(hr))
        return hr;
    // Runs outside Locked, because AddProtocol takes the lock itself for each entry it appends.
    hr = ReadOwnedList<CTimeRangeAccListProtocol>(file, section, kind, "ProtocolListCnt", "ProtocolMember",
                                                  [&](CTimeRangeAccListProtocol** e) { return AddProtocol(e); });
    if (FAILED(hr))
        return hr;
    // The present times serve as defaults, so a key missing from the file keeps the time already
    // set, after it too has passed through CommandSafe.
    hr = Locked([&] {
        std::string start = CommandSafe(
            ReadIniString(file, kCostControlSection, "SetStartTime", m_strStartTime.Str(), CIniFile::kMaxText));
        std::string end = CommandSafe(
            ReadIniString(file, kCostControlSection, "SetEndTime", m_strEndTime.Str(), CIniFile::kMaxText));
        m_strStartTime = start;
        m_strEndTime = end;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CAccessListService::ReadConfigFile(file, section, kind);
}

// The order is entries, start time, end time, base part. OnRestoreFromArchive relies on exactly
// this sequence.
long CTimeRangeAccListService::OnSaveToArchive(CArchiver& ar)
{
    try {
        SaveListToArchive(&m_cs, m_protocols, ar);
        HRESULT hr = Locked([&] {
            ar << m_strStartTime << m_strEndTime;
            return S_OK;
        });
        if (FAILED(hr))
            return hr;
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CAccessListService::OnSaveToArchive(ar);
}

long CTimeRangeAccListService::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        HRESULT hr = RestoreListFromArchive(&m_cs, m_protocols, root, ar);
        if (FAILED(hr))
            return hr;
        // Both times are read before either is set, so an archive that ends early changes neither.
        // If the end time is refused, the new start time has already been stored.
        CString start, end;
        ar >> start >> end;
        if (FAILED(hr = SetStartTime(start)) || FAILED(hr = SetEndTime(end)))
            return hr;
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CAccessListService::OnRestoreFromArchive(ar);
}

// The entries were created on the service's root, so they have to follow it to the new one. They
// move after the base part has succeeded; if that fails, they stay where they are.
HRESULT CTimeRangeAccListService::MoveToRoot(CRouterData* root)
{
    HRESULT hr = CAccessListService::MoveToRoot(root);
    if (FAILED(hr))
        return hr;
    return MoveListToRoot(&m_cs, m_protocols, root);
}
