// A network protocol configured on a layer-2 node: the base of the IP, IPX and AppleTalk nodes,
// and itself the NetBIOS node. Created only by InstantiateLayer3Node; owned by its layer-2 node.
#pragma once

#include "Devstore/InterfaceTypes.h"
#include "Devstore/UniqueListMember.h"

class CLayer2Node;

class CLayer3Node : public CUniqueListMember {
public:
    explicit CLayer3Node(CRouterData** root);
    // A new identity, then type and identity of the source; the parent is not copied.
    CLayer3Node(CLayer3Node& source);
    ~CLayer3Node() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    // "Type", then "UniqueID".
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Type through SetType, then the identity.
    virtual CLayer3Node& operator=(CLayer3Node& source);
    // Identity and type.
    virtual int operator==(CLayer3Node& other);

    // Types 2..5 create their class; any other answers E_FAIL with *out null.
    static HRESULT InstantiateLayer3Node(CRouterData** root, LAYER_3_TYPE type, CLayer3Node** out);
    // Type of a section name by its heading (the last matching heading wins); no match leaves
    // *type unchanged. S_OK.
    static HRESULT GetType(const char* heading, LAYER_3_TYPE* type);
    // Heading of a type, or null for a type without one.
    static const char* HeadingOf(LAYER_3_TYPE type);

    HRESULT GetType(LAYER_3_TYPE* type);
    HRESULT SetType(LAYER_3_TYPE type);
    HRESULT GetParent(CLayer2Node** parent);
    // E_POINTER for null; the parent cannot be cleared.
    HRESULT SetParent(CLayer2Node** parent);
    // E_INVALIDARG for a type outside 2..5 or a buffer too small for the whole heading.
    HRESULT GetConfigHeading(char* buffer, unsigned long size);

protected:
    LAYER_3_TYPE m_type = LAYER_3_UNKNOWN;
    CLayer2Node* m_pParent = nullptr;
};

// The IPX node's class lives with the services; they register its constructor here. Until then
// the factory makes a plain node of type LAYER_3_IPX.
void SetIPXNodeFactory(CLayer3Node* (*factory)(CRouterData** root));
