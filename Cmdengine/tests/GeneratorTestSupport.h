// Model building and a file target for the generator tests: what a generator writes into a
// ".qorv" file is exactly the text it sends, so command streams are read back from the file.
#pragma once

#include "Cmdengine/CommandTargetFile.h"
#include "Cmdengine/QorvInterface.h"
#include "Cmdengine/QorvInterfaceFactory.h"
#include "Cmdengine/QorvLayer2.h"
#include "Cmdengine/QorvLayer2Factory.h"
#include "Cmdengine/QorvLayer3.h"
#include "Cmdengine/QorvLayer3Factory.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Service.h"
#include "Devstore/routerdata.h"
#include "Parcelo/AsyncObject.h"
#include "QorvTestSupport.h"

#include <functional>
#include <memory>
#include <string>

namespace qorv_test {

inline CInterface* AddInterface(CRouterData* root, INTERFACE_TYPE type, int number, int slot = -1)
{
    CInterface* itf = nullptr;
    EXPECT_EQ(root->AddInterface(type, &itf), S_OK);
    if (itf) {
        itf->SetInterfaceNumber(number);
        itf->SetSlotNumber(slot);
    }
    return itf;
}

inline CLayer2Node* AddNode(CInterface* itf, LAYER_2_TYPE type, DEST_TYPE destination = DEST_NONE)
{
    CLayer2Node* node = nullptr;
    EXPECT_EQ(itf->AddLayer2Node(type, &node), S_OK);
    if (node)
        node->SetDestinationType(destination);
    return node;
}

inline CIPNode* AddIP(CLayer2Node* node, const char* address = nullptr, const char* mask = nullptr)
{
    CLayer3Node* leaf = nullptr;
    EXPECT_EQ(node->AddLayer3Node(LAYER_3_IP, &leaf), S_OK);
    auto* ip = dynamic_cast<CIPNode*>(leaf);
    if (ip && address) {
        EXPECT_EQ(ip->SetIPNetwork(address, mask), S_OK);
        EXPECT_EQ(ip->SetStaticEnabled(1), S_OK);
    }
    return ip;
}

// A service the router supports, added to the model.
inline CService* AddService(CRouterData* root, SERVICE_TYPE type)
{
    CService* service = nullptr;
    root->AddSupportedService(type);
    EXPECT_EQ(root->AddService(type, &service), S_OK);
    return service;
}

// What body writes into a fresh ".qorv" file target; *result gets body's answer.
inline std::string WrittenBy(const std::string& path, const std::function<HRESULT(CCommandTarget*)>& body,
                             HRESULT* result = nullptr)
{
    CCommandTargetFile file;
    file.SetFilename(path.c_str());
    EXPECT_EQ(file.Connect(0), S_OK);
    const HRESULT hr = body(&file);
    if (result)
        *result = hr;
    file.Disconnect();
    return ReadWhole(path);
}

// The interface generator of itf, for the session.
inline std::unique_ptr<CQorvInterface> InterfaceGenerator(DWORD group, CQorv* session, CInterface* itf,
                                                          const char* version = "12.0(3)")
{
    CQorvInterface* made = nullptr;
    EXPECT_EQ(CQorvInterfaceFactory::Create(group, session, itf, version, &made), S_OK);
    return std::unique_ptr<CQorvInterface>(made);
}

// The layer-2 generator of node.
inline std::unique_ptr<CQorvLayer2> Layer2Generator(DWORD group, CLayer2Node* node)
{
    CQorvLayer2* made = nullptr;
    EXPECT_EQ(CQorvLayer2Factory::Create(group, node, "12.0(3)", &made), S_OK);
    return std::unique_ptr<CQorvLayer2>(made);
}

// The layer-3 generator of node, on itf when one is given.
inline std::unique_ptr<CQorvLayer3> Layer3Generator(DWORD group, CLayer3Node* node, CInterface* itf)
{
    CQorvLayer3* made = nullptr;
    EXPECT_EQ(CQorvLayer3Factory::Create(group, node, "12.0(3)", &made), S_OK);
    if (made && itf)
        made->SetInterface(itf);
    return std::unique_ptr<CQorvLayer3>(made);
}

// "address/mask" of an IP node.
inline std::string NetworkText(CIPNode* ip)
{
    char address[32] = "", mask[32] = "";
    ip->GetIPAddress(address, sizeof address);
    ip->GetSubnetMask(mask, sizeof mask);
    return std::string(address) + "/" + mask;
}

} // namespace qorv_test
