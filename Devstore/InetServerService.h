// The LAN servers published to the internet and the optional DMZ (a LAN Ethernet interface set
// apart for them). The derivation turns them into access lists, static translations and NAT pools.
#pragma once

#include "Devstore/InetServer.h"
#include "Devstore/Service.h"

#include <vector>

class CInterface;
class CNATService;

class CInetServerService : public CService {
public:
    explicit CInetServerService(CRouterData** root);
    // No DMZ, a new identity, then the typed assignment.
    CInetServerService(CInetServerService& source);
    ~CInetServerService() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CService::operator=;
    using CService::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The service, its servers and, found again on root, its DMZ interface.
    HRESULT MoveToRoot(CRouterData* root) override;
    // DMZ through SetDMZ, servers copied (identities included), then the service part.
    CService& operator=(CService& source) override;
    // Same DMZ object, servers equal in any order.
    int operator==(CService& other) override;

    HRESULT AddServer(CInetServer** server);
    // Kind 2..19, ports 0 or more; outside values come before inside ones.
    HRESULT AddServer(SERVER_PROTOCOL_TYPE type, const char* outsideAddress, int outsidePort,
                      const char* insideAddress, int insidePort, CInterface** itf);
    HRESULT GetServer(int index, CInetServer** server);
    HRESULT GetNumberOfServers(int* count);
    HRESULT RemoveServer(CInetServer* server);
    HRESULT RemoveServer(int index);

    HRESULT GetDMZ(CInterface** itf);
    // *itf null clears the DMZ.
    HRESULT SetDMZ(CInterface** itf);

    // The network the wizard gives the DMZ: the router's address on it and its mask (the servers
    // get the addresses after it).
    static constexpr const char* kDMZRouterAddress = "192.168.88.1";
    static constexpr const char* kDMZMask = "255.255.255.0";
    // Whether the addresses first to last (valid addresses, first not after last) share one with
    // that network; false for anything else.
    static bool RangeMeetsDMZNetwork(const char* first, const char* last);

    // ---- derivation ----
    // The LAN, DMZ and ISP access lists, the firewall's and NAT's nodes, then the static
    // translations and pools.
    long GenerateAccessLists();
    long GenerateAccessListsForTimeRange();
    long GenerateAccessListsForNetbiosWithTimeRange();
    // The servers' static translations and the NAT pool cut around their outside addresses;
    // addLANNodes adds every LAN interface's first node to the NAT inside nodes.
    long GenerateStaticTranslation(int addLANNodes);

protected:
    HRESULT _addStaticTranslation(CNATService* nat, CInetServer* server);

    enum class Variant { plain, timeRange, netbiosTimeRange };
    long GenerateLists(Variant variant);

    CInterface* m_pDMZ = nullptr;
    std::vector<CInetServer*> m_servers;
};
