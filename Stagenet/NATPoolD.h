// CNATPoolD: the state "SetupLayer3\NATPoolD": which addresses the service provider gave for the
// internal networks of a WAN connection with address translation (none, a range, a network and
// mask). The answer goes into the connection's NAT service, the chosen form into the router
// data's setting "ISP Range Type Key". The connection is the published STATE_DATA_LAYER2_NODE.
#pragma once

#include "Wizcore/TopicState.h"

class CNATPoolTopic;
class CNATService;

inline constexpr const char* kIspRangeTypeKey = "ISP Range Type Key";

class CNATPoolD : public CTopicState {
public:
    CNATPoolD() { SetSkipName("InternetServersIPAddressRangeGivenByYourISP"); }

protected:
    HRESULT OnInit(DWORD initFlags) override;
    // Passed over for a backup provider connection and for a connection without NAT service.
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    // Forward: the form's checks (NatPoolRange.h) mark their field and keep the page; the chosen
    // form is stored first. With a DMZ, a pool that shares an address with the DMZ's network is
    // refused (9537). No addresses: pool 0.0.0.0 and overloading on.
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    // 5005: adds the setting "No Address Range Given" when the router data has none.
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT OnOKToSkip() override;
    HRESULT GetName(CString& name) override;

private:
    CNATService* Service();
    HRESULT StoreMode(const char* value);

    CNATPoolTopic* m_pPage = nullptr;
};
