/*
 * Owns the ordered entries of an IP access list and keeps them together with the base service's
 * data when the list is copied, compared, stored or moved to another root. The work on entries is
 * left to shared list helpers, which receive the list and, in most calls, its critical section
 * m_cs. Copying, saving and loading treat the entries first and go on to the base only on success,
 * while comparing and moving begin with the base. The vector holds raw pointers, so entries must
 * be deleted explicitly.
 */
#include "Devstore/IPAccessListService.h"

#include "Devstore/IPEntryOps.h"
#include "Devstore/RootMoveOps.h"

using namespace devstore;

CIPAccessListService::CIPAccessListService(CRouterData** root) : CAccessListService(root) {}

CIPAccessListService::CIPAccessListService(CIPAccessListService& source) : CAccessListService(source)
{
    // The cast selects the assignment that duplicates the entries. Without it, overload resolution
    // would prefer the implicit copy assignment of this class, which works member by member on the
    // pointer vector.
    CIPAccessListService::operator=(static_cast<CAccessListService&>(source));
}

CIPAccessListService::~CIPAccessListService()
{
    // Destroying a vector of raw pointers does not delete what they point to, so the entries are
    // deleted here.
    ListClear(&m_cs, m_protocols, true);
}

HRESULT CIPAccessListService::AddProtocol(CIPAccessListProtocol** entry)
{
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    return ListAddNew(&m_cs, m_protocols, root, entry);
}

HRESULT CIPAccessListService::AddProtocol(PERMIT_OR_DENY_TYPE action, SERVER_PROTOCOL_TYPE protocol,
                                          const char* source, const char* sourceMask, const char* destination,
                                          const char* destinationMask, unsigned long portOrMessage,
                                          unsigned long destinationPort, const char* timeRange,
                                          const char* timeRangeName)
{
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    // All values are checked before an entry is appended, so a refused call leaves the list as it
    // was. ICMP with message 8, for example, returns E_INVALIDARG and adds nothing. Callers
    // without a time range pass empty texts, since null gives E_POINTER.
    return AddIPEntry(&m_cs, m_protocols, root, action, protocol, source, sourceMask, destination, destinationMask,
                      portOrMessage, destinationPort, timeRange, timeRangeName);
}

HRESULT CIPAccessListService::GetProtocol(int index, CIPAccessListProtocol** entry)
{
    return ListGet(&m_cs, m_protocols, index, entry);
}

HRESULT CIPAccessListService::GetNumberOfProtocols(int* count)
{
    return ListCount(&m_cs, m_protocols, count);
}

HRESULT CIPAccessListService::RemoveProtocol(CIPAccessListProtocol* entry)
{
    return ListRemovePtr(&m_cs, m_protocols, entry, true);
}

HRESULT CIPAccessListService::RemoveProtocol(int index)
{
    return ListRemoveAt(&m_cs, m_protocols, index, true);
}

CAccessListService& CIPAccessListService::operator=(CAccessListService& source)
{
    if (&source == this)
        return *this;
    // A source of another list type has no entries to offer, so the entries here stay and only the
    // base part is assigned.
    if (auto* list = dynamic_cast<CIPAccessListService*>(&source)) {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        // The source's entries are captured by ListSnapshot before AssignOwnedList starts on this
        // list. If the assignment fails, the base part is left untouched.
        if (FAILED(AssignOwnedList(&m_cs, m_protocols, root, ListSnapshot(&list->m_cs, list->m_protocols))))
            return *this;
    }
    CAccessListService::operator=(static_cast<CService&>(source));
    return *this;
}

int CIPAccessListService::operator==(CAccessListService& other)
{
    auto* list = dynamic_cast<CIPAccessListService*>(&other);
    if (list == nullptr || !CAccessListService::operator==(static_cast<CService&>(other)))
        return 0;
    if (list == this)
        return 1;
    // Order does not count: entries A, B match B, A. A caller that needs to notice reordered lines
    // must compare by index.
    return MatchAnyOrder(ListSnapshot(&m_cs, m_protocols), ListSnapshot(&list->m_cs, list->m_protocols)) ? 1 : 0;
}

long CIPAccessListService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        return SaveOwnedList(m_protocols, file, section, "ProtocolListCnt", "ProtocolMember",
                             CIPAccessListProtocol::kHeading);
    });
    if (FAILED(hr))
        return hr;
    return CAccessListService::SaveConfigFile(file, section);
}

long CIPAccessListService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    // Reading appends through AddProtocol, so the old entries must go first. With two entries
    // present and three in the file, the result is three, not five.
    HRESULT hr = ListClear(&m_cs, m_protocols, true);
    if (FAILED(hr))
        return hr;
    // Creating each entry through AddProtocol gives it this list's root.
    hr = ReadOwnedList<CIPAccessListProtocol>(file, section, kind, "ProtocolListCnt", "ProtocolMember",
                                              [&](CIPAccessListProtocol** e) { return AddProtocol(e); });
    if (FAILED(hr))
        return hr;
    return CAccessListService::ReadConfigFile(file, section, kind);
}

long CIPAccessListService::OnSaveToArchive(CArchiver& ar)
{
    // Archive exceptions are caught first so that ArchiveFailure can turn them into a result;
    // anything else becomes E_FAIL.
    try {
        SaveListToArchive(&m_cs, m_protocols, ar);
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CAccessListService::OnSaveToArchive(ar);
}

long CIPAccessListService::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        // Entries come before the base part, as in OnSaveToArchive. A text refused by an entry's
        // restore arrives as std::invalid_argument, which the general handler below would turn
        // into E_FAIL.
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

HRESULT CIPAccessListService::MoveToRoot(CRouterData* root)
{
    // The base moves first, and if it fails the entries are not moved.
    HRESULT hr = CAccessListService::MoveToRoot(root);
    if (FAILED(hr))
        return hr;
    return MoveListToRoot(&m_cs, m_protocols, root);
}
