// The router's own DHCP server: one address pool per LAN port that serves addresses, and the
// addresses it must not hand out.
#pragma once

#include "Devstore/DHCPExcludedAddressRange.h"
#include "Devstore/DHCPPool.h"
#include "Devstore/Service.h"

#include <string>
#include <vector>

class CDHCPServerService : public CService {
public:
    explicit CDHCPServerService(CRouterData** root);
    // A new identity, then the typed assignment (pools and ranges with their identities).
    CDHCPServerService(CDHCPServerService& source);
    // Deletes every pool and range.
    ~CDHCPServerService() override;

    // Pool count, range count, each pool, each range, then the service part.
    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CService::operator=;
    using CService::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The service, its pools and its excluded ranges.
    HRESULT MoveToRoot(CRouterData* root) override;
    // Pools and ranges copied in order (identities included), then the service part.
    CService& operator=(CService& source) override;
    // Service parts equal, pools and ranges equal position by position.
    int operator==(CService& other) override;

    // A null out-argument answers E_INVALIDARG.
    HRESULT AddDHCPPool(CDHCPPool** pool);
    // A null name answers E_INVALIDARG; the name is set through SetPoolName.
    HRESULT AddDHCPPool(const char* name);
    HRESULT RemoveDHCPPool(int index);
    HRESULT GetNumberOfDHCPPools(int* count);
    HRESULT GetDHCPPool(int index, CDHCPPool** pool);

    // A null out-argument answers E_INVALIDARG.
    HRESULT AddExcludedAddressRange(CDHCPExcludedAddressRange** range);
    // A null start answers E_INVALIDARG; a null end leaves the end empty.
    HRESULT AddExcludedAddressRange(const char* start, const char* end);
    HRESULT RemoveExcludedAddressRange(int index);
    HRESULT GetNumberOfExcludedAddressRanges(int* count);
    HRESULT GetExcludedAddressRange(int index, CDHCPExcludedAddressRange** range);

    // Rebuilds the pools from the LAN interfaces that serve DHCP (carrying the first pool's DNS,
    // WINS and lease) and the excluded ranges from the published servers.
    HRESULT GenerateDHCP();
    // The name of the pool GenerateDHCP makes from the LAN interface of that number.
    static std::string DerivedPoolName(int lanNumber);

protected:
    // Adds an excluded range for each published server's inside address.
    HRESULT ExcludePublishedServers(CRouterData* root);

    std::vector<CDHCPPool*> m_pools;
    std::vector<CDHCPExcludedAddressRange*> m_ranges;
};
