// Building models for the service generator tests and running one generator operation into a
// ".qorv" file or at the router simulator.
#pragma once

#include "Cmdengine/QorvService.h"
#include "Cmdengine/QorvServiceFactory.h"
#include "Devstore/IPXNode.h"
#include "GeneratorTestSupport.h"

#include <functional>
#include <memory>
#include <string>

namespace qorv_test {

// The text up to its first line end.
inline std::string FirstLine(const std::string& text) { return text.substr(0, text.find("\r\n")); }

} // namespace qorv_test

namespace service_gen {

// Builds interfaces, connections and services on one root.
class ModelBuilder {
public:
    explicit ModelBuilder(CRouterData* root) : m_root(root)
    {
        for (int t = SERVICE_IP_POOL; t <= SERVICE_TIMERANGEACCLIST; ++t)
            root->AddSupportedService(static_cast<SERVICE_TYPE>(t));
    }
    CInterface* Interface(INTERFACE_TYPE type, int number, int slot = -1)
    {
        return qorv_test::AddInterface(m_root, type, number, slot);
    }
    CLayer2Node* Node(CInterface* itf, LAYER_2_TYPE type, DEST_TYPE dest = DEST_NONE)
    {
        return qorv_test::AddNode(itf, type, dest);
    }
    // An IP node with a static address, or a negotiated one for a null address.
    CIPNode* IP(CLayer2Node* node, const char* address, const char* mask = "255.255.255.0")
    {
        CIPNode* ip = qorv_test::AddIP(node, address, mask);
        if (ip && !address)
            ip->SetIPNegotiatedEnabled(1);
        return ip;
    }
    CIPXNode* IPX(CLayer2Node* node, const char* number)
    {
        CLayer3Node* leaf = nullptr;
        EXPECT_EQ(node->AddLayer3Node(LAYER_3_IPX, &leaf), S_OK);
        auto* ipx = dynamic_cast<CIPXNode*>(leaf);
        if (ipx) {
            EXPECT_EQ(ipx->SetNetworkNumber(number), S_OK);
        }
        return ipx;
    }
    // An Ethernet LAN connection with its static address.
    CLayer2Node* LAN(int number, const char* address, const char* mask = "255.255.255.0")
    {
        CLayer2Node* node = Node(Interface(INTERFACE_ETHERNET, number), LAYER_2_ETHERNET);
        IP(node, address, mask);
        return node;
    }
    template <class T>
    T* Service(SERVICE_TYPE type)
    {
        CService* service = nullptr;
        EXPECT_EQ(m_root->AddService(type, &service), S_OK);
        return dynamic_cast<T*>(service);
    }

private:
    CRouterData* m_root;
};

inline std::unique_ptr<CQorvService> GeneratorOf(DWORD group, CService* service)
{
    CQorvService* g = nullptr;
    EXPECT_EQ(CQorvServiceFactory::Create(group, service, "12.0 (3)", &g), S_OK);
    return std::unique_ptr<CQorvService>(g);
}

using Operation = std::function<HRESULT(CQorvService&, CAsyncObject*, CRouterData*, CCommandTarget*)>;

inline HRESULT Configure(CQorvService& g, CAsyncObject* r, CRouterData* root, CCommandTarget* t)
{
    return g.Configure(r, root, t);
}
inline HRESULT ConfigureAfter(CQorvService& g, CAsyncObject* r, CRouterData* root, CCommandTarget* t)
{
    return g.ConfigureAfter(r, root, t);
}

// A model root and a request for generator runs into a file.
class FileFixture : public qorv_test::ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        m_build = std::make_unique<ModelBuilder>(m_root.get());
    }
    void TearDown() override
    {
        m_build.reset();
        ModelFixture::TearDown();
    }
    // Runs op of service's generator into a fresh file; *text gets what was written.
    HRESULT Run(CService* service, const Operation& op, std::string* text)
    {
        auto g = GeneratorOf(m_group, service);
        HRESULT hr = E_FAIL;
        *text = qorv_test::WrittenBy(
            Cwd() + "/out.qorv",
            [&](CCommandTarget* file) { return g ? op(*g, &m_request, m_root.get(), file) : E_FAIL; }, &hr);
        return hr;
    }
    std::string Written(CService* service, const Operation& op, HRESULT expected = S_OK)
    {
        std::string text;
        EXPECT_EQ(Run(service, op, &text), expected);
        return text;
    }

    std::unique_ptr<ModelBuilder> m_build;
    CAsyncObject m_request{1, nullptr, nullptr, 0};
};

} // namespace service_gen
