// IP access list: the node lists of its base and the ordered entries, which are the router's
// access-list lines in order.
#pragma once

#include "Devstore/AccessListService.h"
#include "Devstore/IPAccessListProtocol.h"

#include <vector>

class CIPAccessListService : public CAccessListService {
public:
    explicit CIPAccessListService(CRouterData** root);
    // A new identity, then the typed assignment (entries and identity of the source).
    CIPAccessListService(CIPAccessListService& source);
    // Deletes every entry, then the base drops the node lists.
    ~CIPAccessListService() override;

    // Entries, then the node lists and the service part.
    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CAccessListService::operator=;
    using CAccessListService::operator==;
    // "ProtocolListCnt", "ProtocolMember(i)" with each entry's section, then the base's keys.
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The list, its nodes and its entries.
    HRESULT MoveToRoot(CRouterData* root) override;
    // Entries copied in order (identities included), then the base part.
    CAccessListService& operator=(CAccessListService& source) override;
    // Base equal, equal counts, every source entry equal to some entry here (any order).
    int operator==(CAccessListService& other) override;

    HRESULT AddProtocol(CIPAccessListProtocol** entry);
    // Adds one entry filled from values (see devstore::CheckEntryValues for the checks). The
    // time range is kept only for the keyword "time-range" (any case) with a non-empty name.
    HRESULT AddProtocol(PERMIT_OR_DENY_TYPE action, SERVER_PROTOCOL_TYPE protocol, const char* source,
                        const char* sourceMask, const char* destination, const char* destinationMask,
                        unsigned long portOrMessage, unsigned long destinationPort, const char* timeRange,
                        const char* timeRangeName);
    HRESULT GetProtocol(int index, CIPAccessListProtocol** entry);
    HRESULT GetNumberOfProtocols(int* count);
    HRESULT RemoveProtocol(CIPAccessListProtocol* entry);
    HRESULT RemoveProtocol(int index);

protected:
    std::vector<CIPAccessListProtocol*> m_protocols;
};
