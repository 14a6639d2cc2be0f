// A static address translation: a LAN host's address and port published under an outside
// address and port. A public record of the NAT service.
#pragma once

#include "Devstore/UniqueListMember.h"
#include "Localsys/IPAddress.h"

class CStaticTranslation : public CUniqueListMember {
public:
    static constexpr const char* kHeading = "StaticTranslation";

    explicit CStaticTranslation(CRouterData** root);
    CStaticTranslation(CStaticTranslation& source);
    ~CStaticTranslation() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    // The four members, then identity and root.
    CUniqueListMember& operator=(CUniqueListMember& source) override;
    // Same identity, addresses equal as text, ports equal.
    int operator==(CUniqueListMember& other) override;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Identity and root, then the four members.
    CStaticTranslation& operator=(CStaticTranslation& source);
    int operator==(CStaticTranslation& other) { return operator==(static_cast<CUniqueListMember&>(other)); }

    HRESULT GetConfigHeading(char* buffer, unsigned long size);

    CIPAddress InsideIPAddress;
    CIPAddress OutsideIPAddress;
    int InsidePort = -1;
    int OutsidePort = -1;

private:
    struct Values {
        CIPAddress inside, outside;
        int insidePort, outsidePort;
        bool operator==(const Values& o) const
        {
            return inside == o.inside && outside == o.outside && insidePort == o.insidePort &&
                   outsidePort == o.outsidePort;
        }
    };
    Values Snapshot();
    void Store(const Values& v);
};
