// The firewall: the named inspection rule set (inspected protocols and global time values) and
// the connections it guards, inside and outside. Its content is derived from the rest of the
// model (GenerateFirewall and the ISP access-list derivations).
#pragma once

#include "Devstore/FirewallProtocol.h"
#include "Devstore/Service.h"

#include <string>
#include <vector>

class CLayer2Node;

class CFirewallService : public CService {
public:
    // Moves and removes the references to a connection in one place.
    friend class CLayer2Replace;

    explicit CFirewallService(CRouterData** root);
    // A new identity, then the typed assignment.
    CFirewallService(CFirewallService& source);
    ~CFirewallService() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CService::operator=;
    using CService::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The service, its inspected protocols and, found again on root, its nodes.
    HRESULT MoveToRoot(CRouterData* root) override;
    // Name (an empty source name keeps this one), time values, protocols (identities included),
    // node lists, then the service part.
    CService& operator=(CService& source) override;
    // Service parts, name, time values, protocols in any order, nodes by pointer.
    int operator==(CService& other) override;

    // ---- connections ----
    HRESULT AddInsideLayer2Node(CLayer2Node** node);
    HRESULT AddOutsideLayer2Node(CLayer2Node** node);
    HRESULT GetNumberOfInsideLayer2Nodes(int* count);
    HRESULT GetNumberOfOutsideLayer2Nodes(int* count);
    HRESULT GetInsideLayer2Node(int index, CLayer2Node** node);
    HRESULT GetOutsideLayer2Node(int index, CLayer2Node** node);
    HRESULT RemoveInsideLayer2Node(int index);
    HRESULT RemoveOutsideLayer2Node(int index);
    // A null node is looked for like any other value.
    HRESULT RemoveInsideLayer2Node(CLayer2Node* node);
    HRESULT RemoveOutsideLayer2Node(CLayer2Node* node);

    // ---- inspected protocols ----
    HRESULT AddInspectedProtocol(CFirewallProtocol** protocol);
    // type 2..20; the other members stay -1.
    HRESULT AddInspectedProtocol(SERVER_PROTOCOL_TYPE type, int timeOut);
    HRESULT GetNumberOfInspectedProtocols(int* count);
    HRESULT GetInspectedProtocol(int index, CFirewallProtocol** protocol);
    // The first entry of that type; none found leaves *protocol as it was (S_OK).
    HRESULT GetInspectedProtocol(SERVER_PROTOCOL_TYPE type, CFirewallProtocol** protocol);
    HRESULT RemoveInspectedProtocol(int index);
    // Removes the first entry equal to protocol (identity and members).
    HRESULT RemoveInspectedProtocol(CFirewallProtocol* protocol);

    // ---- values ----
    HRESULT GetFirewallName(char* buffer, unsigned long size);
    // Not empty; a name holding a control character or "|" is refused (E_INVALIDARG).
    HRESULT SetFirewallName(const char* name);
    HRESULT GetTCPIdleTime(int* value);
    HRESULT GetUDPIdleTime(int* value);
    HRESULT GetDNSTimeout(int* value);
    // -1 (not given) or more.
    HRESULT SetTCPIdleTime(int value);
    HRESULT SetUDPIdleTime(int value);
    HRESULT SetDNSTimeout(int value);

    // ---- derivation ----
    // The inside connections and the inspected protocols from the LAN interfaces.
    long GenerateFirewall();
    // The ISP list, one list per LAN interface, the NAT inside nodes and pool, and the ISP
    // connection (and its backup) as the outside nodes.
    long GenerateAccessListForISPSimple();
    long GenerateAccessListForISPSimpleForTimeRange();
    long GenerateAccessListForISPSimpleForNetbiosWithTimeRange();

protected:
    enum class Variant { plain, timeRange, netbiosTimeRange };
    long GenerateISPLists(Variant variant);
    HRESULT SetTime(int& field, int value, unsigned int message);

    std::vector<CLayer2Node*> m_insideNodes;
    std::vector<CLayer2Node*> m_outsideNodes;
    std::vector<CFirewallProtocol*> m_protocols;
    int m_nTCPIdleTime = -1;
    int m_nUDPIdleTime = -1;
    int m_nDNSTimeout = -1;
    std::string m_strFirewallName;
};
