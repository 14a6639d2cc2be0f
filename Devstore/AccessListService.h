// Base of the access lists: the connections (layer-2 nodes) a list applies to, inside and
// outside. The nodes belong to their interfaces; the list only points to them.
#pragma once

#include "Devstore/Service.h"

#include <vector>

class CLayer2Node;

class CAccessListService : public CService {
public:
    // Moves and removes the references to a connection in one place.
    friend class CLayer2Replace;

    explicit CAccessListService(CRouterData** root);
    // A new identity, then the source's node lists and service part (its identity included).
    CAccessListService(CAccessListService& source);
    // Drops both node lists.
    ~CAccessListService() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CService::operator=;
    using CService::operator==;
    // Node lists, then "Type", "SkipTestFlag", "ServiceEnabled", "UniqueID".
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The service; its inside and outside nodes found again on root.
    HRESULT MoveToRoot(CRouterData* root) override;
    // Both node lists pointer by pointer, then the service part.
    CService& operator=(CService& source) override;
    // Service parts equal, equal counts, every source node found in this list.
    int operator==(CService& other) override;
    // The node lists and the service part; each list adds its entries.
    virtual CAccessListService& operator=(CAccessListService& source);
    virtual int operator==(CAccessListService& other);

    HRESULT AddInsideLayer2Node(CLayer2Node** node);
    HRESULT GetInsideLayer2Node(int index, CLayer2Node** node);
    HRESULT GetNumberOfInsideLayer2Nodes(int* count);
    HRESULT RemoveInsideLayer2Node(CLayer2Node* node);
    HRESULT RemoveInsideLayer2Node(int index);

    HRESULT AddOutsideLayer2Node(CLayer2Node** node);
    HRESULT GetOutsideLayer2Node(int index, CLayer2Node** node);
    HRESULT GetNumberOfOutsideLayer2Nodes(int* count);
    HRESULT RemoveOutsideLayer2Node(CLayer2Node* node);
    HRESULT RemoveOutsideLayer2Node(int index);

protected:
    // The node lists and the service part into a file section, or back.
    long SaveBaseConfig(CIniFile& file, const char* section);
    long ReadBaseConfig(CIniFile& file, const char* section, CFG_TYPE& type);
    // Looks a node up by its interface's identity and its own (the lookup's code on failure).
    HRESULT ResolveNode(long interfaceID, long nodeID, CLayer2Node** node);
    // The identity of a node's interface, as found through the root.
    HRESULT ParentIDOf(CLayer2Node* node, long* interfaceID);
    HRESULT RemoveAllNodes();

    std::vector<CLayer2Node*> m_insideNodes;
    std::vector<CLayer2Node*> m_outsideNodes;
};
