// The one way to move, re-create or remove a connection (layer-2 node) of a WAN interface
// together with everything in the model that refers to it: the access-list, firewall and NAT
// node lists, the NAT outside connection, the IP and IPX routing node lists and static routes,
// and the interface's testing node.
//
// A move or a re-creation is all or nothing: every reference is moved to the new node before the
// old one is deleted, and a failure leaves the old node in its place with its references.
#pragma once

#include "Devstore/InterfaceTypes.h"
#include "Platform/WinTypes.h"

class CInterface;
class CLayer2Node;
class CRouterData;

class CLayer2Replace {
public:
    // Puts *node on target (null: its own interface) as a node of type. The same type on another
    // interface moves the same object (appended to target's list). Another type re-creates it: a
    // new node of that type with every setting, layer-3 node and the identity of the old one, in
    // the old one's place when the interface stays (else appended), every reference moved to it,
    // the old node deleted and *node the new one. The same type on the same interface changes
    // nothing. E_POINTER for null arguments, E_INVALIDARG for a node no interface holds, E_FAIL
    // for a type that makes no node; on any failure nothing has changed and *node is kept.
    static HRESULT Replace(CLayer2Node** node, CInterface* target, LAYER_2_TYPE type);

    // Removes node from its interface with every reference to it: each NAT or PAT service whose
    // outside connection it is is released, and it leaves every node list and every static route
    // that names it. E_POINTER for null, E_INVALIDARG for a node no interface holds (nothing
    // changes then).
    static HRESULT Remove(CLayer2Node* node);

    // Every reference to from made to point to to (the NAT outside connection by to's identity).
    static HRESULT MoveReferences(CRouterData* root, CLayer2Node* from, CLayer2Node* to);
};
