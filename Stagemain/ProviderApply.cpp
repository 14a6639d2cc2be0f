// Applying the chosen service file to the model of a router that is already connected: as the
// router's configuration when it fits the router, else as a configuration template.
#include "Stagemain/ProviderStates.h"

#include "Cmdengine/CommandTarget.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/Service.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Hubcore/TemplateFileParser.h"
#include "Localsys/IniFile.h"
#include "Wizcore/StateTypes.h"

#include <memory>

namespace {

// Asks for a configured service, where Supports asks whether the type is listed. A router can list
// phone services and have none configured, so the two are not interchangeable.
bool HasService(CRouterData& data, SERVICE_TYPE type)
{
    CService* service = nullptr;
    return SUCCEEDED(data.GetService(&service, type, 0)) && service;
}

bool Supports(CRouterData& data, SERVICE_TYPE type)
{
    int supported = 0;
    return SUCCEEDED(data.GetServiceSupported(type, &supported)) && supported;
}

// A lookup that fails counts as off.
bool ProvisioningOn(CRouterData& data)
{
    COstraSystemService* provisioning = nullptr;
    int on = 0;
    return SUCCEEDED(data.GetOstraSystemService(&provisioning)) && provisioning &&
           SUCCEEDED(provisioning->GetEnableOstraSystemSupport(on)) && on != 0;
}

// Releases the analog phone services: the first, or every one.
void ReleasePots(CRouterData& data, bool every)
{
    CService* service = nullptr;
    // Index 0 is asked for each time, relying on a released service leaving the list. A failed
    // release ends the loop, since the same service would otherwise come back without end.
    while (SUCCEEDED(data.GetService(&service, SERVICE_POTS, 0)) && service) {
        if (FAILED(data.ReleaseService(&service)) || !every)
            return;
        service = nullptr;
    }
}

// Calls visit with the IP node of each of the interface's layer-2 nodes that has one; stops when
// visit answers true.
template <class Visit>
bool AnyIPNode(CInterface& item, Visit visit)
{
    int count = 0;
    item.GetNumberOfLayer2Nodes(&count);
    for (int i = 0; i < count; ++i) {
        CLayer2Node* node = nullptr;
        CLayer3Node* layer3 = nullptr;
        // The cast gives null for a null or different layer-3 node, so such a node is passed by.
        if (SUCCEEDED(item.GetLayer2Node(i, &node)) && node && SUCCEEDED(node->GetLayer3Node(&layer3, LAYER_3_IP)))
            if (auto* ip = dynamic_cast<CIPNode*>(layer3); ip && visit(*ip))
                return true;
    }
    return false;
}

bool AnyLANServesDHCP(CRouterData& data)
{
    int lans = 0;
    data.get_NumberOfLANInterfaces(&lans);
    for (int i = 0; i < lans; ++i) {
        CInterface* lan = nullptr;
        if (SUCCEEDED(data.GetLANInterface(i, &lan)) && lan && AnyIPNode(*lan, [](CIPNode& ip) {
                int on = 0;
                return SUCCEEDED(ip.GetDHCPServerEnabled(&on)) && on != 0;
            }))
            return true;
    }
    return false;
}

// fileListsDHCP means the file names the DHCP server among its supported services. fileOffersDHCP
// is wider: it is also set when the file has provisioning on and the router supports the server.
// The caller adds the missing service type where the two differ.
struct Fit {
    bool fits = false;
    bool fileOffersDHCP = false;
    bool fileListsDHCP = false;
};

// Whether the file (read aside) fits the router: the router supports every service type the
// file lists, and both have as many interfaces, of the same types in the same order. The file's
// phone services are dropped first when the router has none.
Fit FitsRouter(CRouterData& router, CRouterData& file, bool routerHasPots, bool dropEveryFilePots)
{
    Fit fit;
    const bool provisioning = ProvisioningOn(file);
    if (!routerHasPots) {
        // Done before the counting, or a router without phone ports would be refused for the
        // file's phone services. Only the copy read aside is changed, not the model.
        ReleasePots(file, dropEveryFilePots);
        file.RemoveSupportedService(SERVICE_POTS);
    }
    int routerServices = 0, fileServices = 0, routerInterfaces = 0, fileInterfaces = 0;
    router.GetNumberOfSupportedServices(&routerServices);
    file.GetNumberOfSupportedServices(&fileServices);
    router.GetNumberOfInterfaces(&routerInterfaces);
    file.GetNumberOfInterfaces(&fileInterfaces);
    // The router may support more than the file lists, but interfaces must match exactly: with 5
    // services and 2 interfaces it can take a file of 4 and 2, not one of 4 and 3.
    if (routerServices < fileServices || routerInterfaces != fileInterfaces)
        return fit;
    for (int i = 0; i < fileServices; ++i) {
        SERVICE_TYPE* type = nullptr;
        if (FAILED(file.GetServiceSupported(i, &type)) || !type || !Supports(router, *type))
            return fit;
        if (*type == SERVICE_DHCPSERVER)
            fit.fileOffersDHCP = fit.fileListsDHCP = true;
    }
    if (provisioning && !fit.fileListsDHCP && Supports(router, SERVICE_DHCPSERVER))
        fit.fileOffersDHCP = true;
    // Compared position by position, so the same interface types in another order do not fit.
    for (int i = 0; i < fileInterfaces; ++i) {
        CInterface* mine = nullptr;
        CInterface* theirs = nullptr;
        INTERFACE_TYPE a = INTERFACE_NONE, b = INTERFACE_NONE;
        if (FAILED(router.GetInterface(i, &mine)) || FAILED(file.GetInterface(i, &theirs)) || !mine || !theirs ||
            FAILED(mine->GetType(&a)) || FAILED(theirs->GetType(&b)) || a != b)
            return fit;
    }
    fit.fits = true;
    return fit;
}

}  // namespace

// False sends the caller on to try the file as a template; true ends the matter, also when the
// model has no router data to fill. Reading the file into the model replaces settings that belong
// to the live connection, so the phone state, desired connection type and Ethernet number are
// noted first and put back afterwards.
bool CProviderStateBase::ApplyConfiguration(CModel& model, const std::string& path)
{
    CRouterData* data = nullptr;
    if (FAILED(model.GetRouterData(&data)) || !data)
        return true;
    DWORD device = 0;
    model.GetDeviceType(&device);
    const bool router = device == DEVICE_TYPE_ROUTER;
    CCurrentConnection* connection = nullptr;
    data->GetCurrentConnection(&connection);

    // Only a router is compared with the file. Any other device counts as fitting, with both DHCP
    // flags left false.
    Fit fit;
    fit.fits = true;
    bool routerHadPots = false;
    // Stays -1 unless the router is connected through Ethernet, and then no connected interface is
    // put back below.
    int ethernetNumber = -1;
    if (router) {
        CInterface* connected = nullptr;
        INTERFACE_TYPE type = INTERFACE_NONE;
        if (connection && SUCCEEDED(connection->GetConnectedInterface(&connected)) && connected &&
            SUCCEEDED(connected->GetType(&type)) && type == INTERFACE_ETHERNET)
            connected->GetInterfaceNumber(&ethernetNumber);
    }
    {
        // The file is read aside first: the model takes it only when the whole read succeeds
        // (and, for a router, when it fits).
        auto file = std::make_unique<CRouterData>(0);
        CIniFile aside(path.c_str());
        if (file->ReadConfigFile(&aside) != S_OK)
            return false;
        if (router) {
            routerHadPots = HasService(*data, SERVICE_POTS);
            fit = FitsRouter(*data, *file, routerHadPots, m_bDropEveryFilePots);
            if (!fit.fits)
                return false;
        }
    }

    CONNECTION_C_TYPE desired = CONNECTION_C_UNKNOWN;
    if (connection)
        connection->GetDesiredConnectionType(&desired);
    CIniFile ini(path.c_str());
    if (data->ReadConfigFile(&ini) != S_OK)
        return false;

    if (router && routerHadPots && !HasService(*data, SERVICE_POTS)) {
        // The router keeps its phone ports though the file configures none.
        ReleasePots(*data, true);
        // Removed before it is added, so that a file already listing the type does not leave it
        // listed twice.
        data->RemoveSupportedService(SERVICE_POTS);
        data->AddSupportedService(SERVICE_POTS);
    } else if (router && !routerHadPots && HasService(*data, SERVICE_POTS)) {
        // The router has no phone ports.
        ReleasePots(*data, m_bDropEveryModelPots);
        data->RemoveSupportedService(SERVICE_POTS);
    }
    // Fetched again because the read may have replaced the connection object noted earlier.
    connection = nullptr;
    data->GetCurrentConnection(&connection);
    if (connection && desired != CONNECTION_C_UNKNOWN)
        connection->SetDesiredConnectionType(desired);
    if (router && ethernetNumber >= 0 && connection) {
        CInterface* ethernet = nullptr;
        // The interface is looked up by its number, as a pointer taken before the read may no
        // longer belong to the model.
        if (SUCCEEDED(data->GetInterface(&ethernet, INTERFACE_ETHERNET, ethernetNumber, -1)) && ethernet)
            connection->SetConnectedInterface(ethernet);
    }

    const bool provisioning = ProvisioningOn(*data);
    const bool servesDHCP = AnyLANServesDHCP(*data);
    // For a router, offered but not listed arises only when the file has provisioning on and the
    // router supports the server. A file target never went through FitsRouter, so there
    // provisioning or one serving LAN interface is enough.
    if ((provisioning || servesDHCP) && !fit.fileListsDHCP &&
        ((router && fit.fileOffersDHCP) || device == DEVICE_TYPE_FILE))
        data->AddSupportedService(SERVICE_DHCPSERVER);
    if (provisioning && connection) {
        // The provider's set-up reaches the PC through DHCP on the interface it is connected by.
        CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
        connection->GetDesiredConnectionType(&type);
        CInterface* pcSide = nullptr;
        // Over telnet the PC is on the connected interface; a console or file connection names no
        // such interface, so an Ethernet one is looked up. Other types leave pcSide null and
        // switch nothing on.
        if (type == CONNECTION_C_TELNET)
            connection->GetConnectedInterface(&pcSide);
        else if (type == CONNECTION_C_CONSOLE || type == CONNECTION_C_FILE)
            data->GetInterface(&pcSide, INTERFACE_ETHERNET, -1, -1);
        if (pcSide)
            AnyIPNode(*pcSide, [](CIPNode& ip) {
                ip.SetDHCPServerEnabled(1);
                // Answering false keeps AnyIPNode going, so the server is switched on in each IP
                // node and not just the first.
                return false;
            });
    }
    // Sent last, so that listeners find the model with the connection and services already put
    // back.
    BroadcastMessage(MT_MODEL_BROADCAST_ROUTER_CONNECTED, 0);
    BroadcastMessage(MT_STATE_REBUILD, 0);
    return true;
}

// Tries the file as a configuration first and as a template second. True also covers having no
// model to apply it to; why is filled only when the answer is false.
bool CProviderStateBase::ApplyServiceFileToModel(std::string& why)
{
    CModel* model = nullptr;
    if (FAILED(RootModel(&model)) || !model)
        return true;
    const std::string path = stagemain::ServiceFilePath(CHostPC::strCountryName, CHostPC::strCFG_FileName);
    if (path.empty()) {
        why = "its name is not a plain file name";
        return false;
    }
    const bool fits = ApplyConfiguration(*model, path);
    CTemplateFileParser* held = nullptr;
    model->GetTFP(&held);
    if (fits) {
        // A configuration in use: no template stays.
        model->SetTFP(nullptr);
        // The model lets go of the parser before it is deleted, so it never points to freed
        // memory; with none held, deleting null does nothing.
        delete held;
        return true;
    }
    std::unique_ptr<CTemplateFileParser> made;
    // A parser the model already holds is used again; made owns one only when it is created here,
    // which decides who frees it below.
    CTemplateFileParser* parser = held;
    if (!parser) {
        made = std::make_unique<CTemplateFileParser>();
        parser = made.get();
    }
    parser->SetInputFileName(CString(path));
    if (parser->Parse() == S_OK) {
        parser->SetOutputFileName(stagemain::ResourceText(IDS_TEMPLATE_OUT));
        model->SetTFP(parser);
        // The model now holds the parser, so made must give it up or it would be deleted on
        // return. With a reused parser made is empty and this does nothing.
        made.release();
        return true;
    }
    model->SetTFP(nullptr);
    // The old template goes too, even though it was in use before this file was tried. A parser
    // created here is freed by made on return.
    delete held;
    why = "it fits neither the connected router nor the form of a configuration template";
    return false;
}
