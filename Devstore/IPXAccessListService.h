// IPX access list: the node lists of its base and the ordered IPX entries.
#pragma once

#include "Devstore/AccessListService.h"
#include "Devstore/IPXAccessListProtocol.h"

#include <vector>

class CIPXAccessListService : public CAccessListService {
public:
    explicit CIPXAccessListService(CRouterData** root);
    CIPXAccessListService(CIPXAccessListService& source);
    ~CIPXAccessListService() override;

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

    HRESULT AddProtocol(CIPXAccessListProtocol** entry);
    // An entry with sockets (SAP 0). Null texts E_POINTER; an action other than 2 or 3 E_INVALIDARG.
    HRESULT AddProtocol(PERMIT_OR_DENY_TYPE action, const char* sourceNetwork, const char* sourceNode,
                        const char* destinationNetwork, const char* destinationNode, const char* sourceSocket,
                        const char* destinationSocket);
    // An entry with a service number (SAP 1); null texts are stored empty.
    HRESULT AddProtocol(PERMIT_OR_DENY_TYPE action, const char* sourceNetwork, const char* sourceNode,
                        const char* destinationNetwork, const char* destinationNode, int service);
    HRESULT GetProtocol(int index, CIPXAccessListProtocol** entry);
    HRESULT GetNumberOfProtocols(int* count);
    HRESULT RemoveProtocol(CIPXAccessListProtocol* entry);
    HRESULT RemoveProtocol(int index);

protected:
    std::vector<CIPXAccessListProtocol*> m_protocols;
};
