// One protocol that the firewall's rule set inspects, with its optional values (-1 = not given).
// A public record: the firewall service and the command generator use its members directly.
#pragma once

#include "Devstore/IPAccessListProtocol.h"
#include "Devstore/UniqueListMember.h"

class CFirewallProtocol : public CUniqueListMember {
public:
    static constexpr const char* kHeading = "FirewallProtocol";

    explicit CFirewallProtocol(CRouterData** root);
    // A new identity, then the plain assignment (so the copy carries the source's identity).
    CFirewallProtocol(CFirewallProtocol& source);
    ~CFirewallProtocol() override;

    // The six members as ints, then the identity.
    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    // The six members, then identity and root.
    CUniqueListMember& operator=(CUniqueListMember& source) override;
    // Same identity and the six members equal.
    int operator==(CUniqueListMember& other) override;
    // "ProtocolType", "TimeOut", "Maximum", "WaitTime", "ProgNum", "JavaList", "UniqueID".
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Identity and root, then the six members.
    CFirewallProtocol& operator=(CFirewallProtocol& source);
    int operator==(CFirewallProtocol& other) { return operator==(static_cast<CUniqueListMember&>(other)); }

    // E_INVALIDARG (buffer untouched) when the heading does not fit whole.
    HRESULT GetConfigHeading(char* buffer, unsigned long size);

    SERVER_PROTOCOL_TYPE ProtocolType = SERVER_PROTOCOL_NONE;
    int TimeOut = -1;
    int Maximum = -1;
    int WaitTime = -1;
    int ProgNum = -1;
    int JavaList = -1;

private:
    struct Values {
        int protocolType, timeOut, maximum, waitTime, progNum, javaList;
        bool operator==(const Values&) const = default;
    };
    Values Snapshot();
    void Store(const Values& v);
};
