// The connect state's loading of the chosen service file.
#include "Stagereach/ConnectState.h"

#include "Cmdengine/CommandTarget.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Hubcore/TemplateFileParser.h"
#include "Localsys/IniFile.h"
#include "Stagereach/ServiceFile.h"
#include "Widgetry/ResourceText.h"

#include <memory>
#include <new>

namespace {

// Loads the chosen service file into the model's router data or, when it is not a fitting
// configuration file, parses it as a configuration template that the model then holds. For a
// router the file is first read into a throwaway CRouterData, where CheckFit compares it with the
// live data. It is then read again over a copy of the live data, and the copy is adjusted for
// telephone ports, connection and DHCP before it replaces the original. The small helpers above
// the fit check treat a failed call or a null result as "no".
bool ProviderMode(CRouterData& data)
{
    COstraSystemService* service = nullptr;
    int on = 0;
    return SUCCEEDED(data.GetOstraSystemService(&service)) && service &&
           SUCCEEDED(service->GetEnableOstraSystemSupport(on)) && on != 0;
}

bool Supports(CRouterData& data, SERVICE_TYPE type)
{
    int supported = 0;
    return SUCCEEDED(data.GetServiceSupported(type, &supported)) && supported;
}

bool Holds(CRouterData& data, SERVICE_TYPE type)
{
    CService* service = nullptr;
    return SUCCEEDED(data.GetService(&service, type, 0)) && service;
}

// The count is read once beforehand and index 0 is asked for each time, not i, so the loop relies
// on each release taking the first service out of the list.
void ReleaseAll(CRouterData& data, SERVICE_TYPE type)
{
    int count = 0;
    data.GetNumberOfServices(&count, type);
    for (int i = 0; i < count; ++i) {
        CService* service = nullptr;
        if (SUCCEEDED(data.GetService(&service, type, 0)) && service)
            data.ReleaseService(&service);
    }
}

// Runs over every IP node of the interface's connections.
template <class Visit>
void ForEachIPNode(CInterface& itf, Visit visit)
{
    int count = 0;
    itf.GetNumberOfLayer2Nodes(&count);
    for (int i = 0; i < count; ++i) {
        CLayer2Node* node = nullptr;
        CLayer3Node* layer3 = nullptr;
        // Nodes without an IP layer are passed over, and so is a layer 3 object that is not a
        // CIPNode.
        if (SUCCEEDED(itf.GetLayer2Node(i, &node)) && node && SUCCEEDED(node->GetLayer3Node(&layer3, LAYER_3_IP)))
            if (auto* ip = dynamic_cast<CIPNode*>(layer3))
                visit(*ip);
    }
}

// The result starts as "does not fit", so each early return of CheckFit refuses the file.
struct FitCheck {
    bool fits = false;
    bool routerHasPorts = true;
    bool fileListsDhcp = false;
    bool routerSupportsDhcp = false;
};

// Whether the file's data fits the connected router: no service the router lacks, the same
// interfaces in the same order. Telephone ports the router lacks are dropped from the file first.
FitCheck CheckFit(CRouterData& router, CRouterData& file)
{
    FitCheck check;
    check.routerHasPorts = Holds(router, SERVICE_POTS);
    if (!check.routerHasPorts && Holds(file, SERVICE_POTS)) {
        ReleaseAll(file, SERVICE_POTS);
        file.RemoveSupportedService(SERVICE_POTS);
    }
    // Counted after the telephone ports are dropped: a file listing 5 services, one of them
    // SERVICE_POTS, then counts 4 and can still fit a router that supports 4.
    int routerServices = 0, fileServices = 0, routerInterfaces = 0, fileInterfaces = 0;
    router.GetNumberOfSupportedServices(&routerServices);
    file.GetNumberOfSupportedServices(&fileServices);
    router.GetNumberOfInterfaces(&routerInterfaces);
    file.GetNumberOfInterfaces(&fileInterfaces);
    // The file may list fewer services than the router supports, but the number of interfaces must
    // be equal.
    if (routerServices < fileServices || routerInterfaces != fileInterfaces)
        return check;
    for (int i = 0; i < fileServices; ++i) {
        SERVICE_TYPE* type = nullptr;
        if (FAILED(file.GetServiceSupported(i, &type)) || !type || !Supports(router, *type))
            return check;
        // Supports has just confirmed this type for the router, so both flags can be set together.
        if (*type == SERVICE_DHCPSERVER)
            check.fileListsDhcp = check.routerSupportsDhcp = true;
    }
    // A file in provider mode need not list the DHCP server itself. Noting here that the router
    // supports it lets ApplyServiceFile add the service later.
    if (ProviderMode(file) && !check.fileListsDhcp && Supports(router, SERVICE_DHCPSERVER))
        check.routerSupportsDhcp = true;
    // Interfaces are compared by position, so the same types in another order do not fit.
    for (int i = 0; i < fileInterfaces; ++i) {
        CInterface* a = nullptr;
        CInterface* b = nullptr;
        INTERFACE_TYPE ta = INTERFACE_UNKNOWN, tb = INTERFACE_UNKNOWN;
        if (FAILED(file.GetInterface(i, &a)) || FAILED(router.GetInterface(i, &b)) || !a || !b ||
            FAILED(a->GetType(&ta)) || FAILED(b->GetType(&tb)) || ta != tb)
            return check;
    }
    check.fits = true;
    return check;
}

}  // namespace

// Returns 1 when the configuration was taken over or the template parsed, otherwise 0. On leaving
// the state, OnExitState answers 0 by sending the provider retry message back.
int CConnectState::ApplyServiceFile()
{
    const std::string path = service_file::Path();
    if (path.empty())
        return 0;  // no file by a usable name
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    bool loaded = false;
    if (SUCCEEDED(GetModel(model)) && model && SUCCEEDED(model->GetRouterData(&data)) && data) {
        CIniFile ini(path.c_str());
        DWORD device = 0;
        model->GetDeviceType(&device);
        const bool router = device == DEVICE_TYPE_ROUTER;
        CCurrentConnection* cc = nullptr;
        data->GetCurrentConnection(&cc);
        FitCheck check;
        // Only a router is checked for fit; for any other device the file goes straight on to the
        // full read.
        check.fits = true;
        // Stays -1 unless the router is connected through an Ethernet interface. The number is
        // kept, not the pointer, because the interface has to be looked up again in the copy.
        int ethernetNumber = -1;
        if (router) {
            CInterface* connected = nullptr;
            INTERFACE_TYPE type = INTERFACE_UNKNOWN;
            if (cc && SUCCEEDED(cc->GetConnectedInterface(&connected)) && connected &&
                SUCCEEDED(connected->GetType(&type)) && type == INTERFACE_ETHERNET)
                connected->GetInterfaceNumber(&ethernetNumber);
            CRouterData file(0);
            // Any result other than S_OK counts as not fitting, even another success code.
            // CheckFit may drop services from this object, which is discarded afterwards.
            check = file.ReadConfigFile(&ini) == S_OK ? CheckFit(*data, file) : FitCheck{};
        }
        if (check.fits) {
            // Remembered before the read so that the connection type in use can be put back over
            // whatever the file brings; an unknown type is not put back.
            CONNECTION_C_TYPE desired = CONNECTION_C_UNKNOWN;
            if (cc)
                cc->GetDesiredConnectionType(&desired);
            // The file is read into a copy; the model takes it over only when the whole read worked.
            auto scratch = std::unique_ptr<CRouterData>(new (std::nothrow) CRouterData(*data));
            // If the allocation or the read fails, the live data is untouched and the file is
            // tried as a template below.
            if (scratch && scratch->ReadConfigFile(&ini) == S_OK) {
                CRouterData& loadedData = *scratch;
                if (router) {
                    // CheckFit dropped the ports from its own object only, and this second read
                    // can bring them back. The copy is therefore matched to the router again:
                    // ports it lacks are released and unlisted, while for ports it has the service
                    // stays listed even if the copy holds none.
                    const bool holdsPorts = Holds(loadedData, SERVICE_POTS);
                    if (check.routerHasPorts && !holdsPorts) {
                        loadedData.RemoveSupportedService(SERVICE_POTS);
                        loadedData.AddSupportedService(SERVICE_POTS);
                    } else if (!check.routerHasPorts && holdsPorts) {
                        ReleaseAll(loadedData, SERVICE_POTS);
                        loadedData.RemoveSupportedService(SERVICE_POTS);
                    }
                }
                CCurrentConnection* loadedCc = nullptr;
                loadedData.GetCurrentConnection(&loadedCc);
                if (loadedCc && desired != CONNECTION_C_UNKNOWN)
                    loadedCc->SetDesiredConnectionType(desired);
                if (router && ethernetNumber >= 0 && loadedCc) {
                    CInterface* ethernet = nullptr;
                    if (SUCCEEDED(loadedData.GetInterface(&ethernet, INTERFACE_ETHERNET, ethernetNumber, -1)) && ethernet)
                        loadedCc->SetConnectedInterface(ethernet);
                }
                // Becomes true as soon as one IP node on any LAN interface has its DHCP server
                // enabled.
                bool lanDhcp = false;
                int lans = 0;
                loadedData.get_NumberOfLANInterfaces(&lans);
                for (int i = 0; i < lans; ++i) {
                    CInterface* lan = nullptr;
                    if (SUCCEEDED(loadedData.GetInterface(&lan, INTERFACE_ETHERNET, i, -1)) && lan)
                        ForEachIPNode(*lan, [&](CIPNode& ip) {
                            int on = 0;
                            lanDhcp = lanDhcp || (SUCCEEDED(ip.GetDHCPServerEnabled(&on)) && on);
                        });
                }
                const bool provider = ProviderMode(loadedData);
                // For a device that is not a router CheckFit never ran, so fileListsDhcp is false
                // and the first condition alone decides. Example: a router that supports DHCP,
                // with a provider mode file that does not list it, has routerSupportsDhcp set and
                // gets the service added.
                if ((provider || lanDhcp) && !check.fileListsDhcp && (!router || check.routerSupportsDhcp))
                    loadedData.AddSupportedService(SERVICE_DHCPSERVER);
                if (provider) {
                    // The interface facing the PC is the connected one for Telnet and Ethernet 0
                    // for console or file. For other types it stays null and no DHCP server is
                    // switched on.
                    CInterface* pcSide = nullptr;
                    CONNECTION_C_TYPE type = desired;
                    if (type == CONNECTION_C_TELNET && loadedCc)
                        loadedCc->GetConnectedInterface(&pcSide);
                    else if (type == CONNECTION_C_CONSOLE || type == CONNECTION_C_FILE)
                        loadedData.GetInterface(&pcSide, INTERFACE_ETHERNET, 0, -1);
                    if (pcSide)
                        ForEachIPNode(*pcSide, [](CIPNode& ip) { ip.SetDHCPServerEnabled(1); });
                }
                *data = loadedData;
                loaded = true;
                // Sent after the live data is replaced, so that states rebuilding themselves read
                // the new configuration.
                ITLState* root = nullptr;
                if (StateMachine() && SUCCEEDED(StateMachine()->GetRootState(&root)) && root) {
                    BroadcastStateMessage(root, MT_MODEL_BROADCAST_ROUTER_CONNECTED, 0);
                    BroadcastStateMessage(root, MT_STATE_REBUILD, 0);
                }
            }
        }
    }
    // A configuration file supersedes a template parsed earlier. The model's pointer is cleared
    // before the delete so that it never refers to a freed parser.
    if (loaded) {
        CTemplateFileParser* parser = nullptr;
        if (SUCCEEDED(model->GetTFP(&parser)) && parser) {
            model->SetTFP(nullptr);
            delete parser;
        }
        return 1;
    }
    // Not a fitting configuration file: perhaps a configuration template.
    CTemplateFileParser* parser = nullptr;
    // A parser left by an earlier template is used again with the new file name instead of being
    // replaced.
    const bool reused = model && SUCCEEDED(model->GetTFP(&parser)) && parser;
    if (!reused)
        parser = new (std::nothrow) CTemplateFileParser;
    if (!parser)
        return 0;
    parser->SetInputFileName(path.c_str());
    // The parser is deleted whether it was new or reused, which is why the model must let go of it
    // first.
    if (FAILED(parser->Parse())) {
        if (model)
            model->SetTFP(nullptr);
        delete parser;
        return 0;
    }
    // Without a model nothing would hold the parsed template, so it is freed and the load counts
    // as failed.
    if (!model) {
        delete parser;
        return 0;
    }
    // From here the model holds the parser, and a later call fetches it through GetTFP to reuse or
    // delete it.
    model->SetTFP(parser);
    parser->SetOutputFileName(widgetry::LoadText(4011));
    return 1;
}
