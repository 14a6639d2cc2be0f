// The states that build and keep the shape of the WAN part of the wizard: the WAN top, the
// invisible bootstrap that rebuilds one folder per connection from the router data whenever a
// router has been connected, the folder of one connection and its settings folder.
#pragma once

#include "Wizcore/FolderState.h"
#include "Wizcore/TrellanState.h"

class CLayer2Node;

// "SetupWAN\WANConnectionsSState": adds the bootstrap state (or the state an ancestor names under
// STATE_DATA_WAN_BOOTSTRAP_STATE) as its first child.
class CWANConnectionsSState : public CTrellanState {
protected:
    HRESULT OnInit(DWORD initFlags) override;
};

// "SetupWAN\BootstrapWANConnectionState": always passed over. On 5005 it removes every sibling after
// itself and adds, per connection of the WAN interfaces that back up nothing (at most the most WAN
// connections), a connection folder and an another-connection page; a router without a connection
// gets a new one.
class CBootstrapWANConnectionState : public CTrellanState {
protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;

private:
    HRESULT RemoveFollowingSiblings();
    HRESULT RebuildConnections();
    // A folder for the connection and the another-connection page after it.
    HRESULT AddConnectionFolder(CLayer2Node* connection, int* added);

    int m_maxFR = 0;
    int m_maxBRIPPP = 0;
    int m_maxWAN = 0;
    int m_maxISP = 0;
    int m_maxRCN = 0;
};

// "SetupWAN\WANConnectionDSState": the folder of one connection (STATE_DATA_LAYER2_NODE).
class CWANConnectionDSState : public CFolderState {
protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    // "Connection Type", with ": ISP" or ": RCN" by the connection's destination.
    HRESULT GetName(CString& name) override;
};

// "SetupWAN\WANIFSState": the settings folder of one connection (line, link, test, NAT pool,
// addressing); hands the connection to the addressing folder on every rebuild.
class CWANIFSState : public CTrellanState {
protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT GetName(CString& name) override;

private:
    // Names the folder's connection (STATE_DATA_LAYER2_NODE; none: -1, -1) to the addressing child
    // through ITLStateContext as a WAN connection. 1 when the child does not take it; else the
    // router data's or the child's answer.
    HRESULT SetLayer3Context(ITLState* child);
};
