// Support for the service tests: a model with every service supported, interfaces with their
// connections, and round trips of services through a ".cfg" file and an archive into a fresh
// model that holds the same interfaces.
#pragma once

#include "DevstoreTestSupport.h"

#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Layer3Node.h"
#include "Devstore/Service.h"
#include "Localsys/IniFile.h"
#include "Parcelo/Archiver.h"
#include "Parcelo/MessageTarget.h"

#include <memory>
#include <string>
#include <vector>

namespace service_test {

inline long ID(CUniqueListMember* member)
{
    long id = -1;
    member->GetUniqueID(&id);
    return id;
}

inline void SupportEverything(CRouterData* root)
{
    for (int kind = SERVICE_IP_POOL; kind <= SERVICE_TIMERANGEACCLIST; ++kind)
        root->AddSupportedService(static_cast<SERVICE_TYPE>(kind));
}

class ServiceModelTest : public devstore_test::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        SupportEverything(m_root.get());
    }
    void TearDown() override
    {
        m_fresh.reset();
        ModelTest::TearDown();
    }

    template <class T>
    T* AddService(SERVICE_TYPE type, CRouterData* root = nullptr)
    {
        CService* service = nullptr;
        EXPECT_EQ((root ? root : m_root.get())->AddService(type, &service), S_OK);
        return dynamic_cast<T*>(service);
    }
    CInterface* AddInterface(INTERFACE_TYPE type, int number)
    {
        CInterface* itf = nullptr;
        EXPECT_EQ(m_root->AddInterface(type, &itf), S_OK);
        if (itf != nullptr) {
            EXPECT_EQ(itf->SetInterfaceNumber(number), S_OK);
        }
        return itf;
    }
    CLayer2Node* AddNode(CInterface* itf, LAYER_2_TYPE type, DEST_TYPE dest = DEST_NONE)
    {
        CLayer2Node* node = nullptr;
        EXPECT_EQ(itf->AddLayer2Node(type, &node), S_OK);
        if (node != nullptr) {
            EXPECT_EQ(node->SetDestinationType(dest), S_OK);
        }
        return node;
    }
    // An Ethernet LAN with one connection and its IP node.
    CIPNode* AddLAN(int number, const char* address, const char* mask, int dhcpServer)
    {
        CInterface* itf = AddInterface(INTERFACE_ETHERNET, number);
        CLayer2Node* node = AddNode(itf, LAYER_2_ETHERNET);
        CLayer3Node* made = nullptr;
        EXPECT_EQ(node->AddLayer3Node(LAYER_3_IP, &made), S_OK);
        auto* ip = dynamic_cast<CIPNode*>(made);
        EXPECT_NE(ip, nullptr);
        if (ip == nullptr)
            return nullptr;
        EXPECT_EQ(ip->SetIPNetwork(address, mask), S_OK);
        EXPECT_EQ(ip->SetDHCPServerEnabled(dhcpServer), S_OK);
        return ip;
    }

    // The section the root gives a service: its heading and its index among the services.
    std::string SectionOf(CService* service)
    {
        char heading[64] = {};
        EXPECT_EQ(service->CService::GetConfigHeading(heading, sizeof heading), S_OK);
        int count = 0, index = -1;
        m_root->GetNumberOfServices(&count, SERVICE_UNKNOWN);
        for (int i = 0; i < count; ++i) {
            CService* s = nullptr;
            m_root->GetService(i, &s);
            if (s == service)
                index = i;
        }
        return std::string(heading) + "(" + std::to_string(index) + ")";
    }
    std::string CfgPath() const { return Cwd() + "/router.cfg"; }

    // A fresh model (own group) holding the interfaces of the model, read back from a file.
    CRouterData* FreshModelWithInterfaces()
    {
        CIniFile file((Cwd() + "/interfaces.cfg").c_str());
        int count = 0;
        m_root->GetNumberOfInterfaces(&count);
        std::vector<INTERFACE_TYPE> types;
        for (int i = 0; i < count; ++i) {
            CInterface* itf = nullptr;
            m_root->GetInterface(i, &itf);
            INTERFACE_TYPE type = INTERFACE_NONE;
            itf->GetType(&type);
            types.push_back(type);
            EXPECT_EQ(itf->SaveConfigFile(file, ("Interface(" + std::to_string(i) + ")").c_str()), S_OK);
        }
        m_fresh = std::make_unique<CRouterData>(CMessageTarget::NewGroup());
        SupportEverything(m_fresh.get());
        CFG_TYPE kind = CFG_BOTH;
        for (size_t i = 0; i < types.size(); ++i) {
            CInterface* itf = nullptr;
            EXPECT_EQ(m_fresh->AddInterface(types[i], &itf), S_OK);
            EXPECT_EQ(itf->ReadConfigFile(file, ("Interface(" + std::to_string(i) + ")").c_str(), kind), S_OK);
        }
        return m_fresh.get();
    }

    // Writes the service into a ".cfg" and reads it into a new service of the fresh model.
    template <class T>
    T* CfgRoundTrip(T* service, SERVICE_TYPE type, long* readResult = nullptr)
    {
        std::string section = SectionOf(service);
        {
            CIniFile file(CfgPath().c_str());
            EXPECT_EQ(service->SaveConfigFile(file, section.c_str()), S_OK);
        }
        CRouterData* fresh = FreshModelWithInterfaces();
        T* copy = AddService<T>(type, fresh);
        CIniFile file(CfgPath().c_str());
        CFG_TYPE kind = CFG_BOTH;
        long hr = copy->ReadConfigFile(file, section.c_str(), kind);
        if (readResult != nullptr)
            *readResult = hr;
        else
            EXPECT_EQ(hr, S_OK);
        return copy;
    }

    // Writes the service into an archive and reads it into a new service of the fresh model.
    template <class T>
    T* ArchiveRoundTrip(T* service, SERVICE_TYPE type)
    {
        CArchiver out;
        EXPECT_EQ(out.CreateForMemoryOut(1), S_OK);
        out << static_cast<CArchiveObject&>(*service);
        std::vector<BYTE> bytes = out.GetBytes();
        CRouterData* fresh = FreshModelWithInterfaces();
        T* copy = AddService<T>(type, fresh);
        CArchiver in;
        EXPECT_EQ(in.OpenForMemoryIn(bytes), S_OK);
        EXPECT_NO_THROW(in >> static_cast<CArchiveObject&>(*copy));
        EXPECT_TRUE(in.AtEnd());
        return copy;
    }

    // The archive bytes of an object, cut short by `drop` bytes.
    static std::vector<BYTE> TruncatedArchive(CArchiveObject& object, size_t drop)
    {
        CArchiver out;
        out.CreateForMemoryOut(1);
        out << object;
        std::vector<BYTE> bytes = out.GetBytes();
        bytes.resize(bytes.size() > drop ? bytes.size() - drop : 0);
        return bytes;
    }

    std::unique_ptr<CRouterData> m_fresh;
};

}  // namespace service_test
