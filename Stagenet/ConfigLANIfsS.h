// CConfigLANIfsS: the folder "SetupLayer3\ConfigLANIfsS" ("Local Addressing") of the family
// wizard. It decides which protocols the LAN interfaces carry (those of the WAN connections, IP
// alone on a router without WAN interfaces, no IPX on the DMZ), writes that into the router data
// and rebuilds its children: the cost-control page when the router has a BRI interface, then one
// Layer3S per Ethernet interface. It rebuilds on every forward entry and on 5005 and 21006 (0).
#pragma once

#include "Wizcore/FolderState.h"

inline constexpr DWORD MT_MODEL_BROADCAST_ROUTER_CONNECTED = 5005;

class CConfigLANIfsS : public CFolderState {
public:
    // Removes the children and builds them again from the router data. The router data's or the
    // state machine's failure while adding.
    HRESULT Rebuild();

protected:
    // Forward: the rebuild's answer. Otherwise 1 (pass over) without children, else 0.
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;

private:
    void RemoveChildren();
    HRESULT ApplyProtocols(CRouterData& data);
};
