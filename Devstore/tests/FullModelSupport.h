// A full router model for the file, archive and copy tests: two LANs, a serial ISP link with an
// ISDN backup, a Frame Relay link, lines, every service the factory makes, router messages, GUI
// settings and non-default settings objects.
#pragma once

#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/CallList.h"
#include "Devstore/Channel.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/DHCPServerService.h"
#include "Devstore/FirewallService.h"
#include "Devstore/FrameRelayNode.h"
#include "Devstore/GUISetting.h"
#include "Devstore/IPNode.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/InetServerService.h"
#include "Devstore/NATService.h"
#include "Devstore/RouterMBoard.h"
#include "Devstore/SkippedDialogs.h"
#include "Devstore/Switch.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Line.h"
#include "Devstore/PPPNode.h"
#include "Devstore/RouterMessage.h"
#include "Devstore/Service.h"
#include "Devstore/TimeRangeAccListService.h"
#include "NodeTestSupport.h"

#include <string>
#include <vector>

namespace full_model {

class FullModelTest : public node_test::ModelTest {
protected:
    // Fills root with the full model; without isdn the serial link has no ISDN backup.
    void BuildModel(CRouterData& root, bool isdn = true)
    {
        CRouterData* self = &root;
        auto addItf = [&](INTERFACE_TYPE type, int number) {
            CInterface* itf = nullptr;
            EXPECT_EQ(root.AddInterface(type, &itf), S_OK);
            itf->SetInterfaceNumber(number);
            return itf;
        };
        auto addL2 = [](CInterface* itf, LAYER_2_TYPE type) {
            CLayer2Node* node = nullptr;
            EXPECT_EQ(itf->AddLayer2Node(type, &node), S_OK);
            return node;
        };
        auto addIP = [](CLayer2Node* node) {
            CLayer3Node* leaf = nullptr;
            EXPECT_EQ(node->AddLayer3Node(LAYER_3_IP, &leaf), S_OK);
            return dynamic_cast<CIPNode*>(leaf);
        };
        for (int n = 0; n < 2; ++n) {
            CInterface* eth = addItf(INTERFACE_ETHERNET, n);
            CIPNode* ip = addIP(addL2(eth, LAYER_2_ETHERNET));
            ip->SetIPNetwork(n == 0 ? "192.168.1.1" : "192.168.2.1", "255.255.255.0");
            ip->SetStaticEnabled(1);
        }
        CInterface* bri = isdn ? addItf(INTERFACE_BRI, 0) : nullptr;
        if (bri != nullptr) {
            auto* backup = dynamic_cast<CPPPNode*>(addL2(bri, LAYER_2_PPP));
            backup->SetDestinationType(DEST_BACKUP_ISP);
            backup->SetUserName("isdnuser");
            // The file keeps one password for both (PAP and CHAP take it).
            backup->SetCHAPSecret("Backup-Pw-9");
            backup->SetPAPPassword("Backup-Pw-9");
            backup->SetPhoneNumber1("5550100");
            addIP(backup)->SetIPNegotiatedEnabled(1);
        }

        CInterface* serial = addItf(INTERFACE_SERIAL, 0);
        auto* ppp = dynamic_cast<CPPPNode*>(addL2(serial, LAYER_2_PPP));
        ppp->SetDestinationType(DEST_ISP);
        ppp->SetUserName("isp-user");
        ppp->SetCHAPSecret("Isp-Secret-7");
        ppp->SetPAPPassword("Isp-Secret-7");
        ppp->SetCentralName("isp-gw");
        if (bri != nullptr)
            ppp->SetBackupInterface(bri);
        CIPNode* wan = addIP(ppp);
        wan->SetIPNetwork("172.16.0.2", "255.255.0.0");
        wan->SetStaticEnabled(1);

        CInterface* serial1 = addItf(INTERFACE_SERIAL, 1);
        auto* fr = dynamic_cast<CFrameRelayNode*>(addL2(serial1, LAYER_2_FRAME_RELAY));
        fr->SetDestinationType(DEST_RCN);
        fr->SetRCNType(RCN_NEW_NETWORK);
        fr->SetDLCI(100);
        CIPNode* frip = addIP(fr);
        frip->SetIPNetwork("10.1.1.1", "255.255.255.252");
        frip->SetStaticEnabled(1);

        root.AddLines();
        for (int t = SERVICE_UNKNOWN + 1; t <= SERVICE_TIMERANGEACCLIST; ++t) {
            CService* probe = nullptr;
            if (FAILED(CService::InstantiateService(&self, static_cast<SERVICE_TYPE>(t), &probe)) ||
                probe == nullptr)
                continue;
            delete probe;
            root.AddSupportedService(static_cast<SERVICE_TYPE>(t));
            CService* service = nullptr;
            root.AddService(static_cast<SERVICE_TYPE>(t), &service);
            // The cost-control window's keys are shared with the wizard flags.
            if (auto* window = dynamic_cast<CTimeRangeAccListService*>(service)) {
                window->SetStartTime(CString("08:00"));
                window->SetEndTime(CString("18:30"));
            }
        }
        CRouterMessage* message = nullptr;
        root.AddRouterMessage(&message);
        CGUISetting* setting = nullptr;
        root.AddGUISetting("WindowPos", &setting);

        root.SetRouterName("Branch-7");
        root.SetRouterModel("QX-1604");
        root.SetQorvVersion("11.3(2)");
        root.SetUserName("admin");
        root.SetPassword("Login-Pw-1");
        root.SetEnablePassword("Enable-Pw-2");
        root.SetSkipAllTests(1);
        root.SetStartMonitorOnExit(1);
        root.SetAdditionalCommandsToRouter(CString("ip host a 10.0.0.9\r\n|no ip domain-lookup\r\n|"));
        CKVTSettings* flags = nullptr;
        root.GetKVTSettings(&flags);
        flags->SetDHCPRelayEnabled(1);
        flags->SetRemoteDHCPServerAddress("10.9.9.9");
        flags->SetHidePAT(1);
        flags->SetTechSupportInfoDetailsTitle("Call us");
        flags->SetPhone2("555-0199");
        // The cost-control keys are written only for a model with ISDN.
        if (isdn) {
            flags->SetRestrictTimeDurationForDataCall(1);
            flags->SetStartTime("08:00");
            flags->SetEndTime("18:30");
        }
    }

    // Records of the services and a call on the basic-rate line, with references to nodes.
    void AddRecords(CRouterData& root)
    {
        CService* service = nullptr;
        root.GetService(&service, SERVICE_IPROUTING, 0);
        auto* routing = dynamic_cast<CIPRoutingService*>(service);
        CIPStaticRoute* route = nullptr;
        ASSERT_EQ(routing->AddStaticRoute(&route), S_OK);
        route->Destination = "10.20.0.0";
        route->DestinationMask = "255.255.0.0";
        route->NextHop = "10.1.1.2";
        CInterface* serial = nullptr;
        root.GetInterface(&serial, INTERFACE_SERIAL, 1, -1);
        CLayer2Node* fr = nullptr;
        serial->GetLayer2Node(0, &fr);
        route->Layer2Node = fr;
        ASSERT_EQ(routing->AddRoutingLayer2Node(fr), S_OK);

        root.GetService(&service, SERVICE_DHCPSERVER, 0);
        auto* dhcp = dynamic_cast<CDHCPServerService*>(service);
        ASSERT_EQ(dhcp->AddDHCPPool("lan"), S_OK);
        ASSERT_EQ(dhcp->AddExcludedAddressRange("192.168.1.1", "192.168.1.9"), S_OK);

        root.GetService(&service, SERVICE_NAT, 0);
        auto* nat = dynamic_cast<CNATService*>(service);
        ASSERT_EQ(nat->AddStaticTranslation("192.168.1.5", 80, "172.16.0.5", 80), S_OK);
        CInterface* lan = nullptr;
        root.GetInterface(&lan, INTERFACE_ETHERNET, 0, -1);
        CLayer2Node* eth = nullptr;
        lan->GetLayer2Node(0, &eth);
        ASSERT_EQ(nat->AddInsideLayer2Node(eth), S_OK);

        root.GetService(&service, SERVICE_FIREWALL, 0);
        auto* firewall = dynamic_cast<CFirewallService*>(service);
        ASSERT_EQ(firewall->AddInspectedProtocol(SERVER_PROTOCOL_FTP, 30), S_OK);
        ASSERT_EQ(firewall->AddInsideLayer2Node(&eth), S_OK);

        root.GetService(&service, SERVICE_INETSERVER, 0);
        auto* inet = dynamic_cast<CInetServerService*>(service);
        ASSERT_EQ(inet->SetDMZ(&lan), S_OK);

        CInterface* bri = nullptr;
        if (SUCCEEDED(root.GetInterface(&bri, INTERFACE_BRI, 0, -1)) && bri != nullptr) {
            CBRILine* line = nullptr;
            dynamic_cast<CBRIInterface*>(bri)->GetBRILine(&line);
            CChannel* channel = nullptr;
            line->GetChannel1(&channel);
            CCallList* calls = nullptr;
            channel->GetCallList(&calls);
            ASSERT_EQ(calls->AddCall(nullptr, 0), S_OK);
        }
    }

    // Every object of the model, with what it refers to, that does not belong to root: empty
    // when the whole model is on root.
    static std::vector<std::string> NotOn(CRouterData& root)
    {
        std::vector<std::string> stray;
        auto check = [&](CUniqueListMember* m, const std::string& what) {
            CRouterData* owner = nullptr;
            if (m != nullptr && (FAILED(m->GetRouterDataPtr(&owner)) || owner != &root))
                stray.push_back(what);
        };
        CCurrentConnection* connection = nullptr;
        CKVTSettings* flags = nullptr;
        CRouterMBoard* board = nullptr;
        root.GetCurrentConnection(&connection);
        root.GetKVTSettings(&flags);
        root.GetRouterMBoard(&board);
        check(connection, "connection");
        check(flags, "flags");
        check(board, "board");
        int count = 0;
        root.GetNumberOfInterfaces(&count);
        for (int i = 0; i < count; ++i) {
            CInterface* itf = nullptr;
            root.GetInterface(i, &itf);
            std::string at = "interface " + std::to_string(i);
            check(itf, at);
            int nodes = 0;
            itf->GetNumberOfLayer2Nodes(&nodes);
            for (int n = 0; n < nodes; ++n) {
                CLayer2Node* node = nullptr;
                itf->GetLayer2Node(n, &node);
                check(node, at + " node");
                int leaves = 0;
                node->GetNumberOfLayer3Nodes(&leaves);
                for (int k = 0; k < leaves; ++k) {
                    CLayer3Node* leaf = nullptr;
                    node->GetLayer3Node(k, &leaf);
                    check(leaf, at + " layer-3 node");
                }
            }
            if (auto* bri = dynamic_cast<CBRIInterface*>(itf)) {
                CBRILine* line = nullptr;
                bri->GetBRILine(&line);
                check(line, at + " line");
                CSwitch* sw = nullptr;
                line->GetSwitch(&sw);
                check(sw, at + " switch");
                CChannel* channels[2] = {};
                line->GetChannel1(&channels[0]);
                line->GetChannel2(&channels[1]);
                for (CChannel* channel : channels) {
                    check(channel, at + " channel");
                    CCallList* calls = nullptr;
                    channel->GetCallList(&calls);
                    check(calls, at + " call list");
                    int n = 0;
                    calls->GetNumberOfCalls(&n);
                    for (int k = 0; k < n; ++k) {
                        CCallDetail* call = nullptr;
                        calls->GetCall(k, &call);
                        check(call, at + " call");
                    }
                }
            }
        }
        root.GetNumberOfLines(&count);
        for (int i = 0; i < count; ++i) {
            CLine* line = nullptr;
            root.GetLine(i, &line);
            check(line, "line " + std::to_string(i));
        }
        root.GetNumberOfServices(&count, SERVICE_UNKNOWN);
        for (int i = 0; i < count; ++i) {
            CService* service = nullptr;
            root.GetService(i, &service);
            std::string at = "service " + std::to_string(i);
            check(service, at);
            if (auto* routing = dynamic_cast<CIPRoutingService*>(service)) {
                int n = 0;
                routing->GetNumberOfStaticRoutes(&n);
                for (int k = 0; k < n; ++k) {
                    CIPStaticRoute* route = nullptr;
                    routing->GetStaticRoute(k, &route);
                    check(route, at + " route");
                    check(route->Layer2Node, at + " route's node");
                }
                routing->GetNumberOfRoutingLayer2Nodes(&n);
                for (int k = 0; k < n; ++k) {
                    CLayer2Node* node = nullptr;
                    routing->GetRoutingLayer2Node(k, &node);
                    check(node, at + " routing node");
                }
            } else if (auto* dhcp = dynamic_cast<CDHCPServerService*>(service)) {
                int n = 0;
                dhcp->GetNumberOfDHCPPools(&n);
                for (int k = 0; k < n; ++k) {
                    CDHCPPool* pool = nullptr;
                    dhcp->GetDHCPPool(k, &pool);
                    check(pool, at + " pool");
                }
                dhcp->GetNumberOfExcludedAddressRanges(&n);
                for (int k = 0; k < n; ++k) {
                    CDHCPExcludedAddressRange* range = nullptr;
                    dhcp->GetExcludedAddressRange(k, &range);
                    check(range, at + " range");
                }
            } else if (auto* nat = dynamic_cast<CNATService*>(service)) {
                int n = 0;
                nat->GetNumberOfStaticTranslations(&n);
                for (int k = 0; k < n; ++k) {
                    CStaticTranslation* translation = nullptr;
                    nat->GetStaticTranslation(k, &translation);
                    check(translation, at + " translation");
                }
                nat->GetNumberOfInsideLayer2Nodes(&n);
                for (int k = 0; k < n; ++k) {
                    CLayer2Node* node = nullptr;
                    nat->GetInsideLayer2Node(k, &node);
                    check(node, at + " inside node");
                }
            } else if (auto* firewall = dynamic_cast<CFirewallService*>(service)) {
                int n = 0;
                firewall->GetNumberOfInspectedProtocols(&n);
                for (int k = 0; k < n; ++k) {
                    CFirewallProtocol* protocol = nullptr;
                    firewall->GetInspectedProtocol(k, &protocol);
                    check(protocol, at + " protocol");
                }
                firewall->GetNumberOfInsideLayer2Nodes(&n);
                for (int k = 0; k < n; ++k) {
                    CLayer2Node* node = nullptr;
                    firewall->GetInsideLayer2Node(k, &node);
                    check(node, at + " inside node");
                }
            } else if (auto* inet = dynamic_cast<CInetServerService*>(service)) {
                CInterface* dmz = nullptr;
                inet->GetDMZ(&dmz);
                check(dmz, at + " DMZ");
            }
        }
        return stray;
    }

    int Count(CRouterData& root, HRESULT (CRouterData::*get)(int*))
    {
        int n = -1;
        (root.*get)(&n);
        return n;
    }
};

}  // namespace full_model
