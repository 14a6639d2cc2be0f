// Moving model objects onto another root (a copy that could not go through the archive form, a
// configuration file read into a scratch root and taken over): owned objects go along, and
// references to objects of other owners are found again on the new root by their identities.
#pragma once

#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/ServiceListOps.h"
#include "Devstore/routerdata.h"

#include <vector>

namespace devstore {

// Moves each object onto root; the first failure is answered.
template <class T>
HRESULT MoveEachToRoot(const std::vector<T*>& items, CRouterData* root)
{
    for (T* item : items) {
        if (item == nullptr)
            continue;
        HRESULT hr = item->MoveToRoot(root);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// An owned list's records onto root (the list is read under cs, the records moved outside it).
template <class T>
HRESULT MoveListToRoot(CRITICAL_SECTION* cs, std::vector<T*>& list, CRouterData* root)
{
    return MoveEachToRoot(ListSnapshot(cs, list), root);
}

// The node of root that has node's identity; null when root holds none or node is null.
inline CLayer2Node* NodeOnRoot(CRouterData* root, CLayer2Node* node)
{
    long id = -1;
    if (root == nullptr || node == nullptr || FAILED(node->GetUniqueID(&id)))
        return nullptr;
    CLayer2Node* found = nullptr;
    return SUCCEEDED(root->GetLayer2NodeByID(id, &found)) ? found : nullptr;
}

// The interface of root that has itf's identity; null when root holds none or itf is null.
inline CInterface* InterfaceOnRoot(CRouterData* root, CInterface* itf)
{
    long id = -1;
    if (root == nullptr || itf == nullptr || FAILED(itf->GetUniqueID(&id)))
        return nullptr;
    CInterface* found = nullptr;
    return SUCCEEDED(root->GetInterfaceByID(id, &found)) ? found : nullptr;
}

// Each node of a reference list replaced by root's node of its identity; a node that root
// does not hold is dropped.
inline HRESULT MoveNodeRefs(CRITICAL_SECTION* cs, std::vector<CLayer2Node*>& nodes, CRouterData* root)
{
    std::vector<CLayer2Node*> moved;
    for (CLayer2Node* node : ListSnapshot(cs, nodes))
        if (CLayer2Node* found = NodeOnRoot(root, node))
            moved.push_back(found);
    return Guarded(cs, [&] {
        nodes = moved;
        return S_OK;
    });
}

}  // namespace devstore
