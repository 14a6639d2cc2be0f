// One NAT pool given to the router: an address range, its mask and its name.
#pragma once

#include "Devstore/UniqueListMember.h"
#include "Localsys/IPAddress.h"

class CNatPool : public CUniqueListMember {
public:
    static constexpr const char* kHeading = "NAT Pool";

    explicit CNatPool(CRouterData** root);
    CNatPool(CNatPool& source);
    ~CNatPool() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    // "Pool Name", "Pool Start", "Pool End", "Pool Mask", then "UniqueID".
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The four texts, then identity and root.
    virtual CNatPool& operator=(CNatPool& source);
    // Same identity and the four texts equal.
    virtual int operator==(CNatPool& other);

    HRESULT GetConfigHeading(char* buffer, unsigned long size);

    CIPAddress FirstAddress;
    CIPAddress LastAddress;
    CIPAddress NetworkSubnetMask;
    CString PoolName;

private:
    struct Values {
        CIPAddress first, last, mask;
        CString name;
        bool operator==(const Values& o) const
        {
            return first == o.first && last == o.last && mask == o.mask && name == o.name;
        }
    };
    Values Snapshot();
    void Store(const Values& v);
};
