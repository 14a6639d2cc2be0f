// The firewall folder "SetupFirewall\SetupFirewallS" and its pages' states: whether LAN servers
// are published on the internet (the internet-server service), the Ethernet they are on (its DMZ),
// their kinds (one server entry per kind), their public, current and new local addresses, and,
// without published servers, which of two Ethernet networks the other may reach.
#pragma once

#include "Wizcore/FolderState.h"
#include "Wizcore/TopicState.h"

class CInetSrvDDlg;
class CInetSrvIFDDlg;
class CInetSrvTypeDDlg;
class CLANProtectDDlg;
class CInetSrvISPAddrsDDlg;
class CInetSrvLANPromptDDlg;
class CInetSrvLANAddrsDDlg;
class CInetSrvAddrsTopic;
class CInetServerService;

class CSetupFirewallSState : public CFolderState {
protected:
    // A new folder adds its seven pages.
    HRESULT OnInit(DWORD initFlags) override;
    // Entered with an ISP link. Without one an internet-server service is released and the folder
    // passed over (1); without a service it is entered and its pages decide.
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;
};

// Publish servers? Yes creates the service, No releases it, in either direction.
class CInetSrvDState : public CTopicState {
public:
    CInetSrvDState();

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;
    // 1 without a model, a NAT service or an ISP link.
    HRESULT OnOKToSkip() override;

private:
    CInetSrvDDlg* m_pPage = nullptr;
};

// The Ethernet of the published servers, made the service's DMZ when left.
class CInetSrvIFDState : public CTopicState {
protected:
    HRESULT OnInit(DWORD initFlags) override;
    // The Ethernet the PC reaches the router through by telnet cannot be chosen.
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    // Forward, the NAT pool sharing an address with the DMZ's network: help 10083, stays (1).
    // E_FAIL when no LAN interface has the chosen number.
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;
    // 1 with fewer than two LAN interfaces or no internet-server service.
    HRESULT OnOKToSkip() override;

private:
    CInetSrvIFDDlg* m_pPage = nullptr;
};

// The kinds of published servers: one entry per checked kind, with empty addresses.
class CInetSrvTypeDState : public CTopicState {
public:
    CInetSrvTypeDState();

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    // Forward with no kind checked: indicator on the combined box, help 10115, stays (1).
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;
    HRESULT OnOKToSkip() override;

private:
    CInetSrvTypeDDlg* m_pPage = nullptr;
};

// Which Ethernet network the other may reach (the interfaces' protected flags, inverted).
class CLANProtectDState : public CTopicState {
protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;
    // 0 only with an IP connection on a WAN, two LAN interfaces and no internet-server service.
    HRESULT OnOKToSkip() override;

private:
    CLANProtectDDlg* m_pPage = nullptr;
};

// The public addresses the ISP gave the servers.
class CInetSrvISPAddrsDState : public CTopicState {
public:
    CInetSrvISPAddrsDState();

protected:
    HRESULT OnInit(DWORD initFlags) override;
    // Unset addresses show a default: the network of a NAT pool on the ISP link without port
    // translation ("200.1.1."), else the link's static address.
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    // Forward: each field in page order must be non-empty, and when changed a valid address not
    // used elsewhere in the model (the WAN ISP address excepted); entries before a refused field
    // keep their new addresses.
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;
    HRESULT OnOKToSkip() override;

private:
    CInetSrvISPAddrsDDlg* m_pPage = nullptr;
};

// The servers' current LAN addresses, on a router with one Ethernet interface.
class CInetSrvLANPromptDState : public CTopicState {
protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT OnOKToSkip() override;

private:
    CInetSrvLANPromptDDlg* m_pPage = nullptr;
};

// The servers' new addresses on the DMZ Ethernet (192.168.88.2 to .5), on a router with two or
// more.
class CInetSrvLANAddrsDState : public CTopicState {
public:
    CInetSrvLANAddrsDState();

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT OnOKToSkip() override;

private:
    CInetSrvLANAddrsDDlg* m_pPage = nullptr;
};
