// One physical (or loopback) interface of the router: kind, numbering, flags, traffic counters,
// debounced status and the layer-2 nodes that run on it. The base of every interface kind and
// itself the Ethernet, serial and loopback interface. Created only by InstantiateInterface.
#pragma once

#include "Devstore/InterfaceTypes.h"
#include "Devstore/UniqueListMember.h"
#include "Platform/Bstr.h"

#include <cstdint>
#include <vector>

class CLayer2Node;
class CLayer3Node;

class CInterface : public CUniqueListMember {
public:
    // Moves and removes the references to a connection in one place.
    friend class CLayer2Replace;

    // Seconds a recovery must wait before it is reported (status debounce).
    static constexpr int64_t kRecoverySeconds = 300;

    explicit CInterface(CRouterData** root);
    // New identity, the counters of the source, then CInterface's own assignment.
    CInterface(CInterface& source);
    // Deletes the layer-2 nodes.
    ~CInterface() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // This interface and its layer-2 nodes (with theirs).
    HRESULT MoveToRoot(CRouterData* root) override;
    // Through the setters: type, numbers, flags; the layer-2 nodes re-created and assigned; then
    // the identity. Counters, status and the testing node are not copied.
    virtual CInterface& operator=(CInterface& source);
    // Identity, type, numbers, flags and layer-2 nodes (counters and status take no part).
    virtual int operator==(CInterface& other);
    virtual HRESULT GetTestingLayer2Node(CLayer2Node** node);
    // Null gives E_POINTER.
    virtual HRESULT SetTestingLayer2Node(CLayer2Node* node);

    // ---- static ----
    // Type 1..12 else E_INVALIDARG; types 1 and 2 create nothing (E_FAIL, *out null).
    static HRESULT InstantiateInterface(CRouterData** root, INTERFACE_TYPE type, CInterface** out);
    // Type of a .cfg section name by its heading (last match wins; no match leaves *type). S_OK.
    static HRESULT GetType(const char* heading, INTERFACE_TYPE* type);
    // Display-name format of a type ("Serial %d") from the current resource module.
    static HRESULT get_NameFormat(INTERFACE_TYPE type, char* buffer, unsigned long size);
    // The router keyword of a type ("serial "), cut to fit.
    static HRESULT GetQorvInterfaceTypeString(INTERFACE_TYPE type, char* buffer, unsigned long size);
    // Keyword, number and "/slot" when the slot is not negative; E_INVALIDARG when it does not fit.
    static HRESULT GetQorvInterfaceString(CInterface* itf, char* buffer, unsigned long size);
    // .cfg heading of a type, or null for 1 and 2.
    static const char* HeadingOf(INTERFACE_TYPE type);

    // ---- values ----
    HRESULT GetType(INTERFACE_TYPE* type);
    HRESULT SetType(INTERFACE_TYPE type);
    HRESULT GetInterfaceNumber(int* value);
    HRESULT SetInterfaceNumber(int value);
    HRESULT GetSlotNumber(int* value);
    HRESULT SetSlotNumber(int value);
    HRESULT GetPacketsIn(int* value);
    HRESULT SetPacketsIn(int value);
    HRESULT GetPacketsOut(int* value);
    HRESULT SetPacketsOut(int value);
    HRESULT GetBytesIn(int* value);
    HRESULT SetBytesIn(int value);
    HRESULT GetBytesOut(int* value);
    HRESULT SetBytesOut(int value);
    HRESULT GetPacketsPerSecIn(int* value);
    HRESULT SetPacketsPerSecIn(int value);
    HRESULT GetPacketsPerSecOut(int* value);
    HRESULT SetPacketsPerSecOut(int value);
    HRESULT GetBandWidth(unsigned int* value);
    HRESULT SetBandWidth(unsigned int value);
    HRESULT GetBytesPerSecIn(unsigned int* value);
    HRESULT SetBytesPerSecIn(unsigned int value);
    HRESULT GetBytesPerSecOut(unsigned int* value);
    HRESULT SetBytesPerSecOut(unsigned int value);
    HRESULT GetShutdown(int* value);
    HRESULT SetShutdown(int value);
    HRESULT GetSkipTest(int* value);
    HRESULT SetSkipTest(int value);
    HRESULT GetKeepAlive(int* value);
    HRESULT SetKeepAlive(int value);
    HRESULT GetProtected(int* value);
    HRESULT SetProtected(int value);

    // ---- status ----
    // The latest reading (raw).
    HRESULT GetInterfaceStatus(INTERFACE_STATUS* status);
    // Records a reading and debounces the reported status (messages 10055 and 10056). S_OK.
    HRESULT SetInterfaceStatus(INTERFACE_STATUS status);
    // The debounced status (0 until the second reading).
    HRESULT GetReportedStatus(INTERFACE_STATUS* status);
    // 1 while the reported status is still 0.
    HRESULT GetFirstPoll(int* first);

    // ---- layer-2 nodes ----
    HRESULT GetNumberOfLayer2Nodes(int* count);
    // E_FAIL (out untouched) outside the list.
    HRESULT GetLayer2Node(int index, CLayer2Node** node);
    // First node of the type and, when destination is not null, that destination name.
    HRESULT GetLayer2Node(CLayer2Node** node, LAYER_2_TYPE type, const char* destination);
    // The n-th node (from 0) of the type; E_FAIL when there is none.
    HRESULT GetLayer2Node(CLayer2Node** node, LAYER_2_TYPE type, int n);
    // Position of that very node; E_INVALIDARG when it is not in the list.
    HRESULT GetLayer2NodesIndex(CLayer2Node* node, int* index);
    HRESULT GetLayer2NodeByID(long id, CLayer2Node** node);
    HRESULT GetLayer3NodeByID(long id, CLayer3Node** node);
    HRESULT AddLayer2Node(LAYER_2_TYPE type, CLayer2Node** node);
    // Attaches a node pulled out of another interface.
    HRESULT PlugInLayer2Node(CLayer2Node** node);
    // Attaches it at index (an index past the end appends).
    HRESULT PlugInLayer2Node(CLayer2Node** node, int index);
    // Detaches the first node equal to *node (value and identity) without deleting it.
    HRESULT PullOutLayer2Node(CLayer2Node** node);
    HRESULT PullOutLayer2Node(int index);
    HRESULT ReleaseLayer2Node(CLayer2Node** node);
    HRESULT ReleaseLayer2Node(int index);

    // ---- names ----
    HRESULT GetConfigHeading(char* buffer, unsigned long size);
    // "Ethernet 0", cut to fit.
    HRESULT GetInterfaceString(char* buffer, unsigned long size);
    // The display name from the router's package as a new BSTR.
    HRESULT get_Name(BSTR* name);
    // Whether the interface reads back from a configuration file as saved at that place of the
    // root's list (an Ethernet with IP values only at the place of its number, 0 or 1).
    bool FitsPlace(int place);

protected:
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
    template <class T>
    HRESULT GetField(const T& field, T* value)
    {
        if (value == nullptr)
            return E_POINTER;
        return Locked([&] {
            *value = field;
            return S_OK;
        });
    }
    HRESULT ReleaseAllLayer2Nodes();
    // Finds the first node equal to *node; -1 when none is.
    int FindEqualNode(CLayer2Node* node);
    HRESULT DetachAt(int index, bool destroy);
    // Whether a type read from a file or an archive belongs to this object's class.
    bool TypeFitsClass(int type);
    // Whether every layer-2 node names this interface as its parent.
    bool NodesNameThisParent();

    INTERFACE_STATUS m_status = static_cast<INTERFACE_STATUS>(0);
    INTERFACE_STATUS m_reportedStatus = static_cast<INTERFACE_STATUS>(0);
    INTERFACE_TYPE m_type = INTERFACE_UNKNOWN;
    int m_nInterfaceNumber = -1;
    int m_nSlotNumber = -1;
    int m_bShutdown = 0;
    int m_bSkipTest = 0;
    int m_bKeepAlive = 0;
    int m_nPacketsIn = 0;
    int m_nPacketsOut = 0;
    int m_nBytesIn = 0;
    int m_nBytesOut = 0;
    int m_nPacketsPerSecIn = 0;
    int m_nPacketsPerSecOut = 0;
    unsigned int m_uBandWidth = 0;
    unsigned int m_uBytesPerSecIn = 0;
    unsigned int m_uBytesPerSecOut = 0;
    int m_bProtected = 0;
    int64_t m_lastReading = 0;
    int64_t m_windowStart = 0;
    CLayer2Node* m_pTestingLayer2Node = nullptr;
    std::vector<CLayer2Node*> m_layer2Nodes;
};
