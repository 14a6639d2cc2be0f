// Addresses the router's DHCP server must not hand out: a first and a last address (the last
// empty for a single address). A public record.
#pragma once

#include "Devstore/UniqueListMember.h"
#include "Platform/CString.h"

class CDHCPExcludedAddressRange : public CUniqueListMember {
public:
    static constexpr const char* kHeading = "DHCP Excluded Address Range";

    explicit CDHCPExcludedAddressRange(CRouterData** root);
    // Only the source's identity and root; the texts stay empty.
    CDHCPExcludedAddressRange(CDHCPExcludedAddressRange& source);
    ~CDHCPExcludedAddressRange() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    // "Range Start", "Range End", "UniqueID".
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Both texts, then identity and root.
    virtual CDHCPExcludedAddressRange& operator=(CDHCPExcludedAddressRange& source);
    // Identities and both texts equal.
    virtual int operator==(CDHCPExcludedAddressRange& other);

    HRESULT GetConfigHeading(char* buffer, unsigned long size);

    CString RangeStart;
    CString RangeEnd;
};
