// Base of the interface command generators. CQorvInterfaceFactory makes one for an interface of
// the model; the session runs one operation on it (configure, test, refresh, restore after a
// test) and deletes it. The base walks what hangs off the interface: each connection's
// description, layer-2 generator, layer-3 generators and per-connection service commands; every
// service's per-interface commands; the layer-2 and layer-3 tests; and it reads the router's
// per-interface statistics ("show interface" output) into the model.
//
// Every operation takes the request, the model root and the command target and answers an
// HRESULT: E_POINTER for a missing argument, E_ABORT once the request is cancelled. A subclass
// holds the target's connection lock around its own exchanges; the lock is re-entrant, so the
// nested generators take it again.
#pragma once

#include "Platform/CString.h"
#include "Platform/WinTypes.h"

class CAsyncObject;
class CCommandTarget;
class CInterface;
class CLayer2Node;
class CQorv;
class CRouterData;
class CSwitch;

class CQorvInterface {
public:
    CQorvInterface(DWORD group, CQorv* session);
    CQorvInterface(const CQorvInterface&) = delete;
    CQorvInterface& operator=(const CQorvInterface&) = delete;

    // Reads the interface's state and counters into the model (privileged mode).
    virtual HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) = 0;
    // Tests the interface (privileged mode).
    virtual HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) = 0;
    // Sends the interface's commands (configuration mode).
    virtual HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) = 0;
    // Undoes what Test changed; the base does nothing (S_OK).
    virtual HRESULT RestoreAfterTest(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    virtual ~CQorvInterface();

    // Sends commands (one show-interface command per block, "|" between blocks) and stores the
    // interface's statistics added up over the first count blocks: packets and bytes in and out,
    // bandwidth, and the 5-minute rates of a block whose last input (output) was at 00:00:00.
    // With setStatus the line-protocol status is stored too. A "Description" line naming a
    // destination ("Backup ISP", "Backup RCN", "ISP", "RCN") sets the first connection's
    // destination. The caller holds the connection lock.
    virtual HRESULT ParseInterfaceStatus(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                         const char* commands, int count, int setStatus);
    // Every service's commands inside the interface's section.
    virtual HRESULT ConfigureServices(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // The layer-3 generators of one connection (nothing after SkipLayer3Nodes).
    virtual HRESULT ConfigureLayer3Nodes(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                         CLayer2Node* node);
    // The interface's connections, all of them for an index below 0, else only that one: for
    // each its description line (" description ISP" ... by destination), its layer-2 generator,
    // its layer-3 generators and every service's per-connection commands. The first failure, of
    // a model read or of a generator (a command refused, a session lost), ends the walk with its
    // code.
    virtual HRESULT ConfigureLayer2Nodes(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                         int index);
    // The layer-3 tests of one connection (nothing after SkipLayer3Nodes).
    virtual HRESULT TestLayer3Nodes(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                    CLayer2Node* node);
    // Each connection's layer-2 test, then its layer-3 tests; the first failing one ends the walk.
    virtual HRESULT TestLayer2Nodes(CAsyncObject* request, CRouterData* root, CCommandTarget* target);

    // E_POINTER for null.
    HRESULT SetInterface(CInterface* itf);
    HRESULT SetVersion(const char* version);
    // For a connection test: the interface alone, without its layer-3 nodes.
    void SkipLayer3Nodes() { m_bLayer3 = 0; }

    CInterface* GetInterface() const { return m_pInterface; }
    const CString& GetVersion() const { return m_strVersion; }
    DWORD GetGroup() const { return m_dwGroup; }
    CQorv* GetSession() const { return m_pSession; }
    // 1 for a full configuration, 0 after SkipLayer3Nodes.
    int GetLayer3Flag() const { return m_bLayer3; }

    // "isdn switch-type <keyword>\r\n" of the switch's type; the empty text for a null switch and
    // a type without a keyword.
    static CString GetSwitchTypeText(CSwitch* sw);
    // The whole router's switch-type command: the text above for the first basic-rate WAN
    // interface (leased or not) that has a connection and a switch type set. E_INVALIDARG for a
    // null root; E_FAIL (command unchanged) when there is none; a failing model read's code.
    static HRESULT GetRouterSwitchTypeCommand(CRouterData* root, CString& command);

protected:
    // A message about the interface generator's work to its group.
    void Notify(const char* source, DWORD message, LPARAM param, int line = __builtin_LINE()) const;
    // The interface's number and slot, checked (number 0 or more, slot -1 for none or more):
    // E_INVALIDARG for a refused value, a failing read's code.
    HRESULT ReadNumbering(int* number, int* slot) const;
    // "<kind>N" (kind with its blank, "serial ") or "<kind>N/S" for a slot of 0 or more.
    static CString Numbered(const char* kind, int number, int slot);
    // Status and counters from one show command (count 1, status on) under the connection lock.
    HRESULT RefreshStatus(CAsyncObject* request, CRouterData* root, CCommandTarget* target, const CString& show);

    CString m_strVersion;
    CInterface* m_pInterface = nullptr;
    DWORD m_dwGroup;
    int m_bLayer3 = 1;
    CQorv* m_pSession;
};
