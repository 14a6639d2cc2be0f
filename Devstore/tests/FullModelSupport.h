// A full router model for the file, archive and copy tests: two LANs, a serial ISP link with an
// ISDN backup, a Frame Relay link, lines, every service the factory makes, router messages, GUI
// settings and non-default settings objects.
#pragma once

#include "Devstore/FrameRelayNode.h"
#include "Devstore/GUISetting.h"
#include "Devstore/IPNode.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/PPPNode.h"
#include "Devstore/RouterMessage.h"
#include "Devstore/Service.h"
#include "Devstore/TimeRangeAccListService.h"
#include "NodeTestSupport.h"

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

    int Count(CRouterData& root, HRESULT (CRouterData::*get)(int*))
    {
        int n = -1;
        (root.*get)(&n);
        return n;
    }
};

}  // namespace full_model
