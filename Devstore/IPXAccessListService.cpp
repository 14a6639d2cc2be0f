/*
 * Keeps an ordered list of IPX access list entries on top of the base access list. The
 * one-argument AddProtocol creates an entry and puts it in the list; the two longer overloads
 * check their arguments, call it and then fill the entry in. The list is guarded by m_cs, which is
 * either passed to the list helpers or held through Locked. Copying, saving, loading and moving
 * treat the entries and the base part as separate steps, and a failure in the first step keeps the
 * second from running.
 */
#include "Devstore/IPXAccessListService.h"

#include "Devstore/ModelUtil.h"
#include "Devstore/RootMoveOps.h"
#include "Devstore/ServiceListOps.h"

using namespace devstore;

CIPXAccessListService::CIPXAccessListService(CRouterData** root) : CAccessListService(root) {}

CIPXAccessListService::CIPXAccessListService(CIPXAccessListService& source) : CAccessListService(source)
{
    // The cast selects the overload taking CAccessListService&, which copies the entries. With the
    // argument's own type, overload resolution would prefer the assignment operator that the
    // compiler declares for this class.
    CIPXAccessListService::operator=(static_cast<CAccessListService&>(source));
}

CIPXAccessListService::~CIPXAccessListService()
{
    // The vector holds plain pointers, and its own destructor would not touch the entries behind
    // them, so the list has to be cleared here.
    ListClear(&m_cs, m_protocols, true);
}

HRESULT CIPXAccessListService::AddProtocol(CIPXAccessListProtocol** entry)
{
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    return ListAddNew(&m_cs, m_protocols, root, entry);
}

HRESULT CIPXAccessListService::AddProtocol(PERMIT_OR_DENY_TYPE action, const char* sourceNetwork,
                                           const char* sourceNode, const char* destinationNetwork,
                                           const char* destinationNode, const char* sourceSocket,
                                           const char* destinationSocket)
{
    if (sourceNetwork == nullptr || sourceNode == nullptr || destinationNetwork == nullptr ||
        destinationNode == nullptr || sourceSocket == nullptr || destinationSocket == nullptr)
        return E_POINTER;
    if (action != PERMIT_OR_DENY_PERMIT && action != PERMIT_OR_DENY_DENY)
        return E_INVALIDARG;
    // The checks all come before an entry is created, so a refused call leaves the list as it was.
    if (BreaksCommand({sourceNetwork, sourceNode, destinationNetwork, destinationNode, sourceSocket, destinationSocket}))
        return E_INVALIDARG;
    CIPXAccessListProtocol* entry = nullptr;
    HRESULT hr = AddProtocol(&entry);
    if (FAILED(hr))
        return hr;
    // The entry is already in the list at this point, and its fields are filled under the
    // service's lock. Service is not set, since this form describes the traffic by its sockets.
    return Locked([&] {
        entry->SAP = 0;
        entry->PermitOrDeny = action;
        entry->SourceNetwork = sourceNetwork;
        entry->SourceNode = sourceNode;
        entry->DestinationNetwork = destinationNetwork;
        entry->DestinationNode = destinationNode;
        entry->SourceSocket = sourceSocket;
        entry->DestinationSocket = destinationSocket;
        return S_OK;
    });
}

HRESULT CIPXAccessListService::AddProtocol(PERMIT_OR_DENY_TYPE action, const char* sourceNetwork,
                                           const char* sourceNode, const char* destinationNetwork,
                                           const char* destinationNode, int service)
{
    if (action != PERMIT_OR_DENY_PERMIT && action != PERMIT_OR_DENY_DENY)
        return E_INVALIDARG;
    // Null texts are not turned away here, unlike in the overload with sockets.
    if (BreaksCommand({sourceNetwork, sourceNode, destinationNetwork, destinationNode}))
        return E_INVALIDARG;
    CIPXAccessListProtocol* entry = nullptr;
    HRESULT hr = AddProtocol(&entry);
    if (FAILED(hr))
        return hr;
    // Only the four network and node texts are set; the two socket texts keep what the new entry
    // started with.
    return Locked([&] {
        entry->SAP = 1;
        entry->PermitOrDeny = action;
        entry->SourceNetwork = sourceNetwork;
        entry->SourceNode = sourceNode;
        entry->DestinationNetwork = destinationNetwork;
        entry->DestinationNode = destinationNode;
        entry->Service = service;
        return S_OK;
    });
}

HRESULT CIPXAccessListService::GetProtocol(int index, CIPXAccessListProtocol** entry)
{
    return ListGet(&m_cs, m_protocols, index, entry);
}

HRESULT CIPXAccessListService::GetNumberOfProtocols(int* count)
{
    return ListCount(&m_cs, m_protocols, count);
}

HRESULT CIPXAccessListService::RemoveProtocol(CIPXAccessListProtocol* entry)
{
    return ListRemovePtr(&m_cs, m_protocols, entry, true);
}

HRESULT CIPXAccessListService::RemoveProtocol(int index)
{
    return ListRemoveAt(&m_cs, m_protocols, index, true);
}

CAccessListService& CIPXAccessListService::operator=(CAccessListService& source)
{
    if (&source == this)
        return *this;
    // A source of another list class skips this block and contributes only its base part.
    if (auto* list = dynamic_cast<CIPXAccessListService*>(&source)) {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        // The snapshot is an argument, so it is finished before AssignOwnedList starts on this
        // list. If the assignment fails, the base part is left uncopied; the return type has no
        // room for an error, so the caller gets the list back as usual.
        if (FAILED(AssignOwnedList(&m_cs, m_protocols, root, ListSnapshot(&list->m_cs, list->m_protocols))))
            return *this;
    }
    // The cast picks the base overload that takes a CService&.
    CAccessListService::operator=(static_cast<CService&>(source));
    return *this;
}

int CIPXAccessListService::operator==(CAccessListService& other)
{
    auto* list = dynamic_cast<CIPXAccessListService*>(&other);
    if (list == nullptr || !CAccessListService::operator==(static_cast<CService&>(other)))
        return 0;
    if (list == this)
        return 1;
    // Order does not count: entries A, B match B, A. Entry equality includes the identity, so
    // equal texts alone do not make two entries match.
    return MatchAnyOrder(ListSnapshot(&m_cs, m_protocols), ListSnapshot(&list->m_cs, list->m_protocols)) ? 1 : 0;
}

long CIPXAccessListService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // The list is passed without m_cs because the surrounding Locked covers the whole write.
        return SaveOwnedList(m_protocols, file, section, "ProtocolListCnt", "ProtocolMember",
                             CIPXAccessListProtocol::kHeading);
    });
    if (FAILED(hr))
        return hr;
    return CAccessListService::SaveConfigFile(file, section);
}

long CIPXAccessListService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    // Clearing first makes the file's entries replace the present ones instead of being appended
    // to them. If the reading below then fails, the old entries are already gone.
    HRESULT hr = ListClear(&m_cs, m_protocols, true);
    if (FAILED(hr))
        return hr;
    // The count key and member prefix must match those in SaveConfigFile. The lambda names the
    // one-argument AddProtocol among its overloads, so an entry joins the list before its values
    // are read.
    hr = ReadOwnedList<CIPXAccessListProtocol>(file, section, kind, "ProtocolListCnt", "ProtocolMember",
                                               [&](CIPXAccessListProtocol** e) { return AddProtocol(e); });
    if (FAILED(hr))
        return hr;
    return CAccessListService::ReadConfigFile(file, section, kind);
}

long CIPXAccessListService::OnSaveToArchive(CArchiver& ar)
{
    try {
        // The entries precede the base part in the archive, and OnRestoreFromArchive takes them
        // back in the same order.
        SaveListToArchive(&m_cs, m_protocols, ar);
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CAccessListService::OnSaveToArchive(ar);
}

long CIPXAccessListService::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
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

HRESULT CIPXAccessListService::MoveToRoot(CRouterData* root)
{
    // The base part moves first; if it fails, the entries stay on their old root.
    HRESULT hr = CAccessListService::MoveToRoot(root);
    if (FAILED(hr))
        return hr;
    return MoveListToRoot(&m_cs, m_protocols, root);
}
