// CRestartToCompleteSetupState: "QorvConnect\RestartToCompleteSetup". When the PC's address is
// not on the network of the router's DHCP pool, or the chosen service file forces a fixed address,
// the PC's address must change before the router can be reached over the network. The page asks
// first; leaving it forward changes the address through the host object, arms the restart when
// the user chose it and places a Start-up entry that starts the program again with the host's
// arguments. On the Windows 2000 family the change is made at once without the page. A Linux PC
// is never restarted: its address changes through NetworkManager when the user clicks Next and
// the wizard goes on; when NetworkManager cannot make it, the page shows the change to make by
// hand and waits until the PC's settings no longer need it. Skip name
// "RestartToCompleteSetupInitial".
#pragma once

#include "Wizcore/TopicState.h"

#include <memory>
#include <string>

class CHostPC;
class CLinuxHostPC;
class CRestartTopic;
class CRouterData;

class CRestartToCompleteSetupState : public CTopicState {
public:
    CRestartToCompleteSetupState();
    ~CRestartToCompleteSetupState() override;
    CRestartTopic* Page() const { return m_pPage; }

    // The address the PC is given (empty when no rule applies) and its mask, by the rules of the
    // model's flags, the service file and "trellan.ini".
    HRESULT ChooseAddress(std::string* ip, std::string* mask);

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    // 1 when the PC needs no change.
    HRESULT OnOKToSkip() override;

private:
    // Pool 0 of the service file's DHCP server on its one LAN interface: S_OK with network and
    // mask, S_FALSE when there is none.
    HRESULT ServicePool(std::string* network, std::string* mask);
    // The chosen service file into the private copy (a file that cannot be read leaves it empty),
    // with the flags of provider mode; a failed write of those flags.
    HRESULT ReadServiceFile();
    // The address choice applied through the host object; the host's answer.
    HRESULT ApplyAddress(CHostPC* host);
    // The forward exit on a Linux PC: the change made through NetworkManager, or shown to the
    // user (with a Start-up entry, should the user restart for it) until the PC has it.
    HRESULT ChangeNow(CLinuxHostPC* host);

    CRestartTopic* m_pPage = nullptr;
    std::unique_ptr<CRouterData> m_pFile;
    int m_bConsoleChange = 0;
};
