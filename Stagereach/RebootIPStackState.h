// CRebootIPStackState: "QorvConnect\RebootIPStackState", placed after the router was configured.
// When the new configuration means the PC should take its address from the router's DHCP server,
// or use the router's LAN address as its default gateway, it shows the restart page, switches the
// PC to DHCP when the user goes on and arms the restart when the user chose it; when nothing must
// change it passes over and marks setup and test complete. The Start-up entry that resumes the
// wizard after the restart carries the host's arguments. A Linux PC is never restarted: the switch
// is made through NetworkManager when the user clicks Next and the wizard goes on; when that cannot
// be done the page shows the change to make by hand and waits until the PC uses DHCP. Skip name
// "RebootIPStackState".
#pragma once

#include "Wizcore/TopicState.h"

class CHostPC;
class CLinuxHostPC;
class CRestartTopic;
class CRouterData;

class CRebootIPStackState : public CTopicState {
public:
    CRebootIPStackState();
    ~CRebootIPStackState() override;
    CRestartTopic* Page() const { return m_pPage; }

    // The router address the PC should use as its gateway: 0 with address filled, 1 when the
    // router serves DHCP there or no address applies; errors passed on.
    virtual HRESULT GetRouterAddressForPC(CRouterData* data, char* address);
    // The address of the router's LAN interface on the PC's network (same answers).
    virtual HRESULT FindRouterLANAddress(CRouterData* data, char* address);
    // 1 when the PC's gateway needs no change, 0 when it must change; errors passed on.
    virtual HRESULT GatewayIsSet();

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    // 1 when the PC needs no change; sets whether it should take its address from DHCP.
    HRESULT OnOKToSkip() override;

private:
    void CountPass(DWORD flags);
    void MarkComplete();
    // The forward exit on a Linux PC (see the class).
    HRESULT ChangeNow(CLinuxHostPC* host);

    CRestartTopic* m_pPage = nullptr;
    int m_bDhcpNeeded = 0;
};
