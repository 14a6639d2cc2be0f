// CConfigLANIfsS: the folder "SetupLayer3\ConfigLANIfsS" ("Local Addressing") of the family
// wizard. It decides which protocols the LAN interfaces carry (those of the WAN connections, IP
// alone on a router without WAN interfaces, no IPX on the DMZ), writes that into the router data
// and rebuilds its children: the cost-control page when the router has a BRI interface, then one
// Layer3S per Ethernet interface. It rebuilds on every forward entry and on 5005 and 21006 (0);
// entered backwards or by a jump to one of its children it keeps them and gives each addressing
// state its connection again (a restored wizard's children come without one).
#pragma once

#include "Wizcore/FolderState.h"

#include <vector>

class CRouterData;

inline constexpr DWORD MT_MODEL_BROADCAST_ROUTER_CONNECTED = 5005;

class CConfigLANIfsS : public CFolderState {
public:
    // Removes the children and builds them again from the router data. The router data's or the
    // state machine's failure while adding.
    HRESULT Rebuild();

    // Keeps the children when they are those a rebuild would make, giving each addressing state
    // its connection; otherwise rebuilds.
    HRESULT Reattach();

protected:
    // Forward: the rebuild's answer. Otherwise 1 (pass over) without children, else the answer of
    // keeping them.
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;

private:
    void RemoveChildren();
    static void Wanted(CRouterData& data, bool& costControl, std::vector<int>& ethernets);
    // Gives the Layer3S children from index first on the Ethernet interfaces' connections.
    HRESULT SetContexts(CRouterData& data, const std::vector<int>& ethernets, size_t first);
    HRESULT ApplyProtocols(CRouterData& data);
};
