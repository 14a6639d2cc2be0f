// One connection carried by an interface: its encapsulation, where it leads, which interface backs
// it up, and the layer-3 nodes that run over it. The base of the PPP, Frame Relay and Ethernet
// nodes and itself the HDLC node. Created only by InstantiateLayer2Node; owned by its interface.
// References to interfaces (parent, backup) are unique identities resolved through the root.
#pragma once

#include "Devstore/InterfaceTypes.h"
#include "Devstore/UniqueListMember.h"

#include <string>
#include <vector>

class CInterface;
class CLayer3Node;

class CLayer2Node : public CUniqueListMember {
public:
    static constexpr int kDefaultDelayBackupUp = 5;
    static constexpr int kDefaultDelayBackupDown = 60;

    explicit CLayer2Node(CRouterData** root);
    // Defaults, then the typed assignment: the copy carries the source's identity.
    CLayer2Node(CLayer2Node& source);
    // Deletes the layer-3 nodes.
    ~CLayer2Node() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The node and its layer-3 nodes.
    HRESULT MoveToRoot(CRouterData* root) override;
    // Through the setters: type, layer-3 nodes (re-created and assigned), destination name and
    // type, RCN type, backup interface, delays, subinterface and node numbers, dunno encaps, then
    // the identity. Parent, skip test and layer-2 valid are not copied.
    virtual CLayer2Node& operator=(CLayer2Node& source);
    // Identity, type, layer-3 nodes and the values that the assignment copies.
    virtual int operator==(CLayer2Node& other);

    // Types 2..5 create their class; any other answers E_FAIL with *node null.
    static HRESULT InstantiateLayer2Node(CRouterData** root, LAYER_2_TYPE type, CLayer2Node** node);
    // Type of a section name by its heading; no match leaves *type unchanged. S_OK.
    static HRESULT GetType(const char* heading, LAYER_2_TYPE* type);
    // Heading of a type, or null.
    static const char* HeadingOf(LAYER_2_TYPE type);
    HRESULT GetConfigHeading(char* buffer, unsigned long size);

    HRESULT GetType(LAYER_2_TYPE* type);
    HRESULT SetType(LAYER_2_TYPE type);
    HRESULT GetDestinationName(char* buffer, unsigned long size);
    // Non-empty, at most 127 characters; a name holding a control character or "|" is refused
    // (E_INVALIDARG).
    HRESULT SetDestinationName(const char* name);
    // S_FALSE with null when no interface has the stored identity (always for none).
    HRESULT GetBackupInterface(CInterface** itf);
    // Null stores none.
    HRESULT SetBackupInterface(CInterface* itf);
    HRESULT GetBackupInterfaceID(long* id);
    HRESULT GetDelayBackupUp(int* value);
    HRESULT SetDelayBackupUp(int value);
    HRESULT GetDelayBackupDown(int* value);
    HRESULT SetDelayBackupDown(int value);
    HRESULT GetSubinterfaceNumber(int* value);
    HRESULT SetSubinterfaceNumber(int value);
    HRESULT GetDestinationType(DEST_TYPE* type);
    HRESULT SetDestinationType(DEST_TYPE type);
    HRESULT GetRCNType(RCN_TYPE* type);
    HRESULT SetRCNType(RCN_TYPE type);
    HRESULT GetNodeNumber(int* value);
    HRESULT SetNodeNumber(int value);
    // S_OK with null when no interface has the stored identity.
    HRESULT GetParent(CInterface** itf);
    HRESULT SetParent(CInterface** itf);
    HRESULT GetParentID(long* id);
    // Clears the parent link (the interface does it when the node is pulled out).
    HRESULT DetachParent();
    HRESULT GetLayer2Valid(int* value);
    HRESULT SetLayer2Valid(int value);
    HRESULT GetSkipTest(int* value);
    HRESULT SetSkipTest(int value);
    HRESULT GetDunnoEncaps(int* value);
    // No change message.
    HRESULT SetDunnoEncaps(int value);

    HRESULT GetNumberOfLayer3Nodes(int* count);
    HRESULT AddLayer3Node(LAYER_3_TYPE type, CLayer3Node** node);
    // An index out of range answers S_OK and writes nothing.
    HRESULT GetLayer3Node(int index, CLayer3Node** node);
    // E_FAIL (out untouched) when no node has the type.
    HRESULT GetLayer3Node(CLayer3Node** node, LAYER_3_TYPE type);
    HRESULT GetLayer3NodeByID(long id, CLayer3Node** node);
    HRESULT ReleaseLayer3Node(int index);
    // The first node equal to *node; S_OK also when none is.
    HRESULT ReleaseLayer3Node(CLayer3Node** node);

protected:
    // Store on change, message (when not 0) after the lock.
    template <class T>
    HRESULT SetField(T& field, T value, unsigned int message)
    {
        bool changed = false;
        HRESULT hr = Locked([&] {
            changed = field != value;
            field = value;
            return S_OK;
        });
        if (SUCCEEDED(hr) && changed)
            SendChangedMessage(message);
        return hr;
    }
    HRESULT SetIntField(int& field, int value, unsigned int message) { return SetField(field, value, message); }
    HRESULT GetIntField(const int& field, int* value);
    HRESULT SetIDField(long& field, long value, unsigned int message) { return SetField(field, value, message); }
    HRESULT ReleaseAllLayer3Nodes();
    // Checks a type read from a file or an archive against the node's class.
    bool TypeFitsClass(int type);

    LAYER_2_TYPE m_type = LAYER_2_UNKNOWN;
    std::string m_strDestinationName;
    std::vector<CLayer3Node*> m_layer3Nodes;
    int m_nDelayBackupUp = kDefaultDelayBackupUp;
    int m_nDelayBackupDown = kDefaultDelayBackupDown;
    int m_nSubinterfaceNumber = -1;
    long m_lBackupInterfaceID = 0;
    int m_bSkipTest = 0;
    int m_bLayer2Valid = 1;
    DEST_TYPE m_destType = DEST_NONE;
    RCN_TYPE m_rcnType = RCN_EXISTING_NETWORK;
    int m_nNodeNumber = -1;
    long m_lParentID = 0;
    int m_bDunnoEncaps = 0;
};
