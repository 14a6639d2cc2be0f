/*
 * Keeps two lists of layer-2 node pointers, inside and outside, on top of the plain service part,
 * and guards both with the one lock m_cs. The editing calls are thin wrappers around the shared
 * list helpers. A pointer cannot be stored in a file, so saving turns a node into a pair of
 * numbers, its interface's ID and its own, and loading looks that pair up again through the router
 * data root. The interfaces and their nodes must therefore already be under the root when a list
 * is loaded. Assignment, loading and saving deal with the node lists first and then hand over to
 * CService.
 */
#include "Devstore/AccessListService.h"

#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/NodeIdentity.h"
#include "Devstore/RootMoveOps.h"
#include "Devstore/ServiceListOps.h"
#include "Devstore/routerdata.h"

using namespace devstore;

CAccessListService::CAccessListService(CRouterData** root) : CService(root) {}

CAccessListService::CAccessListService(CAccessListService& source) : CService(source)
{
    // Both lists are still empty at this point. The cast picks the CService& overload, which does
    // the whole copy.
    CAccessListService::operator=(static_cast<CService&>(source));
}

CAccessListService::~CAccessListService()
{
    RemoveAllNodes();
}

HRESULT CAccessListService::RemoveAllNodes()
{
    // The inside list goes first; if clearing it fails, the outside list is left as it is and the
    // caller gets that code.
    HRESULT hr = ListClear(&m_cs, m_insideNodes, false);
    if (FAILED(hr))
        return hr;
    return ListClear(&m_cs, m_outsideNodes, false);
}

// ---- node lists ----

HRESULT CAccessListService::AddInsideLayer2Node(CLayer2Node** node)
{
    return ListAddRef(&m_cs, m_insideNodes, node);
}

HRESULT CAccessListService::GetInsideLayer2Node(int index, CLayer2Node** node)
{
    return ListGet(&m_cs, m_insideNodes, index, node);
}

HRESULT CAccessListService::GetNumberOfInsideLayer2Nodes(int* count)
{
    return ListCount(&m_cs, m_insideNodes, count);
}

HRESULT CAccessListService::RemoveInsideLayer2Node(CLayer2Node* node)
{
    return ListRemovePtr(&m_cs, m_insideNodes, node, false);
}

// A literal 0 selects this overload and not the pointer one, because int is the exact match.
HRESULT CAccessListService::RemoveInsideLayer2Node(int index)
{
    return ListRemoveAt(&m_cs, m_insideNodes, index, false);
}

HRESULT CAccessListService::AddOutsideLayer2Node(CLayer2Node** node)
{
    return ListAddRef(&m_cs, m_outsideNodes, node);
}

HRESULT CAccessListService::GetOutsideLayer2Node(int index, CLayer2Node** node)
{
    return ListGet(&m_cs, m_outsideNodes, index, node);
}

HRESULT CAccessListService::GetNumberOfOutsideLayer2Nodes(int* count)
{
    return ListCount(&m_cs, m_outsideNodes, count);
}

HRESULT CAccessListService::RemoveOutsideLayer2Node(CLayer2Node* node)
{
    return ListRemovePtr(&m_cs, m_outsideNodes, node, false);
}

HRESULT CAccessListService::RemoveOutsideLayer2Node(int index)
{
    return ListRemoveAt(&m_cs, m_outsideNodes, index, false);
}

// ---- copy and comparison ----

CService& CAccessListService::operator=(CService& source)
{
    if (&source == this)
        return *this;
    // A source that is some other kind of service has no node lists to give: this object then
    // keeps its own nodes and takes over just the service part.
    if (auto* list = dynamic_cast<CAccessListService*>(&source)) {
        // Both lists are copied to locals under the source's lock before anything here is cleared,
        // so the loops below do not depend on the source's vectors.
        std::vector<CLayer2Node*> inside = ListSnapshot(&list->m_cs, list->m_insideNodes);
        std::vector<CLayer2Node*> outside = ListSnapshot(&list->m_cs, list->m_outsideNodes);
        // On failure the service part stays unchanged too, since the base assignment comes last.
        if (FAILED(RemoveAllNodes()))
            return *this;
        for (CLayer2Node* node : inside)
            AddInsideLayer2Node(&node);
        for (CLayer2Node* node : outside)
            AddOutsideLayer2Node(&node);
    }
    CService::operator=(source);
    return *this;
}

int CAccessListService::operator==(CService& other)
{
    if (!CService::operator==(other))
        return 0;
    auto* list = dynamic_cast<CAccessListService*>(&other);
    if (list == nullptr)
        return 0;
    // Comparing an object with itself ends here, without making the four list copies.
    if (list == this)
        return 1;
    std::vector<CLayer2Node*> otherInside = ListSnapshot(&list->m_cs, list->m_insideNodes);
    std::vector<CLayer2Node*> otherOutside = ListSnapshot(&list->m_cs, list->m_outsideNodes);
    std::vector<CLayer2Node*> inside = ListSnapshot(&m_cs, m_insideNodes);
    std::vector<CLayer2Node*> outside = ListSnapshot(&m_cs, m_outsideNodes);
    // Nodes count as the same by identity: the other list may belong to another root.
    return SameSetByIdentity(inside, otherInside) && SameSetByIdentity(outside, otherOutside) ? 1 : 0;
}

CAccessListService& CAccessListService::operator=(CAccessListService& source)
{
    CAccessListService::operator=(static_cast<CService&>(source));
    return *this;
}

int CAccessListService::operator==(CAccessListService& other)
{
    return CAccessListService::operator==(static_cast<CService&>(other));
}

// ---- lookups ----

HRESULT CAccessListService::ResolveNode(long interfaceID, long nodeID, CLayer2Node** node)
{
    *node = nullptr;
    // Goes in two steps, from root to interface and from interface to node. A lookup that reports
    // success but yields null becomes E_UNEXPECTED, so after S_OK the caller can use *node without
    // a null check.
    CRouterData* root = nullptr;
    HRESULT hr = GetRouterDataPtr(&root);
    if (FAILED(hr))
        return hr;
    if (root == nullptr)
        return E_UNEXPECTED;
    CInterface* itf = nullptr;
    hr = root->GetInterfaceByID(interfaceID, &itf);
    if (FAILED(hr))
        return hr;
    if (itf == nullptr)
        return E_UNEXPECTED;
    hr = itf->GetLayer2NodeByID(nodeID, node);
    if (FAILED(hr))
        return hr;
    return *node == nullptr ? E_UNEXPECTED : S_OK;
}

HRESULT CAccessListService::ParentIDOf(CLayer2Node* node, long* interfaceID)
{
    // The parent ID reported by the node is not handed on directly: it serves to find the
    // interface, whose own GetUniqueID supplies the result. A node whose interface cannot be found
    // under the root thus gives an error and not a number.
    long id = 0;
    HRESULT hr = node->GetParentID(&id);
    if (FAILED(hr))
        return hr;
    CRouterData* root = nullptr;
    hr = GetRouterDataPtr(&root);
    if (FAILED(hr))
        return hr;
    if (root == nullptr)
        return E_UNEXPECTED;
    CInterface* itf = nullptr;
    hr = root->GetInterfaceByID(id, &itf);
    if (FAILED(hr))
        return hr;
    if (itf == nullptr)
        return E_UNEXPECTED;
    return itf->GetUniqueID(interfaceID);
}

// ---- configuration file ----

long CAccessListService::SaveBaseConfig(CIniFile& file, const char* section)
{
    struct Side {
        std::vector<CLayer2Node*> nodes;
        const char* countKey;
        const char* interfaceWord;
        const char* nodeWord;
    };
    // Working on snapshots keeps the count and the entries in step, even if a node is added or
    // removed while the section is being written.
    Side sides[] = {
        {ListSnapshot(&m_cs, m_insideNodes), "InsideLayer2NodeListCnt", "InsideInterfaceMember",
         "InsideLayer2NodeMember"},
        {ListSnapshot(&m_cs, m_outsideNodes), "OutsideLayer2NodeListCnt", "OutsideInterfaceMember",
         "OutsideLayer2NodeMember"},
    };
    for (Side& side : sides) {
        if (!WriteIniInt(file, section, side.countKey, static_cast<int>(side.nodes.size())))
            return E_FAIL;
        // One inside node with ID 7 on interface 3 gives a count of 1 and, under the two keys
        // built for index 0, the values 3 and 7.
        for (size_t i = 0; i < side.nodes.size(); ++i) {
            long parentID = 0, nodeID = 0;
            HRESULT hr = ParentIDOf(side.nodes[i], &parentID);
            if (FAILED(hr))
                return hr;
            hr = side.nodes[i]->GetUniqueID(&nodeID);
            if (FAILED(hr))
                return hr;
            int index = static_cast<int>(i);
            if (!WriteIniInt(file, section, ItemKey(side.interfaceWord, index).c_str(), static_cast<int>(parentID)) ||
                !WriteIniInt(file, section, ItemKey(side.nodeWord, index).c_str(), static_cast<int>(nodeID)))
                return E_FAIL;
        }
    }
    return CService::SaveConfigFile(file, section);
}

long CAccessListService::ReadBaseConfig(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    struct Side {
        // Points at the member vector itself, because reading has to fill it; the saving side
        // holds a copy instead.
        std::vector<CLayer2Node*>* nodes;
        const char* countKey;
        const char* interfaceWord;
        const char* nodeWord;
    };
    Side sides[] = {
        {&m_insideNodes, "InsideLayer2NodeListCnt", "InsideInterfaceMember", "InsideLayer2NodeMember"},
        {&m_outsideNodes, "OutsideLayer2NodeListCnt", "OutsideInterfaceMember", "OutsideLayer2NodeMember"},
    };
    for (Side& side : sides) {
        // Entries from the file replace the present ones. The outside list is cleared only after
        // the inside list has been read, so an error in the inside part leaves the outside nodes
        // in place.
        HRESULT hr = ListClear(&m_cs, *side.nodes, false);
        if (FAILED(hr))
            return hr;
        // With 0 as the default, a section without the count key leaves the list empty.
        int count = ReadIniInt(file, section, side.countKey, 0);
        for (int i = 0; i < count; ++i) {
            long interfaceID = ReadIniInt(file, section, ItemKey(side.interfaceWord, i).c_str(), 0);
            long nodeID = ReadIniInt(file, section, ItemKey(side.nodeWord, i).c_str(), 0);
            CLayer2Node* node = nullptr;
            // The first pair that cannot be resolved ends the read with the lookup's code, before
            // the service part is reached.
            hr = ResolveNode(interfaceID, nodeID, &node);
            if (FAILED(hr))
                return hr;
            hr = ListAddRef(&m_cs, *side.nodes, &node);
            if (FAILED(hr))
                return hr;
        }
    }
    return CService::ReadConfigFile(file, section, kind);
}

long CAccessListService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    // Copying lists and building keys can throw. The catch turns this into a result code, and it
    // covers the service part as well, which is saved from inside SaveBaseConfig.
    try {
        return SaveBaseConfig(file, section);
    } catch (...) {
        return E_FAIL;
    }
}

long CAccessListService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        return ReadBaseConfig(file, section, kind);
    } catch (...) {
        return E_FAIL;
    }
}

// ---- archive ----

long CAccessListService::OnSaveToArchive(CArchiver& ar)
{
    try {
        for (std::vector<CLayer2Node*>* list : {&m_insideNodes, &m_outsideNodes}) {
            std::vector<CLayer2Node*> nodes = ListSnapshot(&m_cs, *list);
            // The count goes ahead of the pairs so that restoring knows how many to take. Node 7
            // on interface 3 inside and no node outside give the sequence 1, 3, 7, 0.
            ar << static_cast<int>(nodes.size());
            for (CLayer2Node* node : nodes) {
                long parentID = 0, nodeID = 0;
                HRESULT hr = ParentIDOf(node, &parentID);
                if (FAILED(hr))
                    return hr;
                hr = node->GetUniqueID(&nodeID);
                if (FAILED(hr))
                    return hr;
                ar << parentID << nodeID;
            }
        }
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnSaveToArchive(ar);
}

long CAccessListService::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        for (std::vector<CLayer2Node*>* list : {&m_insideNodes, &m_outsideNodes}) {
            HRESULT hr = ListClear(&m_cs, *list, false);
            if (FAILED(hr))
                return hr;
            int count = ReadArchiveCount(ar);
            for (int i = 0; i < count; ++i) {
                long interfaceID = 0, nodeID = 0;
                // The order must match the saving side: interface ID, then node ID, with the
                // inside list before the outside list.
                ar >> interfaceID >> nodeID;
                CLayer2Node* node = nullptr;
                hr = ResolveNode(interfaceID, nodeID, &node);
                if (FAILED(hr))
                    return hr;
                hr = ListAddRef(&m_cs, *list, &node);
                if (FAILED(hr))
                    return hr;
            }
        }
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    // The service part was written after both lists, so it can be read only once both have been
    // taken from the archive.
    return CService::OnRestoreFromArchive(ar);
}

HRESULT CAccessListService::MoveToRoot(CRouterData* root)
{
    HRESULT hr = CService::MoveToRoot(root);
    // The inside nodes are moved only if the base move succeeded, since || stops at the first
    // failure. The inner assignment puts the second result into hr, so one return serves both
    // cases.
    if (FAILED(hr) || FAILED(hr = MoveNodeRefs(&m_cs, m_insideNodes, root)))
        return hr;
    return MoveNodeRefs(&m_cs, m_outsideNodes, root);
}
