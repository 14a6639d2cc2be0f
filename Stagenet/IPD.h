// CIPD: the state "SetupLayer3\IPD": the IP address and mask of one LAN interface or WAN connection,
// with a LAN address suggested from the PC's own network, checked against the PC and the router's
// other networks and written into the connection's IP node. Its parent (Layer3S) gives it its page
// through ITLLayer3Page. It claims the test result 500030 (the provider gave no address) of its
// connection and then offers automatic discovery.
#pragma once

#include "Stagenet/Layer3Interfaces.h"
#include "Wizcore/TopicState.h"

#include <string>
#include <vector>

class CIPAddressTopic;
class CIPNode;
class CLayer2Node;

inline constexpr DWORD MT_TEST_IPCP_ADDRESS_NOT_DISCOVERED = 500030;

class CIPD : public CTopicState, public ITLLayer3Page {
public:
    BEGIN_INTERFACE_MAP(CIPD)
    INTERFACE_ENTRY(ITLState)
    INTERFACE_ENTRY(ITLTaskList)
    INTERFACE_ENTRY(ITLLayer3Page)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    // ---- ITLLayer3Page ----
    HRESULT SetPage(DWORD kind, CWizardTopic* page) override;
    HRESULT GetPage(CWizardTopic** page) override;
    HRESULT CreatePage(DWORD kind, CWizardTopic** page) override;

    // The LAN node's address from the PC's settings (telnet, or console when the stack may be
    // changed), unless the PC or the router serves addresses by DHCP. The router data's failure.
    HRESULT SuggestFromPC();
    // With one LAN interface and the node's DHCP server on: the node moves into the DHCP pool's
    // network. The router data's failure. Neither follows the pool the setup derived from this
    // interface: that pool follows the node.
    HRESULT AlignWithDhcpPool();

protected:
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    // Forward: the checks (PC's own address 9558, used elsewhere 9554/9504, 0.0.0.0 and bad
    // address 9553/9503, bad mask 9555/9505, networks overlapping 9506, outside the PC's network
    // 9557) mark their field and answer 1 (stay); unchanged values pass the checks of the value
    // alone. Then, on a LAN page, the whole router's networks (CRouterData::ValidateIPNetworks):
    // an overlap 9506, outside the PC's network 9557, this address used elsewhere too 9554, any
    // other refusal 9553, the node's address blanked; a conflict of other parts of the setup
    // (the NAT pool or a server against the DMZ's network 9559/9549, another address used twice
    // 9548) is named and leaves the node as typed.
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT OnRegisterStateForSkipping(BSTR* name, int* registered) override;
    HRESULT OnOKToSkip() override;
    HRESULT GetName(CString& name) override;

private:
    CLayer2Node* Connection();
    CIPNode* Node();
    void ChooseSkipName();
    // Marks the indicators (0: none), shows the help as an error; 1.
    HRESULT Refuse(int indicator, int second, UINT help);
    // A refusal of the whole router's check that is not about this address: shown with what it
    // names; false for any other.
    bool ForeignConflict(HRESULT hr, const std::vector<std::string>& named, const std::string& address);
    void RefreshPicture();
    void ShowAutoDiscovery(CIPNode* node, CLayer2Node* connection);
    // The package's picture of the connection's back panel; hidden when the package has none.
    void ShowBackPanel(CLayer2Node* connection);

    CIPAddressTopic* m_pPage = nullptr;
    DWORD m_kind = 1;
    int m_autoDiscover = 1;
    DWORD m_claimed = 0;
};
