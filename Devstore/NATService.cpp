/*
 * Keeps a router's address translation settings: one address range with mask and name, the outside
 * connection, the inside connections, static translations and pools. Translations and pools belong
 * to the service, inside nodes are pointers to nodes it does not own, and the outside node is held
 * only as an id that is looked up on the root when asked for. Saving and reading handle this
 * class's values and lists first and the base class last, and the archive must be read in exactly
 * the order it was written. Node ids turn back into nodes only if the root already holds those
 * nodes. GeneratePATPool derives a pool and the inside list from the range and the root's LAN
 * interfaces.
 */
#include "Devstore/NATService.h"

#include "Localsys/IPAddress.h"

#include "Devstore/DataMessages.h"
#include "Devstore/DerivationOps.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/NodeIdentity.h"
#include "Devstore/ModelErrors.h"
#include "Devstore/RootMoveOps.h"
#include "Devstore/ServiceListOps.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPAddress.h"

using namespace devstore;

namespace {

// One section for the whole file, shared by the services that save a range, unlike the section
// name each object is handed.
constexpr const char* kTemplateSection = "NAT Settings";

// A text read from a file; one that could break a router command keeps the present value.
std::string SafeRead(const CIniFile& file, const char* section, const char* key, const std::string& present)
{
    return ReadSafeText(file, section, key, present, CIniFile::kMaxText);
}

}  // namespace

CNATService::CNATService(CRouterData** root, int overloaded) : CService(root), m_bOverloaded(overloaded) {}

CNATService::CNATService(CNATService& source) : CService(source)
{
    int overloaded = 0;
    source.GetOverloaded(&overloaded);
    m_bOverloaded = overloaded;
    // The cast selects the assignment that takes a CService, which gives this object its own
    // translations. Copying the list member by member would leave two services owning the same
    // items.
    CNATService::operator=(static_cast<CService&>(source));
}

CNATService::~CNATService()
{
    // The last argument tells whether the list owns its items. Pools and translations were made by
    // this service and go with it; inside nodes are borrowed from the router's interfaces and must
    // not be freed here.
    ListClear(&m_cs, m_natPools, true);
    ListClear(&m_cs, m_staticTranslations, true);
    ListClear(&m_cs, m_insideNodes, false);
}

// ---- pool ----

HRESULT CNATService::GetText(const std::string& field, char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] { return CopyCut(field, buffer, size); });
}

// Shared path of the text setters. An empty text is refused with the code the caller chose, so a
// setter can replace a value but not clear it; message is handed on to SetField with the new
// value.
HRESULT CNATService::SetText(std::string& field, const char* text, HRESULT emptyCode, unsigned int message)
{
    if (text == nullptr)
        return E_POINTER;
    if (*text == '\0')
        return emptyCode;
    if (HasCommandBreaker(text))
        return E_INVALIDARG;
    return SetField(field, std::string(text), message);
}

HRESULT CNATService::SetAddress(std::string& field, const char* text, HRESULT emptyCode, unsigned int message)
{
    if (text == nullptr)
        return E_POINTER;
    // The checks for an empty text and for command breakers run on the canonical form. The
    // temporary string lives until SetText returns, and SetText makes its own copy, so the pointer
    // stays valid long enough.
    return SetText(field, CIPAddress::Canonical(text).c_str(), emptyCode, message);
}

HRESULT CNATService::GetPoolStart(char* buffer, unsigned long size)
{
    return GetText(m_strPoolStart, buffer, size);
}

HRESULT CNATService::GetPoolEnd(char* buffer, unsigned long size)
{
    return GetText(m_strPoolEnd, buffer, size);
}

HRESULT CNATService::GetSubnetMask(char* buffer, unsigned long size)
{
    return GetText(m_strSubnetMask, buffer, size);
}

HRESULT CNATService::GetPoolName(char* buffer, unsigned long size)
{
    return GetText(m_strPoolName, buffer, size);
}

HRESULT CNATService::SetPoolStart(const char* address)
{
    return SetAddress(m_strPoolStart, address, E_NAT_POOL_ADDRESS_EMPTY, MT_DATA_NAT_SERVICE_POOL_START_CHANGED);
}

HRESULT CNATService::SetPoolEnd(const char* address)
{
    return SetAddress(m_strPoolEnd, address, E_NAT_POOL_ADDRESS_EMPTY, MT_DATA_NAT_SERVICE_POOL_END_CHANGED);
}

HRESULT CNATService::SetSubnetMask(const char* mask)
{
    // An empty mask is answered with the general argument error, while the two range ends have a
    // code of their own that callers can tell apart.
    return SetAddress(m_strSubnetMask, mask, E_INVALIDARG, MT_DATA_NAT_SERVICE_SUBNET_MASK_CHANGED);
}

HRESULT CNATService::SetPoolName(const char* name)
{
    return SetText(m_strPoolName, name, E_INVALIDARG, MT_DATA_NAT_SERVICE_POOL_NAME_CHANGED);
}

// ---- outside connection and flag ----

HRESULT CNATService::GetOutsideLayer2Node(CLayer2Node** node)
{
    if (node == nullptr)
        return E_POINTER;
    *node = nullptr;
    long id = 0;
    HRESULT hr = GetField(m_lOutsideLayer2NodeID, &id);
    if (FAILED(hr))
        return hr;
    // An id of 0 stands for no outside connection. Since the node is looked up at each call, the
    // service holds no pointer that could outlive it.
    if (id == 0)
        return E_UNEXPECTED;
    CRouterData* root = nullptr;
    hr = GetRouterDataPtr(&root);
    if (FAILED(hr))
        return hr;
    if (root == nullptr)
        return E_UNEXPECTED;
    hr = root->GetLayer2NodeByID(id, node);
    if (FAILED(hr))
        return hr;
    // A lookup that succeeds without a node is turned into a failure, so success means *node can
    // be used.
    return *node == nullptr ? E_UNEXPECTED : hr;
}

HRESULT CNATService::SetOutsideLayer2Node(CLayer2Node* node)
{
    if (node == nullptr)
        return E_POINTER;
    long id = 0;
    HRESULT hr = node->GetUniqueID(&id);
    if (FAILED(hr))
        return hr;
    // Only the id is kept. GetOutsideLayer2Node searches this service's own root, so the id is of
    // use only while that root has a node with it.
    return SetField(m_lOutsideLayer2NodeID, id, MT_DATA_NAT_SERVICE_OUTSIDE_LAYER2_NODE_CHANGED);
}

HRESULT CNATService::GetOverloaded(int* overloaded)
{
    return GetField(m_bOverloaded, overloaded);
}

HRESULT CNATService::SetOverloaded(int overloaded)
{
    return SetField(m_bOverloaded, overloaded, MT_DATA_NAT_SERVICE_OVERLOADED_CHANGED);
}

// ---- static translations ----

HRESULT CNATService::AddStaticTranslation(CStaticTranslation** translation)
{
    if (translation == nullptr)
        return E_INVALIDARG;
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    // The list owns the new item and the caller gets a pointer to fill in, not to free. That
    // pointer ends with RemoveStaticTranslation and with each new read of the service, which
    // clears the list.
    return ListAddNew(&m_cs, m_staticTranslations, root, translation);
}

HRESULT CNATService::AddStaticTranslation(const char* insideAddress, int insidePort, const char* outsideAddress,
                                          int outsidePort)
{
    // The arguments are checked before an item is made, so a refused call leaves the list as it
    // was. Port 0 passes; a negative one does not.
    if (insideAddress == nullptr || outsideAddress == nullptr || insidePort < 0 || outsidePort < 0)
        return E_INVALIDARG;
    if (HasCommandBreaker(insideAddress) || HasCommandBreaker(outsideAddress))
        return E_INVALIDARG;
    CStaticTranslation* translation = nullptr;
    HRESULT hr = AddStaticTranslation(&translation);
    if (FAILED(hr))
        return hr;
    // The item is already in the list at this point, so it is filled as one step under Locked.
    return Locked([&] {
        translation->InsideIPAddress = insideAddress;
        translation->InsidePort = insidePort;
        translation->OutsideIPAddress = outsideAddress;
        translation->OutsidePort = outsidePort;
        return S_OK;
    });
}

HRESULT CNATService::GetStaticTranslation(int index, CStaticTranslation** translation)
{
    return ListGet(&m_cs, m_staticTranslations, index, translation);
}

HRESULT CNATService::GetNumberOfStaticTranslations(int* count)
{
    return ListCount(&m_cs, m_staticTranslations, count);
}

HRESULT CNATService::RemoveStaticTranslation(int index)
{
    return ListRemoveAt(&m_cs, m_staticTranslations, index, true);
}

// ---- inside connections ----

HRESULT CNATService::AddInsideLayer2Node(CLayer2Node* node)
{
    return ListAddRef(&m_cs, m_insideNodes, &node);
}

HRESULT CNATService::GetInsideLayer2Node(int index, CLayer2Node** node)
{
    return ListGet(&m_cs, m_insideNodes, index, node);
}

HRESULT CNATService::GetNumberOfInsideLayer2Nodes(int* count)
{
    return ListCount(&m_cs, m_insideNodes, count);
}

HRESULT CNATService::RemoveInsideLayer2Node(int index)
{
    // Drops the reference only; the node itself stays with its interface.
    return ListRemoveAt(&m_cs, m_insideNodes, index, false);
}

HRESULT CNATService::RemoveInsideLayer2Node(CLayer2Node* node)
{
    return Locked([&] {
        // Takes out each entry that points to node. A node that is not in the list, null included,
        // changes nothing and still gives S_OK.
        std::erase(m_insideNodes, node);
        return S_OK;
    });
}

// ---- NAT pools ----

HRESULT CNATService::AddNATPool(CNatPool** pool)
{
    if (pool == nullptr)
        return E_INVALIDARG;
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    return ListAddNew(&m_cs, m_natPools, root, pool);
}

HRESULT CNATService::AddNATPool(const char* first, const char* last, const char* mask, const char* name)
{
    if (first == nullptr || last == nullptr || mask == nullptr || name == nullptr)
        return E_INVALIDARG;
    // The four texts are checked before the pool is made, so a refused one leaves no blank pool in
    // the list.
    for (const char* text : {first, last, mask, name})
        if (HasCommandBreaker(text))
            return E_INVALIDARG;
    CNatPool* pool = nullptr;
    HRESULT hr = AddNATPool(&pool);
    if (FAILED(hr))
        return hr;
    return Locked([&] {
        pool->FirstAddress = first;
        pool->LastAddress = last;
        pool->NetworkSubnetMask = mask;
        pool->PoolName = name;
        return S_OK;
    });
}

HRESULT CNATService::GetNATPool(int index, CNatPool** pool)
{
    return ListGet(&m_cs, m_natPools, index, pool);
}

HRESULT CNATService::GetNumberOfNATPools(int* count)
{
    return ListCount(&m_cs, m_natPools, count);
}

HRESULT CNATService::RemoveNATPool(int index)
{
    return ListRemoveAt(&m_cs, m_natPools, index, true);
}

// ---- copy and comparison ----

CService& CNATService::operator=(CService& source)
{
    if (&source == this)
        return *this;
    // A service of another kind has none of these fields; then only the base class part below is
    // copied.
    auto* other = dynamic_cast<CNATService*>(&source);
    if (other != nullptr) {
        std::string start, end, mask, name;
        int overloaded = 0;
        // The values are taken in one step from the source and set after its block has ended, so
        // the setters here do not run inside the source's lock. Two services assigned to each
        // other on two threads could otherwise wait for each other.
        other->Locked([&] {
            start = other->m_strPoolStart;
            end = other->m_strPoolEnd;
            mask = other->m_strSubnetMask;
            name = other->m_strPoolName;
            overloaded = other->m_bOverloaded;
            return S_OK;
        });
        // The setters refuse empty texts, so a value the source does not have leaves this object's
        // own in place.
        SetPoolStart(start.c_str());
        SetPoolEnd(end.c_str());
        SetSubnetMask(mask.c_str());
        SetPoolName(name.c_str());
        CLayer2Node* outside = nullptr;
        // Without an outside node in the source the lookup fails, and the present id is kept.
        if (SUCCEEDED(other->GetOutsideLayer2Node(&outside)) && outside != nullptr)
            SetOutsideLayer2Node(outside);
        Locked([&] {
            // Written straight to the field, without the change message that SetOverloaded passes
            // on.
            m_bOverloaded = overloaded;
            return S_OK;
        });
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        // The translations are assigned on this service's root, not the source's. If that fails,
        // the copy ends here, before the inside nodes and the base class values.
        if (FAILED(AssignOwnedList(&m_cs, m_staticTranslations, root,
                                   ListSnapshot(&other->m_cs, other->m_staticTranslations))))
            return *this;
        // Nodes are copied as pointers, so afterwards both services refer to the same ones. The
        // source's list is taken before this one is cleared.
        std::vector<CLayer2Node*> inside = ListSnapshot(&other->m_cs, other->m_insideNodes);
        if (FAILED(ListClear(&m_cs, m_insideNodes, false)))
            return *this;
        for (CLayer2Node* node : inside)
            AddInsideLayer2Node(node);
    }
    CService::operator=(source);
    return *this;
}

int CNATService::operator==(CService& other)
{
    if (!CService::operator==(other))
        return 0;
    auto* o = dynamic_cast<CNATService*>(&other);
    if (o == nullptr)
        return 0;
    if (o == this)
        return 1;
    // Each side's values are copied out under that side's own lock and compared afterwards, so the
    // two locks are not held together.
    struct Values {
        std::string start, end, mask, name;
        int overloaded;
        bool operator==(const Values&) const = default;
    };
    auto values = [](CNATService* s) {
        Values v{};
        s->Locked([&] {
            v = Values{s->m_strPoolStart, s->m_strPoolEnd, s->m_strSubnetMask, s->m_strPoolName, s->m_bOverloaded};
            return S_OK;
        });
        return v;
    };
    if (!(values(this) == values(o)))
        return 0;
    // Both start as null, so a side whose lookup fails takes part in the comparison as having no
    // node.
    CLayer2Node* mine = nullptr;
    CLayer2Node* theirs = nullptr;
    GetOutsideLayer2Node(&mine);
    o->GetOutsideLayer2Node(&theirs);
    if (!SameByIdentity(mine, theirs))
        return 0;
    std::vector<CStaticTranslation*> a = ListSnapshot(&m_cs, m_staticTranslations);
    std::vector<CStaticTranslation*> b = ListSnapshot(&o->m_cs, o->m_staticTranslations);
    // Order does not matter. The match is made both ways so that an item held by one side alone
    // counts whichever side it is on.
    if (!MatchAnyOrder(a, b) || !MatchAnyOrder(b, a))
        return 0;
    std::vector<CLayer2Node*> insideA = ListSnapshot(&m_cs, m_insideNodes);
    std::vector<CLayer2Node*> insideB = ListSnapshot(&o->m_cs, o->m_insideNodes);
    return SameSetByIdentity(insideA, insideB) && SameSetByIdentity(insideB, insideA) ? 1 : 0;
}

// ---- configuration file ----

long CNATService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        HRESULT hr = Locked([&] {
            // The chain stops at the first refused write. The three template keys are common to
            // the services, so after a full save they show the range of the one saved last.
            bool ok = WriteIniString(file, kTemplateSection, "FirstAddress", m_strPoolStart.c_str()) &&
                      WriteIniString(file, kTemplateSection, "LastAddress", m_strPoolEnd.c_str()) &&
                      WriteIniString(file, kTemplateSection, "NetworkSubnetMask", m_strSubnetMask.c_str()) &&
                      WriteIniString(file, section, "Pool Name", m_strPoolName.c_str()) &&
                      WriteIniInt(file, section, "nOutsideLayer2NodeID", static_cast<int>(m_lOutsideLayer2NodeID)) &&
                      WriteIniInt(file, section, "Overloaded Flag", m_bOverloaded) &&
                      // The service's own range, so that a NAT and a PAT service each read theirs back.
                      WriteIniString(file, section, "Pool Start", m_strPoolStart.c_str()) &&
                      WriteIniString(file, section, "Pool End", m_strPoolEnd.c_str()) &&
                      WriteIniString(file, section, "Pool Mask", m_strSubnetMask.c_str());
            return ok ? S_OK : E_FAIL;
        });
        if (FAILED(hr))
            return E_FAIL;
        // Works on a snapshot of the list, so this service's lock need not be held while the items
        // write themselves.
        if (FAILED(SaveOwnedList(ListSnapshot(&m_cs, m_staticTranslations), file, section, "StaticTranslationListCount",
                                 "StaticTranslationListItem", CStaticTranslation::kHeading)))
            return E_FAIL;
        if (FAILED(SaveOwnedList(ListSnapshot(&m_cs, m_natPools), file, section, "NatPoolListCount", "NatPoolListItem",
                                 CNatPool::kHeading)))
            return E_FAIL;
        std::vector<CLayer2Node*> inside = ListSnapshot(&m_cs, m_insideNodes);
        // The count goes first, then one key per node: two nodes give a count of 2 and members 0
        // and 1. The reader refuses the file when a member below the count is absent, so no index
        // may be skipped here.
        if (!WriteIniInt(file, section, "InsideLayer2NodeListCnt", static_cast<int>(inside.size())))
            return E_FAIL;
        for (size_t i = 0; i < inside.size(); ++i) {
            long id = 0;
            hr = inside[i]->GetUniqueID(&id);
            if (FAILED(hr))
                return hr;
            if (!WriteIniInt(file, section, ItemKey("InsideLayer2NodeMember", static_cast<int>(i)).c_str(),
                             static_cast<int>(id)))
                return E_FAIL;
        }
    } catch (...) {
        return E_FAIL;
    }
    return CService::SaveConfigFile(file, section);
}

long CNATService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        HRESULT hr = Locked([&] {
            if (kind == CFG_2_3_FORMAT || kind == CFG_BOTH) {
                m_strPoolStart = SafeRead(file, kTemplateSection, "FirstAddress", m_strPoolStart);
                m_strPoolEnd = SafeRead(file, kTemplateSection, "LastAddress", m_strPoolEnd);
                m_strSubnetMask = SafeRead(file, kTemplateSection, "NetworkSubnetMask", m_strSubnetMask);
            }
            // The own keys, where present, hold this service's range.
            m_strPoolStart = SafeRead(file, section, "Pool Start", m_strPoolStart);
            m_strPoolEnd = SafeRead(file, section, "Pool End", m_strPoolEnd);
            m_strSubnetMask = SafeRead(file, section, "Pool Mask", m_strSubnetMask);
            // Brings the addresses to the form the setters store. The comparison of services and
            // the template claims below both compare plain text, so two spellings of one address
            // would count as different.
            for (std::string* address : {&m_strPoolStart, &m_strPoolEnd, &m_strSubnetMask})
                *address = CIPAddress::Canonical(*address);
            m_strPoolName = SafeRead(file, section, "Pool Name", m_strPoolName);
            m_bOverloaded = ReadIniInt(file, section, "Overloaded Flag", m_bOverloaded);
            // The present id is the default, so a section without the key leaves the outside
            // connection as it is.
            m_lOutsideLayer2NodeID =
                ReadIniInt(file, section, "nOutsideLayer2NodeID", static_cast<int>(m_lOutsideLayer2NodeID));
            return S_OK;
        });
        if (FAILED(hr))
            return hr;
        // In a whole file the template's range, when edited, is taken by the services whose range it showed.
        if (kind == CFG_2_3_FORMAT || kind == CFG_BOTH) {
            // Pointers to members let one loop claim the three keys. Each is claimed separately,
            // so an edited mask can be taken while the two range ends stay.
            const std::pair<const char*, std::string CNATService::*> shared[] = {
                {"FirstAddress", &CNATService::m_strPoolStart},
                {"LastAddress", &CNATService::m_strPoolEnd},
                {"NetworkSubnetMask", &CNATService::m_strSubnetMask}};
            for (const auto& entry : shared) {
                const char* key = entry.first;
                std::string CNATService::*field = entry.second;
                std::string own;
                // Taken after the own keys were read, because the claim must carry this service's
                // value and not the one the template shows.
                Locked([&] {
                    own = this->*field;
                    return S_OK;
                });
                // The callback runs later, when the scope's Apply is called, so this service must
                // still exist then. A text that would break a command falls back to the present
                // value and still counts as taken; only a failing Locked makes the claim answer
                // false.
                ClaimTemplateKey(kTemplateSection, key, own, [this, key, field](const CIniFile& f) {
                    return Locked([&] {
                        this->*field = CIPAddress::Canonical(SafeRead(f, kTemplateSection, key, this->*field));
                        return S_OK;
                    }) == S_OK;
                });
            }
        }
        // Cleared first so that reading replaces the list and does not add to it. Pointers handed
        // out for the old items end here.
        hr = ListClear(&m_cs, m_staticTranslations, true);
        if (FAILED(hr))
            return hr;
        hr = ReadOwnedList<CStaticTranslation>(
            file, section, kind, "StaticTranslationListCount", "StaticTranslationListItem",
            [&](CStaticTranslation** item) { return AddStaticTranslation(item); });
        if (FAILED(hr))
            return E_FAIL;
        hr = ListClear(&m_cs, m_natPools, true);
        if (FAILED(hr))
            return hr;
        hr = ReadOwnedList<CNatPool>(file, section, kind, "NatPoolListCount", "NatPoolListItem",
                                     [&](CNatPool** item) { return AddNATPool(item); });
        if (FAILED(hr))
            return E_FAIL;
        hr = ListClear(&m_cs, m_insideNodes, false);
        if (FAILED(hr))
            return hr;
        CRouterData* root = nullptr;
        GetRouterDataPtr(&root);
        int count = 0;
        // An absent count means no inside nodes. A negative one or one above kMaxListCount is
        // refused before the loop starts.
        if (!ReadIniCount(file, section, "InsideLayer2NodeListCnt", &count))
            return E_FAIL;
        // Ids can be resolved only against nodes the root already has, so the interfaces must be
        // read before this service. Without a root the loop is skipped and the list stays empty.
        for (int i = 0; i < count && root != nullptr; ++i) {
            std::string key = ItemKey("InsideLayer2NodeMember", i);
            // A missing member key means the count and the list disagree, and the read fails. An
            // id that no node answers to is milder: that entry is passed over.
            if (!IniHasKey(file, section, key.c_str()))
                return E_FAIL;
            long id = ReadIniInt(file, section, key.c_str(), 0);
            CLayer2Node* node = nullptr;
            if (SUCCEEDED(root->GetLayer2NodeByID(id, &node)) && node != nullptr) {
                hr = AddInsideLayer2Node(node);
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

long CNATService::OnSaveToArchive(CArchiver& ar)
{
    try {
        SaveListToArchive(&m_cs, m_staticTranslations, ar);
        std::vector<CLayer2Node*> inside = ListSnapshot(&m_cs, m_insideNodes);
        // The count is written as an int and each id as a long. OnRestoreFromArchive reads the
        // same types in the same order, so a change to one method needs the same change in the
        // other.
        ar << static_cast<int>(inside.size());
        for (CLayer2Node* node : inside) {
            long id = 0;
            HRESULT hr = node->GetUniqueID(&id);
            if (FAILED(hr))
                return hr;
            ar << id;
        }
        SaveListToArchive(&m_cs, m_natPools, ar);
        HRESULT hr = Locked([&] {
            // These six values come after the three lists and are read back in this sequence; a
            // new one must be added at the same place on both sides.
            ar << m_strPoolStart << m_strPoolEnd << m_strSubnetMask << m_strPoolName << m_bOverloaded
               << m_lOutsideLayer2NodeID;
            return S_OK;
        });
        if (FAILED(hr))
            return hr;
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnSaveToArchive(ar);
}

long CNATService::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        CRouterData* root = nullptr;
        HRESULT hr = GetRouterDataPtr(&root);
        if (FAILED(hr))
            return hr;
        hr = RestoreListFromArchive(&m_cs, m_staticTranslations, root, ar);
        if (FAILED(hr))
            return E_FAIL;
        hr = ListClear(&m_cs, m_insideNodes, false);
        if (FAILED(hr))
            return hr;
        int count = ReadArchiveCount(ar);
        for (int i = 0; i < count; ++i) {
            long id = 0;
            // The id is read before the root and the lookup are tested, so an entry that cannot be
            // resolved still moves the archive on to the next one.
            ar >> id;
            CLayer2Node* node = nullptr;
            if (root != nullptr && SUCCEEDED(root->GetLayer2NodeByID(id, &node)) && node != nullptr) {
                hr = AddInsideLayer2Node(node);
                if (FAILED(hr))
                    return hr;
            }
        }
        hr = RestoreListFromArchive(&m_cs, m_natPools, root, ar);
        if (FAILED(hr))
            return hr;
        // Read into locals and checked before any is stored, so a refused text leaves these six
        // fields unchanged. The lists have already been replaced by then.
        std::string start, end, mask, name;
        int overloaded = 0;
        long outside = 0;
        ar >> start >> end >> mask >> name >> overloaded >> outside;
        for (const std::string* text : {&start, &end, &mask, &name})
            if (HasCommandBreaker(text->c_str()))
                return E_FAIL;
        // Stored directly and not through the setters, so empty values are restored as well and no
        // change messages are passed on.
        Locked([&] {
            m_strPoolStart = CIPAddress::Canonical(start);
            m_strPoolEnd = CIPAddress::Canonical(end);
            m_strSubnetMask = CIPAddress::Canonical(mask);
            m_strPoolName = name;
            m_bOverloaded = overloaded;
            m_lOutsideLayer2NodeID = outside;
            return S_OK;
        });
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnRestoreFromArchive(ar);
}

// ---- derivation ----

long CNATService::GeneratePATPool()
{
    try {
        CRouterData* root = nullptr;
        HRESULT hr = GetRouterDataPtr(&root);
        if (FAILED(hr))
            return hr;
        if (root == nullptr)
            return E_UNEXPECTED;
        // The getters cut to fit and terminate: 30 characters are ample for a dotted address of at
        // most 15, and a pool name keeps its first 127. The first getter to fail ends the chain
        // and its code is returned.
        char start[30] = {}, end[30] = {}, mask[30] = {}, name[128] = {};
        hr = GetPoolStart(start, sizeof start);
        if (SUCCEEDED(hr))
            hr = GetPoolEnd(end, sizeof end);
        if (SUCCEEDED(hr))
            hr = GetSubnetMask(mask, sizeof mask);
        if (SUCCEEDED(hr))
            hr = GetPoolName(name, sizeof name);
        if (FAILED(hr))
            return hr;
        // The pool's mask is worked out from the start address and the service's mask;
        // m_strSubnetMask itself does not change.
        std::string poolMask = PoolMask(start, mask);
        // Adds to the pools already there and clears none, so a second run on the same service
        // gives a second pool.
        hr = AddNATPool(start, end, poolMask.c_str(), name);
        if (FAILED(hr))
            return hr;
        int lanCount = 0;
        hr = root->get_NumberOfLANInterfaces(&lanCount);
        if (FAILED(hr))
            return hr;
        for (int i = 0; i < lanCount; ++i) {
            CInterface* itf = nullptr;
            hr = root->GetLANInterface(i, &itf);
            if (FAILED(hr))
                return hr;
            CLayer2Node* node = nullptr;
            // Only the first layer-2 node of each LAN interface becomes an inside connection. A
            // failing lookup ends the derivation with its code.
            hr = itf->GetLayer2Node(0, &node);
            if (FAILED(hr))
                return hr;
            hr = AddInsideLayer2Node(node);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

long CNATService::GenerateSimplePool()
{
    // Both derivations give the same result; the overloaded flag plays no part in either.
    return GeneratePATPool();
}

HRESULT CNATService::MoveToRoot(CRouterData* root)
{
    // The base class moves first, then the owned items, then the references to inside nodes; the
    // first failure is returned and the later steps are not run. The outside connection needs no
    // step of its own because it is held as an id.
    HRESULT hr = CService::MoveToRoot(root);
    if (FAILED(hr) || FAILED(hr = MoveListToRoot(&m_cs, m_staticTranslations, root)) ||
        FAILED(hr = MoveListToRoot(&m_cs, m_natPools, root)))
        return hr;
    return MoveNodeRefs(&m_cs, m_insideNodes, root);
}
