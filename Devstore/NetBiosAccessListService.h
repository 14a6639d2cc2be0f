// The NetBIOS filter: an access list that denies the NetBIOS ports over UDP and TCP and permits
// all other IP traffic on the connections where the user asked for NetBIOS filtering.
#pragma once

#include "Devstore/AccessListService.h"
#include "Devstore/NetBiosAccessListProtocol.h"

#include <functional>
#include <vector>

class CNetBiosAccessListService : public CAccessListService {
public:
    explicit CNetBiosAccessListService(CRouterData** root);
    CNetBiosAccessListService(CNetBiosAccessListService& source);
    ~CNetBiosAccessListService() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CAccessListService::operator=;
    using CAccessListService::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The list, its nodes and its entries.
    HRESULT MoveToRoot(CRouterData* root) override;
    // Entries copied in order (identities included), then the base part.
    CAccessListService& operator=(CAccessListService& source) override;
    // Base equal, equal counts, every source entry equal to some entry here (any order).
    int operator==(CAccessListService& other) override;

    HRESULT AddProtocol(CNetBiosAccessListProtocol** entry);
    // The checks and filling of the IP access list's add by values.
    HRESULT AddProtocol(PERMIT_OR_DENY_TYPE action, SERVER_PROTOCOL_TYPE protocol, const char* source,
                        const char* sourceMask, const char* destination, const char* destinationMask,
                        unsigned long portOrMessage, unsigned long destinationPort, const char* timeRange,
                        const char* timeRangeName);
    HRESULT GetProtocol(int index, CNetBiosAccessListProtocol** entry);
    HRESULT GetNumberOfProtocols(int* count);
    HRESULT RemoveProtocol(CNetBiosAccessListProtocol* entry);
    HRESULT RemoveProtocol(int index);

    // Filters the connections chosen in the wizard settings: they become inside nodes and the
    // list gets the NetBIOS denies and a final permit of all IP traffic.
    HRESULT AddNetBiosFilter();
    // The same with a time-bound final permit; connections of the same kinds that are not
    // filtered get only the time-bound permit, in a new IP access list.
    HRESULT AddNetBiosFilterForTimeRange();

protected:
    // Calls visit(node, settingOn) for each test a connection passes (a node may pass several).
    HRESULT WalkFilteredNodes(CRouterData* root, const int settings[4],
                              const std::function<HRESULT(CLayer2Node*, bool)>& visit);
    // Reads the four settings (ISP, RCN, Ethernet 0, Ethernet 1); S_FALSE when the filter is not
    // wanted (list unsupported or every setting off).
    HRESULT ReadFilterSettings(CRouterData** root, int settings[4]);
    HRESULT AddFilterEntries(bool timeBound);

    std::vector<CNetBiosAccessListProtocol*> m_protocols;
};
