// Helpers shared by the IP and IPX routing services: connection references in files and
// archives, comparisons of referenced objects, and walks over the model's connections.
#pragma once

#include "Devstore/IPAccessListService.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/ModelWalk.h"
#include "Devstore/ServiceListOps.h"
#include "Devstore/routerdata.h"
#include "Localsys/IniFile.h"
#include "Parcelo/Archiver.h"

#include <string>
#include <vector>

namespace devstore {

// The same model object: the same pointer, or (across two models) the same identity.
inline bool SameObject(CUniqueListMember* a, CUniqueListMember* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    long ia = -1, ib = -1;
    return SUCCEEDED(a->GetUniqueID(&ia)) && SUCCEEDED(b->GetUniqueID(&ib)) && ia >= 0 && ia == ib;
}

inline bool SameNode(CLayer2Node* a, CLayer2Node* b) { return SameObject(a, b); }

// Equal counts and every node of theirs found in mine.
inline bool NodesMatch(const std::vector<CLayer2Node*>& mine, const std::vector<CLayer2Node*>& theirs)
{
    if (mine.size() != theirs.size())
        return false;
    for (CLayer2Node* wanted : theirs) {
        bool found = false;
        for (CLayer2Node* node : mine)
            if (SameNode(node, wanted)) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

// Equal counts and every record of theirs present in mine as the very same object.
template <class T>
bool SameObjectsAnyOrder(const std::vector<T*>& mine, const std::vector<T*>& theirs)
{
    if (mine.size() != theirs.size())
        return false;
    for (T* wanted : theirs) {
        bool found = false;
        for (T* item : mine)
            if (item == wanted) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

// Drops every entry holding node; E_POINTER for null.
template <class T>
HRESULT RemoveEveryRef(CRITICAL_SECTION* cs, std::vector<T*>& list, T* node)
{
    if (node == nullptr)
        return E_POINTER;
    return Guarded(cs, [&] {
        for (size_t i = list.size(); i-- > 0;)
            if (list[i] == node)
                list.erase(list.begin() + static_cast<long>(i));
        return S_OK;
    });
}

// The node's interface; E_FAIL when it has none.
inline HRESULT ParentOf(CRouterData* root, CLayer2Node* node, CInterface** itf)
{
    *itf = nullptr;
    if (root == nullptr || node == nullptr)
        return E_POINTER;
    long id = 0;
    HRESULT hr = node->GetParentID(&id);
    if (FAILED(hr))
        return hr;
    hr = root->GetInterfaceByID(id, itf);
    if (FAILED(hr))
        return hr;
    return *itf == nullptr ? E_FAIL : S_OK;
}

// The identities of a node's interface and of the node.
inline HRESULT NodeIDs(CRouterData* root, CLayer2Node* node, long* interfaceID, long* nodeID)
{
    CInterface* itf = nullptr;
    HRESULT hr = ParentOf(root, node, &itf);
    if (FAILED(hr))
        return hr;
    hr = itf->GetUniqueID(interfaceID);
    if (FAILED(hr))
        return hr;
    return node->GetUniqueID(nodeID);
}

// A node by its interface's identity and its own; null when either is not found.
inline CLayer2Node* FindNode(CRouterData* root, long interfaceID, long nodeID)
{
    if (root == nullptr)
        return nullptr;
    CInterface* itf = nullptr;
    if (FAILED(root->GetInterfaceByID(interfaceID, &itf)) || itf == nullptr)
        return nullptr;
    CLayer2Node* node = nullptr;
    if (FAILED(itf->GetLayer2NodeByID(nodeID, &node)))
        return nullptr;
    return node;
}

// ---- one node reference ----

// Two keys naming the node's interface and the node.
inline HRESULT WriteNodeKeys(CIniFile& file, const char* section, CRouterData* root, CLayer2Node* node,
                             const char* interfaceKey, const char* nodeKey)
{
    long interfaceID = 0, nodeID = 0;
    HRESULT hr = NodeIDs(root, node, &interfaceID, &nodeID);
    if (FAILED(hr))
        return hr;
    if (!WriteIniInt(file, section, interfaceKey, static_cast<int>(interfaceID)) ||
        !WriteIniInt(file, section, nodeKey, static_cast<int>(nodeID)))
        return E_FAIL;
    return S_OK;
}

inline CLayer2Node* ReadNodeKeys(CIniFile& file, const char* section, CRouterData* root,
                                 const char* interfaceKey, const char* nodeKey)
{
    long interfaceID = ReadIniInt(file, section, interfaceKey, 0);
    long nodeID = ReadIniInt(file, section, nodeKey, 0);
    return FindNode(root, interfaceID, nodeID);
}

// Interface and node identity, or two zeros for no node.
inline HRESULT SaveNodeRef(CArchiver& ar, CRouterData* root, CLayer2Node* node)
{
    long interfaceID = 0, nodeID = 0;
    if (node != nullptr) {
        HRESULT hr = NodeIDs(root, node, &interfaceID, &nodeID);
        if (FAILED(hr))
            return hr;
    }
    ar << interfaceID << nodeID;
    return S_OK;
}

inline void RestoreNodeRef(CArchiver& ar, CRouterData* root, CLayer2Node** node)
{
    long interfaceID = 0, nodeID = 0;
    ar >> interfaceID >> nodeID;
    *node = FindNode(root, interfaceID, nodeID);
}

// ---- lists of node references ----

inline HRESULT SaveNodeList(CIniFile& file, const char* section, CRouterData* root,
                            const std::vector<CLayer2Node*>& nodes, const char* countKey,
                            const char* interfaceWord, const char* nodeWord)
{
    if (!WriteIniInt(file, section, countKey, static_cast<int>(nodes.size())))
        return E_FAIL;
    for (size_t i = 0; i < nodes.size(); ++i) {
        int index = static_cast<int>(i);
        HRESULT hr = WriteNodeKeys(file, section, root, nodes[i], ItemKey(interfaceWord, index).c_str(),
                                   ItemKey(nodeWord, index).c_str());
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Empties the list and reads it back; entries that find no node are passed over. A count out of
// bounds or a missing item key is a damaged file (E_FAIL).
inline HRESULT ReadNodeList(CIniFile& file, const char* section, CRouterData* root, CRITICAL_SECTION* cs,
                            std::vector<CLayer2Node*>& nodes, const char* countKey, const char* interfaceWord,
                            const char* nodeWord)
{
    HRESULT hr = ListClear(cs, nodes, false);
    if (FAILED(hr))
        return hr;
    int count = 0;
    if (!ReadIniCount(file, section, countKey, &count))
        return E_FAIL;
    for (int i = 0; i < count; ++i) {
        std::string interfaceKey = ItemKey(interfaceWord, i), nodeKey = ItemKey(nodeWord, i);
        if (!IniHasKey(file, section, interfaceKey.c_str()) || !IniHasKey(file, section, nodeKey.c_str()))
            return E_FAIL;
        CLayer2Node* node = ReadNodeKeys(file, section, root, interfaceKey.c_str(), nodeKey.c_str());
        if (node != nullptr && FAILED(hr = ListAddRef(cs, nodes, &node)))
            return hr;
    }
    return S_OK;
}

inline HRESULT SaveNodeRefs(CArchiver& ar, CRouterData* root, const std::vector<CLayer2Node*>& nodes)
{
    ar << static_cast<int>(nodes.size());
    for (CLayer2Node* node : nodes) {
        long interfaceID = 0, nodeID = 0;
        HRESULT hr = NodeIDs(root, node, &interfaceID, &nodeID);
        if (FAILED(hr))
            return hr;
        ar << interfaceID << nodeID;
    }
    return S_OK;
}

inline HRESULT RestoreNodeRefs(CArchiver& ar, CRouterData* root, CRITICAL_SECTION* cs,
                               std::vector<CLayer2Node*>& nodes)
{
    HRESULT hr = ListClear(cs, nodes, false);
    if (FAILED(hr))
        return hr;
    int count = ReadArchiveCount(ar);
    for (int i = 0; i < count; ++i) {
        long interfaceID = 0, nodeID = 0;
        ar >> interfaceID >> nodeID;
        CLayer2Node* node = FindNode(root, interfaceID, nodeID);
        if (node != nullptr && FAILED(hr = ListAddRef(cs, nodes, &node)))
            return hr;
    }
    return S_OK;
}

// ---- model walks ----

// The first IP access list whose outside nodes hold node; null when none does.
inline HRESULT FindListOnNode(CRouterData* root, CLayer2Node* node, CIPAccessListService** list)
{
    *list = nullptr;
    int count = 0;
    HRESULT hr = root->GetNumberOfServices(&count, SERVICE_IPACCESSLIST);
    if (FAILED(hr))
        return hr;
    for (int k = 0; k < count; ++k) {
        CService* service = nullptr;
        if (FAILED(hr = root->GetService(&service, SERVICE_IPACCESSLIST, k)))
            return hr;
        auto* candidate = dynamic_cast<CIPAccessListService*>(service);
        if (candidate == nullptr)
            continue;
        int outside = 0;
        if (FAILED(candidate->GetNumberOfOutsideLayer2Nodes(&outside)))
            continue;
        for (int n = 0; n < outside; ++n) {
            CLayer2Node* held = nullptr;
            if (FAILED(candidate->GetOutsideLayer2Node(n, &held)))
                continue;
            if (held == node) {
                *list = candidate;
                return S_OK;
            }
        }
    }
    return S_OK;
}

// Counts the BRI connections carrying a layer-3 node of that type that lead to an ISP and to a
// corporate network.
inline HRESULT CountBRIDestinations(CRouterData* root, LAYER_3_TYPE layer3, int* isp, int* rcn)
{
    *isp = 0;
    *rcn = 0;
    return ForEachInterface(*root, [&](CInterface* itf) -> HRESULT {
        INTERFACE_TYPE type = INTERFACE_NONE;
        HRESULT hr = itf->GetType(&type);
        if (FAILED(hr))
            return hr;
        if (type != INTERFACE_BRI)
            return S_OK;
        return ForEachNodeOf(itf, [&](CInterface*, CLayer2Node* node) -> HRESULT {
            CLayer3Node* leaf = nullptr;
            if (FAILED(node->GetLayer3Node(&leaf, layer3)) || leaf == nullptr)
                return S_OK;
            DEST_TYPE dest = DEST_NONE;
            HRESULT step = node->GetDestinationType(&dest);
            if (FAILED(step))
                return step;
            if (dest == DEST_ISP)
                ++*isp;
            else if (dest == DEST_RCN)
                ++*rcn;
            return S_OK;
        });
    });
}

}  // namespace devstore
