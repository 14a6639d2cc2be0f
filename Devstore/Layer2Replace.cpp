/*
 * Keeps the model's references in step when a layer-2 node moves to another interface, is rebuilt
 * as another type or is removed. To rebuild, Replace fills the new node first, swaps it for the
 * old one in the interface's list, lets MoveReferences redirect services and interfaces, and
 * deletes the old node last. MoveReferences notes an undo step per change and runs them when an
 * exception stops it, so Replace itself only has to restore the interface. Remove drops the
 * references without undo steps and releases the node at the end.
 */
#include "Devstore/Layer2Replace.h"

#include "Devstore/AccessListService.h"
#include "Devstore/FirewallService.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/IPStaticRoute.h"
#include "Devstore/IPXRoutingService.h"
#include "Devstore/IPXStaticRoute.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/NATService.h"
#include "Devstore/routerdata.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Every service of the root, read once (the list does not change while a routine runs).
std::vector<CService*> Services(CRouterData* root)
{
    // A failed count gives an empty list, and a service that cannot be fetched is left out, so
    // callers need no null checks.
    std::vector<CService*> out;
    int count = 0;
    if (FAILED(root->GetNumberOfServices(&count, static_cast<SERVICE_TYPE>(0))))
        return out;
    for (int i = 0; i < count; ++i) {
        CService* s = nullptr;
        if (SUCCEEDED(root->GetService(i, &s)) && s != nullptr)
            out.push_back(s);
    }
    return out;
}

// Same rules as Services: an empty list when the count fails, and no null entries.
std::vector<CInterface*> Interfaces(CRouterData* root)
{
    std::vector<CInterface*> out;
    int count = 0;
    if (FAILED(root->GetNumberOfInterfaces(&count)))
        return out;
    for (int i = 0; i < count; ++i) {
        CInterface* itf = nullptr;
        if (SUCCEEDED(root->GetInterface(i, &itf)) && itf != nullptr)
            out.push_back(itf);
    }
    return out;
}

// The undo steps of the references already moved, run last first.
class Undo {
public:
    void Add(std::function<void()> step) { m_steps.push_back(std::move(step)); }
    void Run()
    {
        // The reverse order matters when one place was changed twice: the step that runs last then
        // puts back the oldest value.
        for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it)
            (*it)();
        m_steps.clear();
    }

private:
    std::vector<std::function<void()>> m_steps;
};

// Replaces each occurrence, so a list naming the node twice gets two undo steps. The steps hold a
// reference to the list and the address of its critical section, so the owning service must
// outlive the Undo.
void SwapInList(CRITICAL_SECTION* cs, std::vector<CLayer2Node*>& list, CLayer2Node* from, CLayer2Node* to,
                Undo& undo)
{
    CCriticalSectionLock lock(cs);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == from) {
            list[i] = to;
            undo.Add([cs, &list, i, from] {
                CCriticalSectionLock back(cs);
                // The list may have become shorter since the swap; a slot that is gone is not
                // written.
                if (i < list.size())
                    list[i] = from;
            });
        }
}

// Serves static routes and interfaces alike. A field that names another node is left alone and
// gets no undo step.
void SwapField(CRITICAL_SECTION* cs, CLayer2Node*& field, CLayer2Node* from, CLayer2Node* to, Undo& undo)
{
    CCriticalSectionLock lock(cs);
    if (field != from)
        return;
    field = to;
    undo.Add([cs, &field, from] {
        CCriticalSectionLock back(cs);
        field = from;
    });
}

// Duplicates go too, and an absent node changes nothing. No undo step is kept, so this suits
// Remove but not a replacement that may have to be taken back.
void EraseFromList(CRITICAL_SECTION* cs, std::vector<CLayer2Node*>& list, CLayer2Node* node)
{
    CCriticalSectionLock lock(cs);
    std::erase(list, node);
}

// Both the parent and the position must be found: a node whose parent does not list it is refused
// too, because the callers pull out and release by index.
HRESULT PlaceOf(CLayer2Node* node, CInterface** parent, int* index)
{
    *parent = nullptr;
    *index = -1;
    if (FAILED(node->GetParent(parent)) || *parent == nullptr)
        return E_INVALIDARG;
    if (FAILED((*parent)->GetLayer2NodesIndex(node, index)) || *index < 0)
        return E_INVALIDARG;
    return S_OK;
}

// A parent whose testing node cannot be read counts as not testing this one.
bool IsTesting(CInterface* itf, CLayer2Node* node)
{
    CLayer2Node* testing = nullptr;
    return SUCCEEDED(itf->GetTestingLayer2Node(&testing)) && testing == node;
}

}  // namespace

HRESULT CLayer2Replace::MoveReferences(CRouterData* root, CLayer2Node* from, CLayer2Node* to)
{
    if (root == nullptr || from == nullptr || to == nullptr)
        return E_POINTER;
    long fromID = -1, toID = -1;
    if (FAILED(from->GetUniqueID(&fromID)) || FAILED(to->GetUniqueID(&toID)))
        return E_FAIL;
    // Lives only for this call: on success the steps are dropped without being run.
    Undo undo;
    try {
        for (CService* service : Services(root)) {
            if (auto* nat = dynamic_cast<CNATService*>(service)) {
                SwapInList(&nat->m_cs, nat->m_insideNodes, from, to, undo);
                CCriticalSectionLock lock(&nat->m_cs);
                // NAT keeps its outside connection as an identity, not a pointer, so it changes
                // only when the two identities differ. When Replace calls, both nodes have the
                // same one (say 7), and the field rightly stays 7.
                if (nat->m_lOutsideLayer2NodeID == fromID && fromID != toID) {
                    nat->m_lOutsideLayer2NodeID = toID;
                    undo.Add([nat, fromID] {
                        CCriticalSectionLock back(&nat->m_cs);
                        nat->m_lOutsideLayer2NodeID = fromID;
                    });
                }
            } else if (auto* acl = dynamic_cast<CAccessListService*>(service)) {
                SwapInList(&acl->m_cs, acl->m_insideNodes, from, to, undo);
                SwapInList(&acl->m_cs, acl->m_outsideNodes, from, to, undo);
            } else if (auto* fw = dynamic_cast<CFirewallService*>(service)) {
                SwapInList(&fw->m_cs, fw->m_insideNodes, from, to, undo);
                SwapInList(&fw->m_cs, fw->m_outsideNodes, from, to, undo);
            } else if (auto* ip = dynamic_cast<CIPRoutingService*>(service)) {
                SwapInList(&ip->m_cs, ip->m_routingNodes, from, to, undo);
                // The route pointers are copied so that the service's lock is released before each
                // route's own lock is taken; the two are not held together here.
                std::vector<CIPStaticRoute*> routes;
                {
                    CCriticalSectionLock lock(&ip->m_cs);
                    routes = ip->m_staticRoutes;
                }
                for (CIPStaticRoute* route : routes)
                    SwapField(&route->m_cs, route->Layer2Node, from, to, undo);
            } else if (auto* ipx = dynamic_cast<CIPXRoutingService*>(service)) {
                SwapInList(&ipx->m_cs, ipx->m_routingNodes, from, to, undo);
                std::vector<CIPXStaticRoute*> routes;
                {
                    CCriticalSectionLock lock(&ipx->m_cs);
                    routes = ipx->m_staticRoutes;
                }
                for (CIPXStaticRoute* route : routes)
                    SwapField(&route->m_cs, route->Layer2Node, from, to, undo);
            }
        }
        for (CInterface* itf : Interfaces(root))
            SwapField(&itf->m_cs, itf->m_pTestingLayer2Node, from, to, undo);
    } catch (...) {
        // Unwinding has already released the locks held in the loop, so each undo step takes its
        // own again.
        undo.Run();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CLayer2Replace::Replace(CLayer2Node** node, CInterface* target, LAYER_2_TYPE type)
{
    if (node == nullptr || *node == nullptr)
        return E_POINTER;
    CLayer2Node* old = *node;
    CInterface* parent = nullptr;
    int index = -1;
    HRESULT hr = PlaceOf(old, &parent, &index);
    if (FAILED(hr))
        return hr;
    if (target == nullptr)
        target = parent;
    LAYER_2_TYPE oldType = LAYER_2_UNKNOWN;
    if (FAILED(old->GetType(&oldType)))
        return E_FAIL;
    const bool sameInterface = target == parent;
    if (oldType == type && sameInterface)
        return S_OK;
    // Asked while the node is still in its interface, because the answer is needed after the
    // pull-out.
    const bool wasTesting = IsTesting(parent, old);

    if (oldType == type) {
        // The same object changes interface.
        if (FAILED(hr = parent->PullOutLayer2Node(index)))
            return hr;
        // The call gets the address of a local copy, so whatever it does to that pointer, old
        // still names the node for the way back.
        CLayer2Node* moving = old;
        if (FAILED(hr = target->PlugInLayer2Node(&moving))) {
            CLayer2Node* back = old;
            // Goes back to its former index, so the order of the interface's nodes is kept.
            parent->PlugInLayer2Node(&back, index);
            if (wasTesting)
                parent->SetTestingLayer2Node(old);
            return hr;
        }
        return S_OK;
    }

    // A new node of the new type, filled before anything changes.
    CRouterData* root = nullptr;
    if (FAILED(old->GetRouterDataPtr(&root)) || root == nullptr)
        return E_UNEXPECTED;
    CLayer2Node* made = nullptr;
    if (FAILED(CLayer2Node::InstantiateLayer2Node(&root, type, &made)) || made == nullptr)
        return E_FAIL;
    *made = *old;
    // Set after the assignment, so that the requested type stands whatever type the assignment
    // brought along.
    made->SetType(type);
    long oldID = -1, newID = -2;
    LAYER_2_TYPE madeType = LAYER_2_UNKNOWN;
    // The new node must carry the old identity, or references by identity would miss it, and must
    // really have the new type. Nothing in the model has changed yet, so deleting the new node is
    // enough on failure.
    if (FAILED(old->GetUniqueID(&oldID)) || FAILED(made->GetUniqueID(&newID)) || oldID != newID ||
        FAILED(made->GetType(&madeType)) || madeType != type) {
        delete made;
        return E_FAIL;
    }

    if (FAILED(hr = parent->PullOutLayer2Node(index))) {
        delete made;
        return hr;
    }
    CLayer2Node* placing = made;
    // On the same interface the new node takes the freed slot: node 2 of 0..3 is pulled out,
    // leaving 0..2, and its successor goes in at 2. On another interface that index means nothing,
    // so the node is appended.
    hr = sameInterface ? target->PlugInLayer2Node(&placing, index) : target->PlugInLayer2Node(&placing);
    if (SUCCEEDED(hr))
        hr = MoveReferences(root, old, made);
    // MoveReferences has already undone its own changes when it fails, so only the interface lists
    // and the testing node are left to restore.
    if (FAILED(hr)) {
        int at = -1;
        // Tells the two failures apart: a new node that never entered the list is not found, while
        // one that did must be pulled out before it is deleted.
        if (SUCCEEDED(target->GetLayer2NodesIndex(made, &at)) && at >= 0)
            target->PullOutLayer2Node(at);
        delete made;
        CLayer2Node* back = old;
        parent->PlugInLayer2Node(&back, index);
        if (wasTesting)
            parent->SetTestingLayer2Node(old);
        return hr;
    }
    if (wasTesting && sameInterface)
        parent->SetTestingLayer2Node(made);
    // Deleted only after the references have moved; the caller's pointer must follow, or it would
    // name a deleted node.
    delete old;
    *node = made;
    return S_OK;
}

HRESULT CLayer2Replace::Remove(CLayer2Node* node)
{
    if (node == nullptr)
        return E_POINTER;
    CInterface* parent = nullptr;
    int index = -1;
    HRESULT hr = PlaceOf(node, &parent, &index);
    if (FAILED(hr))
        return hr;
    CRouterData* root = nullptr;
    if (FAILED(node->GetRouterDataPtr(&root)) || root == nullptr)
        return E_UNEXPECTED;
    long id = -1;
    node->GetUniqueID(&id);

    // Affected NAT services are only noted during the loop and released after it, because the loop
    // is still walking pointers to the services.
    std::vector<CService*> outsideOf;
    try {
        for (CService* service : Services(root)) {
            if (auto* nat = dynamic_cast<CNATService*>(service)) {
                EraseFromList(&nat->m_cs, nat->m_insideNodes, node);
                CCriticalSectionLock lock(&nat->m_cs);
                // A negative identity matches no service, so the -1 left by a failed read releases
                // nothing.
                if (id >= 0 && nat->m_lOutsideLayer2NodeID == id)
                    outsideOf.push_back(nat);
            } else if (auto* acl = dynamic_cast<CAccessListService*>(service)) {
                EraseFromList(&acl->m_cs, acl->m_insideNodes, node);
                EraseFromList(&acl->m_cs, acl->m_outsideNodes, node);
            } else if (auto* fw = dynamic_cast<CFirewallService*>(service)) {
                EraseFromList(&fw->m_cs, fw->m_insideNodes, node);
                EraseFromList(&fw->m_cs, fw->m_outsideNodes, node);
            } else if (auto* ip = dynamic_cast<CIPRoutingService*>(service)) {
                EraseFromList(&ip->m_cs, ip->m_routingNodes, node);
                std::vector<CIPStaticRoute*> routes;
                {
                    CCriticalSectionLock lock(&ip->m_cs);
                    routes = ip->m_staticRoutes;
                }
                for (CIPStaticRoute* route : routes) {
                    // Carries the answer out of the route's lock, which must be released before
                    // RemoveStaticRoute, since the route may end there together with its critical
                    // section.
                    bool names = false;
                    {
                        CCriticalSectionLock lock(&route->m_cs);
                        names = route->Layer2Node == node;
                    }
                    if (names)
                        ip->RemoveStaticRoute(route);
                }
            } else if (auto* ipx = dynamic_cast<CIPXRoutingService*>(service)) {
                EraseFromList(&ipx->m_cs, ipx->m_routingNodes, node);
                std::vector<CIPXStaticRoute*> routes;
                {
                    CCriticalSectionLock lock(&ipx->m_cs);
                    routes = ipx->m_staticRoutes;
                }
                for (CIPXStaticRoute* route : routes) {
                    bool names = false;
                    {
                        CCriticalSectionLock lock(&route->m_cs);
                        names = route->Layer2Node == node;
                    }
                    if (names)
                        ipx->RemoveStaticRoute(route);
                }
            }
        }
    } catch (...) {
        return E_FAIL;
    }
    for (CService* gone : outsideOf) {
        // ReleaseService works by index, and a release can shift the ones behind it: with NAT
        // services at 1 and 3, the second is at 2 once the first is gone. The list is therefore
        // read again for each, and a service no longer in it is skipped.
        std::vector<CService*> now = Services(root);
        auto it = std::find(now.begin(), now.end(), gone);
        if (it != now.end() && FAILED(hr = root->ReleaseService(static_cast<int>(it - now.begin()))))
            return hr;
    }
    return parent->ReleaseLayer2Node(index);
}
