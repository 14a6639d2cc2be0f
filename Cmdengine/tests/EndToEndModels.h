// Three whole router models as the wizard leaves them, derived with GenerateEverything: an ISP over
// ISDN with port translation, DHCP and DNS; a corporate network over Frame Relay with IP, IPX and
// two protected LANs; an ISP over a serial line with a firewall, a DMZ server, NAT and an ISDN
// backup. Shared by the tests and the benchmarks (no test framework here).
#pragma once

#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/DHCPServerService.h"
#include "Devstore/DNSService.h"
#include "Devstore/FirewallService.h"
#include "Devstore/FrameRelayNode.h"
#include "Devstore/IPNode.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/IPXNode.h"
#include "Devstore/IPXRoutingService.h"
#include "Devstore/InetServerService.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/NATService.h"
#include "Devstore/PPPNode.h"
#include "Devstore/Switch.h"
#include "Devstore/routerdata.h"

namespace e2e {

inline CInterface* Interface(CRouterData* root, INTERFACE_TYPE type, int number)
{
    CInterface* itf = nullptr;
    root->AddInterface(type, &itf);
    if (itf)
        itf->SetInterfaceNumber(number);
    return itf;
}

inline CLayer2Node* Node(CInterface* itf, LAYER_2_TYPE type, DEST_TYPE destination)
{
    CLayer2Node* node = nullptr;
    itf->AddLayer2Node(type, &node);
    if (node)
        node->SetDestinationType(destination);
    return node;
}

// A PPP node on a basic-rate interface, with the switch and the authentication the ISDN and PPP
// pages leave.
inline CLayer2Node* Dialer(CInterface* bri, DEST_TYPE destination)
{
    CBRILine* line = nullptr;
    CSwitch* sw = nullptr;
    if (auto* b = dynamic_cast<CBRIInterface*>(bri); b && SUCCEEDED(b->GetBRILine(&line)) && line &&
                                                     SUCCEEDED(line->GetSwitch(&sw)) && sw) {
        sw->SetSwitchType(SWITCH_NET3);
        SWITCH_SPEED speed = SWITCH_SPEED_64K;
        sw->SetSpeed(&speed);
    }
    CLayer2Node* node = Node(bri, LAYER_2_PPP, destination);
    if (auto* ppp = dynamic_cast<CPPPNode*>(node)) {
        // the calls authenticate with the name and secret the provider gave
        ppp->SetAuthenticationType(AUTHENTICATION_CHAP);
        ppp->SetUserName("branch");
        ppp->SetCHAPSecret("Chap-secret-1");
    }
    return node;
}

// An IP node with a static address, or without one (address null).
inline CIPNode* IP(CLayer2Node* node, const char* address, const char* mask)
{
    CLayer3Node* leaf = nullptr;
    node->AddLayer3Node(LAYER_3_IP, &leaf);
    auto* ip = dynamic_cast<CIPNode*>(leaf);
    if (ip && address) {
        ip->SetIPNetwork(address, mask);
        ip->SetStaticEnabled(1);
    }
    return ip;
}

inline void IPX(CLayer2Node* node, const char* number)
{
    CLayer3Node* leaf = nullptr;
    node->AddLayer3Node(LAYER_3_IPX, &leaf);
    if (auto* ipx = dynamic_cast<CIPXNode*>(leaf)) {
        ipx->SetNetworkNumber(number);
        ipx->SetFramingType(IPX_FRAMING_NOVELL_ETHER);
    }
}

inline CLayer2Node* LAN(CRouterData* root, int number, const char* address, const char* mask, int dhcpServer)
{
    CLayer2Node* node = Node(Interface(root, INTERFACE_ETHERNET, number), LAYER_2_ETHERNET, DEST_NONE);
    IP(node, address, mask)->SetDHCPServerEnabled(dhcpServer);
    return node;
}

template <class T>
T* Service(CRouterData* root, SERVICE_TYPE type)
{
    CService* service = nullptr;
    root->AddService(type, &service);
    return dynamic_cast<T*>(service);
}

// What every model holds besides its own answers: a router that supports every service, names,
// credentials, lines, no NetBIOS filters.
inline void Basics(CRouterData* root)
{
    for (int type = SERVICE_IP_POOL; type <= SERVICE_TIMERANGEACCLIST; ++type)
        root->AddSupportedService(static_cast<SERVICE_TYPE>(type));
    root->SetRouterName("Branch-7");
    root->SetRouterModel("QX-1604");
    root->SetPassword("Login-Pw-1");
    root->SetEnablePassword("Enable-Pw-2");
    root->AddLines();
    CKVTSettings* settings = nullptr;
    root->GetKVTSettings(&settings);
    settings->SetNetbiosFilterOnE0Enabled(0);
    settings->SetNetbiosFilterOnE1Enabled(0);
    settings->SetNetbiosFilterOnISPEnabled(0);
    settings->SetNetbiosFilterOnRCNEnabled(0);
}

// ISP over ISDN (address given by the provider) with port translation, DHCP server and DNS.
inline HRESULT IspOverIsdn(CRouterData* root)
{
    Basics(root);
    LAN(root, 0, "10.0.0.1", "255.255.255.0", 1);
    CLayer2Node* dial = Dialer(Interface(root, INTERFACE_BRI, 0), DEST_ISP);
    IP(dial, nullptr, nullptr)->SetIPNegotiatedEnabled(1);
    dynamic_cast<CPPPNode*>(dial)->SetMultiLink(0);
    Service<CIPRoutingService>(root, SERVICE_IPROUTING);
    // the provider's address is shared: translation names the dial-up connection
    Service<CNATService>(root, SERVICE_PAT)->SetOutsideLayer2Node(dial);
    Service<CDHCPServerService>(root, SERVICE_DHCPSERVER);
    auto* dns = Service<CDNSService>(root, SERVICE_DNS);
    dns->SetDNSServer("194.25.2.129", 0);
    dns->SetDNSServer("194.25.2.130", 1);
    return root->GenerateEverything();
}

// Corporate network over Frame Relay, IP and IPX, two protected LANs.
inline HRESULT CorporateOverFrameRelay(CRouterData* root)
{
    Basics(root);
    CLayer2Node* lan0 = LAN(root, 0, "192.168.1.1", "255.255.255.0", 0);
    CLayer2Node* lan1 = LAN(root, 1, "192.168.2.1", "255.255.255.0", 0);
    CLayer2Node* fr = Node(Interface(root, INTERFACE_SERIAL, 0), LAYER_2_FRAME_RELAY, DEST_RCN);
    dynamic_cast<CFrameRelayNode*>(fr)->SetDLCI(16);
    IP(fr, "172.16.0.1", "255.255.255.252");
    IPX(lan0, "A1");
    IPX(lan1, "A2");
    IPX(fr, "B100");
    for (int i = 0; i < 2; ++i) {
        CInterface* lan = nullptr;
        root->GetLANInterface(i, &lan);
        lan->SetProtected(1);
    }
    Service<CIPRoutingService>(root, SERVICE_IPROUTING);
    Service<CIPXRoutingService>(root, SERVICE_IPXROUTING);
    return root->GenerateEverything();
}

// ISP over a serial line with a firewall, a server in a DMZ, NAT and an ISDN backup.
inline HRESULT IspOverSerialWithBackup(CRouterData* root)
{
    Basics(root);
    LAN(root, 0, "10.1.1.1", "255.255.255.0", 1);
    LAN(root, 1, "10.2.2.1", "255.255.255.0", 0);
    CLayer2Node* isp = Node(Interface(root, INTERFACE_SERIAL, 0), LAYER_2_HDLC, DEST_ISP);
    IP(isp, "200.1.1.2", "255.255.255.252");
    CInterface* bri = Interface(root, INTERFACE_BRI, 0);
    IP(Dialer(bri, DEST_BACKUP_ISP), "200.1.2.2", "255.255.255.252");
    isp->SetBackupInterface(bri);
    Service<CIPRoutingService>(root, SERVICE_IPROUTING);
    Service<CFirewallService>(root, SERVICE_FIREWALL);
    auto* nat = Service<CNATService>(root, SERVICE_NAT);
    nat->SetPoolStart("200.1.1.10");
    nat->SetPoolEnd("200.1.1.20");
    nat->SetSubnetMask("255.255.255.0");
    nat->SetPoolName("isp-pool");
    auto* servers = Service<CInetServerService>(root, SERVICE_INETSERVER);
    CInterface* dmz = nullptr;
    root->GetInterface(1, &dmz);
    servers->SetDMZ(&dmz);
    CInterface* where = dmz;
    servers->AddServer(SERVER_PROTOCOL_HTTP, "200.1.1.11", 80, "10.2.2.10", 80, &where);
    Service<CDHCPServerService>(root, SERVICE_DHCPSERVER);
    return root->GenerateEverything();
}

} // namespace e2e
